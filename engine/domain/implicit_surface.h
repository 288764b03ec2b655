#pragma once

#include <functional>
#include <optional>

#include "engine/domain/records.h"
#include "engine/expr/evaluator.h"

namespace quorvex {

/// The value of a function F that grows with z, as z - f(x, y) does; empty where it fails.
using SurfaceValue = std::function<std::optional<double>(const DPoint3&)>;

/// The point where F = 0 on the line through `point` along the unit direction, within `reach` of
/// it; empty when no change of sign is found there.
std::optional<DPoint3> root_along(const SurfaceValue& value, const DPoint3& point,
                                  const DPoint3& direction, double reach);

/// The surface F = z - f(x, y) = 0 on which a region is meshed. It borrows the trees and the
/// evaluator; without trees it is the plane z = 0.
class ImplicitSurface {
 public:
  ImplicitSurface() = default;
  ImplicitSurface(const Region& region, Evaluator* evaluator);

  /// Whether this is the plane z = 0 of a problem that has no surfaces.
  bool absent() const { return function_ == nullptr; }
  /// Both are empty where the evaluation fails, as a square root does beyond its rim.
  std::optional<double> height(double x, double y) const;
  std::optional<DPoint3> normal(const DPoint3& point) const;
  /// The largest curvature of the sections along four directions, by differences over `step`.
  double curvature(const DPoint3& point, double step) const;
  /// The point of the surface on the line through `point` along the unit direction, within `reach`.
  std::optional<DPoint3> root_along(const DPoint3& point, const DPoint3& direction,
                                    double reach) const;
  /// Moves the point onto the surface: along the normal if that is within the spacing, else in z.
  void push_to_zero(DPoint3& point, double spacing) const;

 private:
  std::optional<double> value(const DPoint3& point) const;

  const TreeNode* function_ = nullptr;
  const TreeNode* gradient_ = nullptr;
  Evaluator* evaluator_ = nullptr;
};

}  // namespace quorvex
