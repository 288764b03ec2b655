#include "baselib/geometry/index_sorts.h"

#include <algorithm>
#include <numeric>

namespace quorvex {
namespace {

/// Makes p the identity and returns the comparison of its entries.
auto start_sort(const IndexOrder& order, LVector& p, int n) {
  p.resize(n);
  std::iota(p.begin(), p.end(), 1);
  return [&order](int a, int b) { return order.precedes(a, b); };
}

}  // namespace

void sort_exchange(const IndexOrder& order, LVector& p, int n) {
  const auto precedes = start_sort(order, p, n);
  for (int k = 1; k < n; ++k)
    for (int m = k + 1; m <= n; ++m)
      if (precedes(p[m], p[k])) std::swap(p[k], p[m]);
}

void sort_insertion(const IndexOrder& order, LVector& p, int n) {
  const auto precedes = start_sort(order, p, n);
  std::stable_sort(p.begin(), p.end(), precedes);
}

void sort_heap(const IndexOrder& order, LVector& p, int n) {
  const auto precedes = start_sort(order, p, n);
  std::make_heap(p.begin(), p.end(), precedes);
  std::sort_heap(p.begin(), p.end(), precedes);
}

}  // namespace quorvex
