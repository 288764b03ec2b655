#include "baselib/vectors/row_printer.h"

#include <algorithm>
#include <cstring>

#include "baselib/runtime/bstring.h"

namespace quorvex {
namespace {

void print_indent(FILE* file, const char* prefix) {
  std::fprintf(file, "%*s| ", int(std::strlen(prefix)), " ");
}

}  // namespace

std::string entry_text(double x, int digits) { return real_text(digits, false, false, x); }

void RowPrinter::rows(int from, int to, bool end_partial_row,
                      const std::function<void(int)>& start_row) const {
  const int columns = std::max(per_row, 1);
  for (int i = from; i <= to; ++i) {
    const int column = (i - from) % columns;
    if (column == 0) start_row(i);
    print_value(i);
    if (column == columns - 1 || (i == to && end_partial_row)) std::fputc('\n', file);
  }
}

void RowPrinter::table(const char* title, int count, bool frame_empty) const {
  std::fprintf(file, "\n        %s\n", title);
  rows(1, count, true, [&](int i) { std::fprintf(file, "%5u | ", i); });
  if (count == 0 && frame_empty) std::fprintf(file, "%5u | \n", 1);
}

void RowPrinter::table_range(const char* title, int from, int to) const {
  std::fprintf(file, "\n        %s\n", title);
  rows(from, to, false, [&](int i) { std::fprintf(file, "%5u | ", i); });
}

void RowPrinter::after_prefix(const char* prefix, int count, bool always_prefix) const {
  // Empty rows of a nested table, whose prefixes end in an index, are left out.
  if (count == 0 && (always_prefix || (*prefix && !std::string_view(prefix).ends_with(']'))))
    std::fprintf(file, "%s\n", prefix);
  rows(1, count, true, [&](int i) {
    if (i == 1) {
      std::fputs(prefix, file);
    } else {
      print_indent(file, prefix);
    }
  });
}

void RowPrinter::range_after_prefix(const char* prefix, int from, int to) const {
  if (from <= to) std::fputs(prefix, file);
  rows(from, to, false, [&](int) { print_indent(file, prefix); });
}

void RowPrinter::plain(int count) const {
  rows(1, count, true, [](int) {});
}

}  // namespace quorvex
