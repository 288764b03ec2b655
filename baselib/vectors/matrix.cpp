#include "baselib/vectors/matrix.h"

#include <algorithm>
#include <string>

#include "baselib/vectors/row_printer.h"

namespace quorvex {

template <class T>
void print_entry(FILE* file, const void* entry, int width) {
  const T& value = *static_cast<const T*>(entry);
  if constexpr (std::is_integral_v<T>) {
    std::fprintf(file, " %*d", width, value);
  } else if constexpr (std::is_floating_point_v<T>) {
    std::fprintf(file, " %s", entry_text(value, width).c_str());
  } else {
    value.print(file, "", "\n", 12);
  }
}

template void print_entry<std::int32_t>(FILE*, const void*, int);
template void print_entry<std::uint16_t>(FILE*, const void*, int);
template void print_entry<std::uint8_t>(FILE*, const void*, int);
template void print_entry<double>(FILE*, const void*, int);
template void print_entry<DPoint>(FILE*, const void*, int);
template void print_entry<DPoint3>(FILE*, const void*, int);
template void print_entry<DPoint4>(FILE*, const void*, int);

void print_hex_entry(FILE* file, const void* entry, int width) {
  std::fprintf(file, " %*x", width, *static_cast<const int*>(entry));
}

void TableLayout::print_entries(FILE* file, int row, int from, int to, int width) const {
  for (int j = from; j <= to; ++j)
    printer(file,
            static_cast<const char*>(first) + (row - 1) * row_stride + (j - 1) * column_stride,
            width);
  std::fputc('\n', file);
}

void TableLayout::print_blocks(FILE* file, const char* title, int width, int per_block) const {
  std::fprintf(file, "%s\n", title);
  per_block = std::max(per_block, 1);
  for (int from = 1; from <= cols; from += per_block) {
    const int to = std::min(cols, from + per_block - 1);
    std::fputs("       ", file);
    for (int j = from; j <= to; ++j) std::fprintf(file, "%*d", width + 1, j);
    std::fprintf(file, "\n       %s\n", std::string((to - from + 1) * (width + 1), '=').c_str());
    for (int i = 1; i <= rows; ++i) {
      std::fprintf(file, "%6d|", i);
      print_entries(file, i, from, to, width);
    }
  }
}

}  // namespace quorvex
