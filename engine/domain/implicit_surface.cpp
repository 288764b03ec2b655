#include "engine/domain/implicit_surface.h"

#include <cmath>
#include <numbers>

namespace quorvex {

ImplicitSurface::ImplicitSurface(const Region& region, Evaluator* evaluator) {
  if (!evaluator || !region.surface || region.surface->op == Op::realzero) return;
  function_ = region.surface.get();
  gradient_ = region.surface_gradient.get();
  evaluator_ = evaluator;
}

std::optional<double> ImplicitSurface::value(const DPoint3& point) const {
  if (absent()) return point.z;
  evaluator_->flags = 0;
  evaluator_->clip_quotients = true;
  const double f = evaluator_->eval_at_point(function_, point);
  if (evaluator_->flags != 0 || !std::isfinite(f)) return {};
  return f;
}

std::optional<double> ImplicitSurface::height(double x, double y) const {
  const std::optional<double> f = value({x, y, 0});
  return f ? std::optional(-*f) : f;
}

std::optional<DPoint3> ImplicitSurface::normal(const DPoint3& point) const {
  if (!gradient_) return DPoint3{0, 0, 1};
  evaluator_->flags = 0;
  evaluator_->clip_quotients = true;
  DPoint3 gradient;
  evaluator_->eval_vector_at(gradient, gradient_, point);
  const double size = norm(gradient);
  if (evaluator_->flags != 0 || !std::isfinite(size) || size == 0) return {};
  return gradient / size;
}

double ImplicitSurface::curvature(const DPoint3& p, double step) const {
  const std::optional<double> z = height(p.x, p.y);
  const std::optional<DPoint3> n = z ? normal({p.x, p.y, *z}) : std::nullopt;
  double largest = 0;
  for (int i = 0; n && i < 4; ++i) {
    const double c = std::cos(i * std::numbers::pi / 4), s = std::sin(i * std::numbers::pi / 4);
    const auto before = height(p.x - c * step, p.y - s * step);
    const auto after = height(p.x + c * step, p.y + s * step);
    if (!before || !after) continue;
    const double slope = (*after - *before) / (2 * step);
    const double section =
        std::fabs(2 * *z - *before - *after) / (step * step) / std::pow(1 + slope * slope, 1.5);
    largest = std::max(largest, section * std::hypot(n->z, c * n->x + s * n->y));
  }
  return largest;
}

std::optional<DPoint3> ImplicitSurface::root_along(const DPoint3& point, const DPoint3& direction,
                                                   double reach) const {
  return quorvex::root_along([this](const DPoint3& at) { return value(at); }, point, direction,
                             reach);
}

// Plain Newton overshoots the rim of a sphere, so the root is bracketed first.
std::optional<DPoint3> root_along(const SurfaceValue& value, const DPoint3& point,
                                  const DPoint3& direction, double reach) {
  const std::optional<double> start = value(point);
  if (!start) return {};
  if (*start == 0) return point;
  const double tolerance = 1e-9 * reach, sense = (*start > 0) == (direction.z > 0) ? -1 : 1;
  const auto at = [&](double t) { return point + sense * t * direction; };

  // Beyond the rim of a surface there is no value; the search then backs off towards it.
  double near = 0, f_near = *start, far, f_far, limit = reach;
  bool at_rim = false;
  for (far = std::clamp(std::fabs(*start * direction.z), tolerance, reach);;) {
    const std::optional<double> f = value(at(far));
    if (f && (*f > 0) != (*start > 0)) {
      f_far = *f;
      break;
    }
    if (f) {
      near = far;
      f_near = *f;
    } else {
      limit = far;
      at_rim = true;
    }
    if (limit - near <= tolerance) return {};
    far = at_rim ? (near + limit) / 2 : std::min(2 * far, limit);
  }

  // False position, with the Illinois halving of an end that stays.
  for (int i = 0; i < 60 && std::fabs(far - near) > tolerance && std::fabs(f_far) > tolerance;
       ++i) {
    const double t = (near * f_far - far * f_near) / (f_far - f_near);
    const std::optional<double> f = value(at(t));
    if (!f) return {};
    if ((*f > 0) == (f_far > 0)) {
      f_near /= 2;
    } else {
      near = far;
      f_near = f_far;
    }
    far = t;
    f_far = *f;
  }
  return at(far);
}

void ImplicitSurface::push_to_zero(DPoint3& point, double spacing) const {
  if (absent()) return;
  if (const std::optional<DPoint3> n = normal(point))
    point = root_along(point, *n, spacing).value_or(point);
  point.z = height(point.x, point.y).value_or(point.z);
}

}  // namespace quorvex
