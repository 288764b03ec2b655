#include "baselib/linalg/tensor.h"

#include <algorithm>

#include "baselib/runtime/errors.h"

namespace quorvex {

void DTensor::create(int count, int rows, int cols, int slice_cap) {
  data.Release();
  resize(count, rows, cols, slice_cap);
}

void DTensor::resize(int count, int rows, int cols, int slice_cap) {
  data.Resize(count * rows, cols, slice_cap * rows);
  slices = count;
  slice_rows = rows;
}

void DTensor::check(int s, const DMatrix& matrix, const char* operation) const {
  if (matrix.rows != slice_rows || matrix.cols != data.cols)
    trap(format_text("Size Mismatch in DTensor::%s", operation));
  if (s < 1 || s > slices) index_error_in(s, slices, "DTensor");
}

void DTensor::set(int s, const DMatrix& matrix) {
  check(s, matrix, "set");
  data.put_submatrix(matrix, (s - 1) * slice_rows + 1, 1);
}

void DTensor::get(DMatrix& matrix, int s) const {
  check(s, matrix, "get");
  const std::ptrdiff_t stride = matrix.end() - matrix.begin();
  std::copy_n(data.begin() + (s - 1) * stride, stride, matrix.begin());
}

void DTensor::set_identity() {
  DMatrix identity(slice_rows, data.cols);
  identity.set_diagonal(0, 1);
  for (int s = 1; s <= slices; ++s) set(s, identity);
}

void DTensor::print(FILE* file, const char* title, int digits, int per_block) const {
  std::fprintf(file, "%s\n", title);
  per_block = std::max(per_block, 1);
  for (int from = 1; from <= data.cols; from += per_block) {
    const int to = std::min(data.cols, from + per_block - 1);
    std::fputs("    ", file);
    for (int j = from; j <= to; ++j) std::fprintf(file, "%*d", digits + 2, j);
    std::fputc('\n', file);
    for (int s = 1; s <= slices; ++s) {
      std::fprintf(file, "--- %d ------------------------------\n", s);
      for (int r = 1; r <= slice_rows; ++r) {
        std::fprintf(file, "%6d", r);
        data.layout().print_entries(file, (s - 1) * slice_rows + r, from, to, digits);
      }
    }
  }
}

}  // namespace quorvex
