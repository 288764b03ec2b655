#include "baselib/geometry/nurbs_basis.h"

#include <algorithm>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/thread_context.h"

namespace quorvex {

void dnurbcurve::build_param(const DVector& parameters, int degree, bool closed) {
  set_knots(parameters, parameters.size() - degree + 1, degree, closed);
}

void dnurbcurve::build_fit_param(const DVector& x, int degree, bool closed) {
  set_knots(x, x.size(), degree, closed);
}

void dnurbcurve::set_knots(const DVector& values, int count, int degree, bool closed) {
  if (degree < 1 || degree > 3) trap("Unimplemented Nurb Degree");
  if (count < 2) trap("LENGTH ERROR");
  degree_ = degree;
  spans_ = count - 1;
  knots_.assign(count + 2 * degree, 0.0);
  const auto t = [this](int k) -> double& { return knots_[k + degree_ - 1]; };
  for (int k = 1; k <= count; ++k) t(k) = values[k];
  for (int k = 1; k <= degree; ++k) {
    t(1 - k) = t(2 - k) - (closed ? t(count + 1 - k) - t(count - k) : 0);
    t(count + k) = t(count + k - 1) + (closed ? t(k + 1) - t(k) : 0);
  }
  for (int d = 1; d <= degree; ++d) {
    std::vector<double>& r = reciprocals_[d - 1];
    r.resize(knots_.size() - d);
    for (std::size_t k = 0; k < r.size(); ++k)
      r[k] = knots_[k + d] > knots_[k] ? 1 / (knots_[k + d] - knots_[k]) : 0;
  }
}

int dnurbcurve::lookup(double& u, RangeExcursion* excursion, int axis) const {
  const auto inner = knots_.begin() + degree_ + 1;
  const int span = 1 + static_cast<int>(std::upper_bound(inner, inner + spans_ - 1, u) - inner);
  const double from = knot(span), to = knot(span + 1), buffer = 0.5 * (to - from);
  if (from - u > buffer || u - to > buffer) {
    print_to(thread_context().out, "LOOKUP %g SPAN (%g,%g)\n", u, from, to);
    if (excursion) excursion->note(axis, u);
  }
  u = std::clamp(u, from, to);
  return span;
}

// The Cox-de Boor recurrence, whose last steps differentiate in place of raising the degree.
dnurbcurve::Basis dnurbcurve::get_basis(double u, int span, int order) const {
  if (order > degree_) return {};
  Basis basis{1};
  for (int d = 1; d <= degree_; ++d) {
    const bool differentiate = d > degree_ - order;
    const int first = span + degree_ - d;
    double carried = 0;
    for (int k = 0; k < d; ++k) {
      const double share = basis[k] * reciprocals_[d - 1][first + k];
      basis[k] = carried + share * (differentiate ? -d : knots_[first + k + d] - u);
      carried = share * (differentiate ? d : u - knots_[first + k]);
    }
    basis[d] = carried;
  }
  return basis;
}

int dnurbcurve::select_basis(Basis& out, double u, int order, RangeExcursion* excursion,
                             int axis) const {
  if (order < 0 || order > 2) uncle("Derivative order not supported");
  const int span = lookup(u, excursion, axis);
  out = get_basis(u, span, order);
  return span;
}

DVector dnurbcurve::natural_fit(const DVector& values) const {
  const int m = spans_ + 1, n = m + 2;
  if (degree_ != 3) trap("Unimplemented Nurb Degree");
  if (values.size() != m) trap("LENGTH ERROR");

  // The first and last control values are the end data. Between them the system is tridiagonal: a
  // zero second derivative at either end, and the datum at each inner knot.
  DVector controls(n), upper(n);
  controls[1] = values[1];
  controls[n] = values[m];
  for (int i = 1; i <= m; ++i) {
    const bool end = i == 1 || i == m;
    const Basis basis = get_basis(knot(i), std::min(i, spans_), end ? 2 : 0);
    const double* row = basis.data() + (i == m ? 1 : 0);
    const double pivot = row[1] - row[0] * upper[i];
    upper[i + 1] = row[2] / pivot;
    controls[i + 1] = ((end ? 0 : values[i]) - row[0] * controls[i]) / pivot;
  }
  for (int i = n - 1; i >= 2; --i) controls[i] -= upper[i] * controls[i + 1];
  return controls;
}

}  // namespace quorvex
