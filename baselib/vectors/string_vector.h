// Lists of names and lines.
#pragma once

#include "baselib/runtime/bstring.h"
#include "baselib/vectors/nested.h"

namespace quorvex {

/// The order is that of `BString::compare`: shorter strings first.
class BStringVector : public Vector<BString, "BStringVector", Growth{.addend = 10}> {
 public:
  using Vector::Vector;

  void take(BStringVector& other) { move(other); }
  /// Returns the new length.
  int append(BString text) { return push(std::move(text)); }
  int append_text(TextRef text) { return push(text.str()); }
  /// The index of an equal entry; when absent the text takes the first empty entry, or the end.
  int add_unique(TextRef text);
  void add_unique_all(const BStringVector& other);
  /// Empties the first equal entry, so that `add_unique` reuses it.
  void blank_matching(TextRef text);
  int find(TextRef text) const;
  int find_nocase(TextRef text) const;
  /// Does nothing when an equal entry is met first.
  void insert_sorted(TextRef text);
  void remove(TextRef text) { remove_at(find(text)); }
  void remove_at(int index);
  void sort();
  /// Ignores indices outside 1..len.
  void swap(int i, int j);

  void print(FILE* file, const char* title, const char* suffix) const;
  void dump(FILE* file, const char* prefix = nullptr, const char* suffix = nullptr) const;
};

class BStringVector2 : public Nested<BStringVector, "BStringVector2", Growth{.addend = 10}> {
 public:
  using Nested::Nested;

  int append(const BStringVector& list) { return push(list); }
  void print(FILE* file, const char* title) const;
};

}  // namespace quorvex
