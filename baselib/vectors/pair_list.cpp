#include "baselib/vectors/pair_list.h"

#include <cmath>

#include "baselib/vectors/row_printer.h"

namespace quorvex {

void print_pairs(FILE* file, const char* title, const int* keys, const double* values, int count,
                 int digits, int per_row) {
  const auto print_value = [&](int i) {
    std::fprintf(file, " (%6d)%s", keys[i], entry_text(values[i], digits).c_str());
  };
  RowPrinter{file, per_row, print_value}.table(title, count, true);
}

void print_pairs(FILE* file, const char* title, const int* keys, const int* values, int count,
                 int width, int per_row) {
  const auto print_value = [&](int i) {
    std::fprintf(file, " (%*d %*d)", width, keys[i], width, values[i]);
  };
  RowPrinter{file, per_row, print_value}.table(title, count, true);
}

void print_pairs(FILE* file, const char* title, const int* keys, const std::uint8_t* values,
                 int count, int width, int per_row) {
  const auto print_value = [&](int i) {
    std::fprintf(file, " (%*d %3d)", width, keys[i], values[i]);
  };
  RowPrinter{file, per_row, print_value}.table(title, count, true);
}

int LDVector::locate(int key, int* cursor) const {
  if (!cursor) return bisect(key);
  const int at = *cursor;
  if (at < 1 || at >= len) return *cursor = bisect(key);
  if (key < keys[at]) return *cursor = bisect(key, 1, at);
  return key <= keys[at + 1] ? at : *cursor = bisect(key, at, 0);
}

int LDVector::insert_by_value(int key, double value) {
  if (len == 0 || value > values[len]) return push(key, value);
  if (value == values[len]) return len;
  const int position = first_where([&](int i) { return value < values[i]; });
  return position ? insert_at(position, key, value) : 0;
}

int LDVector::put_unique(int key, double value) {
  if (const int position = find(key)) return position;
  const int vacant = find(0);
  return vacant ? put(vacant, key, value) : push(key, value);
}

void LDVector::set_scaled(const LDVector& other, double factor) {
  assign(other);
  for (int i = 1; i <= len; ++i) values[i] *= factor;
}

void LDVector::negate() {
  for (int i = 1; i <= len; ++i) values[i] = -values[i];
}

double LDVector::total() const {
  double sum = 0;
  for (int i = 1; i <= len; ++i) sum += values[i];
  return sum;
}

double LDVector::sum_abs() const {
  double sum = 0;
  for (int i = 1; i <= len; ++i) sum += std::abs(values[i]);
  return sum;
}

double LDVector::norm2() const {
  double sum = 0;
  for (int i = 1; i <= len; ++i) sum += values[i] * values[i];
  return std::sqrt(sum);
}

void LDVector::sort_index(LVector& order) const {
  heap_sort_index(order, len, [&](int i, int j) { return values[i] < values[j]; });
}

}  // namespace quorvex
