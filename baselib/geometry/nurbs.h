#pragma once

#include <vector>

#include "baselib/geometry/nurbs_basis.h"

namespace quorvex {

/// The natural cubic spline through tabulated values or points, in B-spline form.
class DNurbCurve {
 public:
  dnurbcurve basis;
  std::vector<DVector> coefficients;  ///< The control values of each component.

  /// The degree must be 3, and the abscissae strictly increasing.
  void datacurfit(const DVector& x, const std::vector<DVector>& components, int degree,
                  bool closed);
  void fit_values(const DVector& x, const DVector& values, int degree = 3, bool closed = false);
  void fit_points(const DVector& x, const DPointVector& points, int degree, bool closed);
  void fit_points3(const DVector& x, const DPoint3Vector& points, int degree, bool closed);
  /// The same over the cumulative chord length.
  void fit_chord(const DPointVector& points, int degree, bool closed);
  void fit_chord3(const DPoint3Vector& points, int degree, bool closed);

  /// The derivative of order 0, 1 or 2 of a component (from 1).
  double interp(int order, double u, RangeExcursion* excursion = nullptr, int component = 1) const {
    return basis.interp(coefficients[component - 1], order, u, excursion);
  }
};

/// A tensor-product B-spline surface.
class dnurbsurf {
 public:
  dnurbcurve u_basis, v_basis;
  std::vector<DVector> coefficients;  ///< Control value (i, j) is coefficients[i - 1][j].

  /// Interpolates data[i][j] at (x[i], y[j]): bilinearly (degree 1) or by the bicubic spline with
  /// natural edges (degree 3).
  void surfit(const DVector& x, const DVector& y, const DVector2& data, int degree = 3,
              bool closed = false);

  /// The fitted surface, differentiated u_order times along u and v_order times along v (0 to 2).
  double interp(double u, double v, int u_order = 0, int v_order = 0,
                RangeExcursion* excursion = nullptr) const {
    return interp_net([this](int i, int j) { return coefficients[i - 1][j]; }, u, v, u_order,
                      v_order, excursion);
  }

  /// The same over another control net: net(i, j) gives a number or a point.
  template <class Net>
  auto interp_net(const Net& net, double u, double v, int u_order = 0, int v_order = 0,
                  RangeExcursion* excursion = nullptr) const -> decltype(1.0 * net(1, 1)) {
    dnurbcurve::Basis along_u, along_v;
    const int a = u_basis.select_basis(along_u, u, u_order, excursion, 0);
    const int b = v_basis.select_basis(along_v, v, v_order, excursion, 1);
    decltype(1.0 * net(1, 1)) sum{};
    for (int i = 0; i <= u_basis.degree(); ++i)
      for (int j = 0; j <= v_basis.degree(); ++j)
        sum = sum + along_u[i] * along_v[j] * net(a + i, b + j);
    return sum;
  }

  /// The homogeneous sum of a net whose control point (i, j) has the weight weight(i, j).
  template <class Net, class Weight>
  auto winterp(const Net& net, const Weight& weight, double u, double v, int u_order = 0,
               int v_order = 0) const {
    return interp_net([&](int i, int j) { return weight(i, j) * net(i, j); }, u, v, u_order,
                      v_order);
  }

  /// The rational surface of a weighted net, or a derivative of it by Leibniz's rule.
  template <class Net, class Weight>
  auto rinterp(const Net& net, const Weight& weight, double u, double v, int u_order = 0,
               int v_order = 0) const -> decltype(1.0 * net(1, 1)) {
    const auto binomial = [](int n, int k) { return n == 2 && k == 1 ? 2.0 : 1.0; };
    auto sum = winterp(net, weight, u, v, u_order, v_order);
    for (int k = 0; k <= u_order; ++k)
      for (int l = k == 0 ? 1 : 0; l <= v_order; ++l)
        sum = sum - binomial(u_order, k) * binomial(v_order, l) * interp_net(weight, u, v, k, l) *
                        rinterp(net, weight, u, v, u_order - k, v_order - l);
    return 1 / interp_net(weight, u, v) * sum;
  }
};

}  // namespace quorvex
