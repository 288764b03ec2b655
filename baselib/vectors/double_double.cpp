#include "baselib/vectors/double_double.h"

#include <cmath>

namespace quorvex {

DoubleDouble dd_sqrt(DoubleDouble x) {
  DoubleDouble root = std::sqrt(double(x));
  if (root.hi == 0 || std::isinf(root.hi)) return root;
  // Newton's step doubles the digits, so one pass is the rule.
  DoubleDouble correction;
  do {
    correction = (x - root * root) / (root * 2.0);
    root += correction;
  } while (double(correction) > 1e-9 * double(root));
  return root;
}

}  // namespace quorvex
