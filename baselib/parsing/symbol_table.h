#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorvex {

/// One scope: records by name, compared exactly. `Record` has a `std::string name`, which must
/// not change while the table holds the record. Records never move.
template <class Record>
class SymTable {
 public:
  /// The record of that name, or null.
  Record* find(std::string_view name) const {
    const auto found = records_.find(name);
    return found == records_.end() ? nullptr : found->second.get();
  }

  /// The record of that name; a blank one is made when there is none.
  Record& insert(std::string_view name) {
    if (Record* existing = find(name)) return *existing;
    auto record = std::make_unique<Record>();
    record->name = name;
    const std::string_view key = record->name;
    return *records_.emplace(key, std::move(record)).first->second;
  }

 private:
  std::unordered_map<std::string_view, std::unique_ptr<Record>> records_;
};

/// A stack of scopes, numbered from 1 (the global names, always present). An inner name hides an
/// outer one. Closing a scope only hides its records: trees and parameters go on pointing at them,
/// so they live until `release`.
template <class Record>
class SymbolNest {
 public:
  using Table = SymTable<Record>;

  SymbolNest() { nest(); }

  Table& outermost() const { return *open_.front(); }
  Table& innermost() const { return *open_.back(); }
  int depth() const { return static_cast<int>(open_.size()); }

  /// Opens a scope and makes every scope visible.
  Table& nest() {
    open_.push_back(tables_.emplace_back(std::make_unique<Table>()).get());
    floor_ = 1;
    return innermost();
  }

  /// Closes the innermost scope, unless it is the global one.
  void unnest() {
    if (depth() > 1) open_.pop_back();
    floor_ = 1;
  }

  /// Sets the lowest scope that `find_visible` searches.
  void set_floor(int scope) { floor_ = scope; }

  /// Searches all open scopes, innermost first; null when none holds the name.
  Record* find(std::string_view name) const { return search(name, 1); }
  /// As `find`, but no further down than the floor.
  Record* find_visible(std::string_view name) const { return search(name, floor_); }

  /// Destroys every record and leaves an empty global scope.
  void release() { *this = SymbolNest{}; }

 private:
  Record* search(std::string_view name, int lowest) const {
    for (int scope = depth(); scope >= lowest; --scope)
      if (Record* record = open_[scope - 1]->find(name)) return record;
    return nullptr;
  }

  std::vector<std::unique_ptr<Table>> tables_;
  std::vector<Table*> open_;
  int floor_ = 1;
};

}  // namespace quorvex
