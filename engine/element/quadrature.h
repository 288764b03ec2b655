#pragma once

#include "engine/element/basis.h"

namespace quorvex {

/// An integration rule on a reference cell. The weights sum to 1 and some are negative; the
/// integral over a cell is the sum of weight × value × `Locator::measure`.
struct Quadrature {
  static constexpr int kMaxPoints = 15;

  int dim = 0;
  FixedVector<LocalCoord, kMaxPoints> points;
  FixedVector<double, kMaxPoints> weights;

  Quadrature() = default;
  Quadrature(int dimension, int count) { init(dimension, count); }

  /// Becomes the rule with `count` points: any count gives the one point of dimension 0; Gauss
  /// rules of 2, 3, 4, 5, 7, 9 points on a segment; 3, 4, 7, 13 points (degree 2, 3, 5, 7) on a
  /// triangle; 5, 15 points (degree 3, 5) on a tetrahedron. A negative dimension changes nothing;
  /// any other request raises.
  void init(int dimension, int count);
  int size() const { return weights.size(); }
};

/// The rule that measures a cell mapped by `basis`; empty unless it is a basis of computation.
const Quadrature& cell_rule(const Basis& basis);

}  // namespace quorvex
