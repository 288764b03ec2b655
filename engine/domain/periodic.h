// Periodic maps: the transforms between a boundary and its image, and the pairs they tie together.
#pragma once

#include <array>
#include <memory>

#include "baselib/vectors/points.h"
#include "baselib/vectors/real_vector.h"
#include "engine/expr/tree.h"

namespace quorvex {

/// A tree that the plan and the domains derived from it hold in common.
using SharedTree = std::shared_ptr<TreeNode>;

struct AffineMap {
  std::array<DPoint3, 3> columns{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  DPoint3 offset{};

  DPoint3 linear(const DPoint3& v) const {
    return columns[0] * v.x + columns[1] * v.y + columns[2] * v.z;
  }
  DPoint3 operator()(const DPoint3& p) const { return linear(p) + offset; }
  double determinant() const { return dot(columns[0], cross(columns[1], columns[2])); }
  AffineMap inverted() const;
};

/// value[to] = sign * value[from].
struct FromTo {
  int from = 0, to = 0;
  int sign = 1;
};

class FromToPairs : public Vector<FromTo> {
 public:
  void add(int from, int to, int sign = 1) { push({from, to, sign}); }

  /// Rewrites the pairs as (root, member, sign), so that each member occurs once and no root is a
  /// member; the root is the lowest number of its class. Returns the roots of the classes that the
  /// signs tie to their own negative, whose value can therefore only be zero.
  LVector reduce();
};

/// The map takes the boundary that declares it to its image.
struct periodic {
  bool point_map = false;  ///< declared by POINT PERIODIC
  int sign = 1;            ///< -1 for ANTIPERIODIC
  TextLoc span;
  SharedTree transformation;         ///< a vector node of three leaves: the image coordinates
  Vector<SharedTree> variable_maps;  ///< the MAP clauses by variable; stored only
  FromToPairs joint_pairs;           ///< of a point map
  AffineMap forward, inverse;        ///< set by `domain::get_transforms`
  double tolerance = 0;
  FromToPairs pairs;  ///< of coefficients, filled by the assembly

  /// Direction 1 tests that p is the image of q, direction 0 that q is the image of p.
  bool image_match(const DPoint3& p, const DPoint3& q, int direction) const {
    return norm(direction ? forward(q) - p : forward(p) - q) <= tolerance;
  }
  /// Where the script declares the map, for its faults; `otherwise` when it has no place.
  const TextLoc& declared_at(const TextLoc& otherwise) const {
    return span.located() ? span : otherwise;
  }
};

}  // namespace quorvex
