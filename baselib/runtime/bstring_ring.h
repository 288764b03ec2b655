#pragma once

#include <cstdio>
#include <vector>

#include "baselib/runtime/bstring.h"

namespace quorvex {

/// The most recent entries of a list, in a circular buffer.
class BStringRing {
 public:
  explicit BStringRing(int slots) : slots_(slots > 0 ? slots : 1) {}

  int length() const { return static_cast<int>(entries_.size()); }
  int slots() const { return slots_; }
  /// The storage index of the newest entry; 0 when there is none.
  int newest() const { return newest_; }
  /// The entry at a storage index, from 1.
  const BString& operator[](int index) const;
  /// The k-th most recent entry, from 1.
  const BString& recent(int k) const;

  /// Adds an entry, over the oldest when the ring is full; an equal entry is moved up instead
  /// unless duplicates are allowed. Returns `newest()`.
  int push(BString text, bool allow_duplicates);
  void print(FILE* file, const char* title, const char* suffix) const;
  /// The same entries in the same order of age, wherever they are stored.
  bool operator==(const BStringRing& other) const;

 private:
  int index_of_recent(int k) const { return newest_ - k + 1 + (k > newest_ ? slots_ : 0); }

  std::vector<BString> entries_;
  int slots_;
  int newest_ = 0;
};

}  // namespace quorvex
