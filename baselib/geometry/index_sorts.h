#pragma once

#include "baselib/vectors/vectors.h"

// Sorts that fill p with the permutation ordering items 1 to n, without moving the items.

namespace quorvex {

class IndexOrder {
 public:
  virtual ~IndexOrder() = default;
  virtual bool precedes(int a, int b) const = 0;
};

void sort_exchange(const IndexOrder& order, LVector& p, int n);
/// Equal items keep their order.
void sort_insertion(const IndexOrder& order, LVector& p, int n);
void sort_heap(const IndexOrder& order, LVector& p, int n);

inline double sign_of(double x) { return x < 0 ? -1 : 1; }

}  // namespace quorvex
