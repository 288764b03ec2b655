#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "baselib/geometry/transform.h"

namespace quorvex {

/// A flat or six-node triangle of a surface as the viewer sees it. Mid-node k lies opposite
/// corner k.
struct ProjectedFace {
  std::array<DPoint3, 3> corner, middle;
  std::array<DPoint, 3> seen_corner, seen_middle;
  std::array<double, 3> depth;
  std::array<bool, 3> bent{};  ///< The side through mid-node k is drawn as a curve.
  DRect box;                   ///< Of the seen corners.
  int colour = 0;
  std::array<double, 3> facing{};  ///< Positive where the front of a curved face is seen.

  bool curved() const { return bent[0] || bent[1] || bent[2]; }
  void project(const Transform4& projection);
  /// The point of the face at barycentric coordinates.
  DPoint3 face_point(const DPoint3& weights) const;
  /// The barycentric coordinates at which a picture point lies on the face, if it does.
  std::optional<DPoint3> inside(DPoint point) const;
  /// The closed outline of a curved face; of one that turns away, only the part that is seen.
  void outline(const Transform4& projection, std::vector<DPoint>& points) const;
};

/// The order in which to draw faces so that nearer ones cover farther ones. When given,
/// pairs_compared grows by the number of pairs of faces whose boxes were compared, a measure of
/// the work that does not depend on the machine.
std::vector<int> painting_order(std::span<const ProjectedFace> faces, const Transform4& projection,
                                std::int64_t* pairs_compared = nullptr);

}  // namespace quorvex
