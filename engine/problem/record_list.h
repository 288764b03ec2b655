// A numbered list of records that others point at.
#pragma once

#include <cassert>
#include <deque>
#include <utility>

namespace quorvex {

/// Records are numbered from 1 and never move.
template <class Record>
class RecordList {
 public:
  int size() const { return static_cast<int>(records_.size()); }
  bool empty() const { return records_.empty(); }
  bool has(int n) const { return n >= 1 && n <= size(); }
  Record& operator[](int n) {
    assert(has(n));
    return records_[n - 1];
  }
  const Record& operator[](int n) const {
    assert(has(n));
    return records_[n - 1];
  }
  Record& back() { return records_.back(); }
  auto begin() { return records_.begin(); }
  auto end() { return records_.end(); }
  auto begin() const { return records_.begin(); }
  auto end() const { return records_.end(); }

  /// Appends a record and returns its number.
  template <class... Arguments>
  int push(Arguments&&... arguments) {
    records_.emplace_back(std::forward<Arguments>(arguments)...);
    return size();
  }
  void pop() { records_.pop_back(); }

 private:
  std::deque<Record> records_;
};

}  // namespace quorvex
