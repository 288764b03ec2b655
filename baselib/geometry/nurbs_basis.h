#pragma once

#include <array>
#include <vector>

#include "baselib/geometry/range_excursion.h"
#include "baselib/vectors/vectors.h"

namespace quorvex {

/// The B-spline basis of one parameter, of degree 1 to 3. It owns no control points and keeps no
/// state between lookups. On span i the functions of control points i to i + degree are not zero.
class dnurbcurve {
 public:
  using Basis = std::array<double, 4>;

  /// A basis with one control point per parameter value; its first n - degree + 1 are the knots.
  void build_param(const DVector& parameters, int degree, bool closed);
  /// A basis whose knots are the abscissae x; a cubic one has two more control points.
  void build_fit_param(const DVector& x, int degree, bool closed);

  int degree() const { return degree_; }
  int control_points() const { return spans_ + degree_; }
  int spans() const { return spans_; }
  /// Knot 1 - degree to knot control_points + 1; the range is knot 1 to knot spans + 1.
  double knot(int k) const { return knots_[k + degree_ - 1]; }

  /// Clamps u to the range and returns its span. An excursion is noted under the given axis.
  int lookup(double& u, RangeExcursion* excursion = nullptr, int axis = 0) const;
  /// A derivative of the functions that are not zero on a span.
  Basis get_basis(double u, int span, int order = 0) const;
  /// Looks u up, fills out with the derivative of order 0, 1 or 2 and returns the span.
  int select_basis(Basis& out, double u, int order, RangeExcursion* excursion = nullptr,
                   int axis = 0) const;

  /// A derivative of the curve with these control points: a 1-based vector of numbers or points.
  template <class Controls>
  auto interp(const Controls& controls, int order, double u,
              RangeExcursion* excursion = nullptr) const {
    Basis basis;
    const int span = select_basis(basis, u, order, excursion);
    auto sum = basis[0] * controls[span];
    for (int k = 1; k <= degree_; ++k) sum = sum + basis[k] * controls[span + k];
    return sum;
  }

  /// The control values of the natural cubic spline through one value per knot.
  DVector natural_fit(const DVector& values) const;

 private:
  void set_knots(const DVector& values, int count, int degree, bool closed);

  int degree_ = 0, spans_ = 0;
  std::vector<double> knots_;
  /// reciprocals_[d - 1][k] = 1 / (knots_[k + d] - knots_[k]), or 0 across repeated knots.
  std::array<std::vector<double>, 3> reciprocals_;
};

}  // namespace quorvex
