// Sorting and bracketing over 1-based arrays.
#pragma once

namespace quorvex {

/// Fills `order` with the permutation of 1..n that ascends by `less(i, j)`.
/// Heap sort: refinement and plots depend on the exact order in which it leaves ties.
template <class Order, class Less>
void heap_sort_index(Order& order, int n, Less less) {
  if (order.len != n) order.resize(n);
  auto* p = order.data;
  for (int i = 1; i <= n; ++i) p[i] = i;
  for (int left = n / 2 + 1, right = n; right > 1;) {
    auto item = p[left > 1 ? left - 1 : right];
    if (left > 1) {
      --left;
    } else {
      p[right--] = p[1];
    }
    int i = left;
    for (int j = 2 * i; j <= right; i = j, j *= 2) {
      if (j < right && less(p[j], p[j + 1])) ++j;
      if (!less(item, p[j])) break;
      p[i] = p[j];
    }
    p[i] = item;
  }
}

/// Quadratic exchange sort of positions 1..n, for short lists whose ties carry companions.
template <class Less, class Exchange>
void exchange_sort(int n, Less less, Exchange exchange) {
  for (int i = 1; i < n; ++i)
    for (int j = i + 1; j <= n; ++j)
      if (less(j, i)) exchange(i, j);
}

/// The last position in lo..hi-1 whose value is at most x, given values[lo] <= x < values[hi].
template <class T>
int bisect_between(const T* values, const T& x, int lo, int hi) {
  while (hi - lo > 1) {
    const int middle = (lo + hi) / 2;
    (x >= values[middle] ? lo : hi) = middle;
  }
  return lo;
}

}  // namespace quorvex
