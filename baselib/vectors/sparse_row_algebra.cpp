// Products and merges of sparse rows.

#include <cmath>

#include "baselib/vectors/pair_list.h"

namespace quorvex {

long double LDVector::sparse_dot(const LDVector& other, int limit) const {
  long double sum = 0;
  for (int i = 1, k = 1; i <= len && k <= other.len && keys[i] <= limit;) {
    const int own = keys[i], theirs = other.keys[k];
    if (own == theirs) sum += static_cast<long double>(values[i]) * other.values[k];
    i += own <= theirs;
    k += theirs <= own;
  }
  return sum;
}

long double LDVector::dense_dot(const DVector& x, int limit) const {
  if (limit == 0) limit = x.len;
  long double sum = 0;
  for (int i = 1; i <= len && keys[i] <= limit; ++i)
    sum += static_cast<long double>(values[i]) * x[keys[i]];
  return sum;
}

void LDVector::merge_sub_drop(const LDVector& other, double a, double tol) {
  for (int i = 1, k = 1; i <= len && k <= other.len;) {
    if (keys[i] < other.keys[k]) {
      ++i;
      continue;
    }
    const int key = other.keys[k];
    const bool stored = keys[i] == key;
    const double value = (stored ? values[i] : 0) - a * other.values[k++];
    if (std::abs(value) <= tol) {
      if (stored) remove_at(i);
    } else if (stored) {
      values[i++] = value;
    } else {
      insert_at(i++, key, value);
    }
  }
}

}  // namespace quorvex
