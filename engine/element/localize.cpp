// From a global point to the local coordinates of a cell.

#include <cmath>

#include "engine/element/element.h"

namespace quorvex {
namespace {

/// The quadratic map means nothing this far from its cell (sum of squared coordinates).
constexpr double kNewtonRangeSq = 25;
constexpr double kConverged = 1e-6;
constexpr double kSmallestStepBound = 0.001;

/// Damped Newton iteration on the curved map. A singular map ends it as failed.
bool newton_localize(Locator& at, int iterations, double step_bound) {
  const Element& element = *at.element;
  const int corners = element.NDIM + 1;
  for (int i = 0; i < iterations; ++i) {
    at.jacobian(*element.xbasis);
    if (at.jacobian_value == 0) return false;
    // Where a tetrahedron's map is inverted its gradients are stored negated.
    const double sign = element.NDIM == 3 && at.jacobian_value < 0 ? -1 : 1;
    const DPoint3 miss = (at.point - element.global_point(at)) * sign;
    LocalCoord step;
    double length_sq = 0;
    for (int k = 1; k <= corners; ++k) {
      step[k] = dot(at.coord_grads[k], miss);
      length_sq += step[k] * step[k];
    }
    if (!std::isfinite(length_sq)) return false;
    const double length = std::sqrt(length_sq);
    const double damping = length > step_bound ? step_bound / length : 1;
    // Rounding in the sum would be multiplied by the cell's distance from the origin.
    at[corners] = 1;
    for (int k = 1; k < corners; ++k) {
      at[k] += step[k] * damping;
      at[corners] -= at[k];
    }
    if (length < kConverged) return true;
  }
  return false;
}

/// Starts from the straight cell's coordinates, and again with shorter steps after each failure.
void localize_curved(Locator& at) {
  const LocalCoord start = at.coords();
  double step_bound = at.element->NDIM == 2 ? 1.0 : 0.5;
  for (int iterations = 10; !newton_localize(at, iterations, step_bound); iterations *= 2) {
    if (step_bound <= kSmallestStepBound) return;
    step_bound *= 0.2;
    at.set_coords(start);
  }
}

}  // namespace

void Locator::localize(const DPoint3& position) {
  point = position;
  clear_point_flags();
  const auto& v = element->vertices;
  switch (element->NDIM) {
    case 1:
      jacobian(*element->linear_basis);
      set_coords(LocalCoord::on_line((point.x - element->X[2]) * coord_grads[1].x));
      return;
    case 2:
      triangle_coords(v[1], v[2], v[3], point);
      S = 0;
      break;
    case 3: tetra_coords(v[1], v[2], v[3], v[4], point); break;
    default: return;
  }
  const bool curved = element->CURVED && P * P + Q * Q + R * R + S * S < kNewtonRangeSq;
  if (curved) localize_curved(*this);
  jacobian(curved ? *element->xbasis : *element->linear_basis);
}

bool Locator::inside(const DPoint3& position, double tolerance) {
  localize(position);
  return tolerance + min_coord(element->NDIM) > 0;
}

}  // namespace quorvex
