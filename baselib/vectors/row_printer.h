// Private to this folder: the line layouts of the debug prints of one-dimensional containers.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace quorvex {

/// A real number as the containers show it.
std::string entry_text(double x, int digits);

struct RowPrinter {
  FILE* file;
  int per_row;
  std::function<void(int index)> print_value;

  /// A title line, then numbered rows. With `frame_empty` an empty list shows one bare row.
  void table(const char* title, int count, bool frame_empty = false) const;
  void table_range(const char* title, int from, int to) const;
  void after_prefix(const char* prefix, int count, bool always_prefix = false) const;
  void range_after_prefix(const char* prefix, int from, int to) const;
  void plain(int count) const;

  /// Calls `start_row` with the first index of each row.
  void rows(int from, int to, bool end_partial_row,
            const std::function<void(int)>& start_row) const;
};

}  // namespace quorvex
