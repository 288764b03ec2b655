#pragma once

#include <cstdio>
#include <type_traits>
#include <vector>

#include "baselib/geometry/range_excursion.h"
#include "baselib/vectors/vectors.h"

namespace quorvex {

/// Values on a rectangular grid of one to three coordinates, interpolated piecewise linearly and
/// continued as constants outside. Lookups keep no state, so any number of threads may share one.
/// Axes, values, points and arithmetic are all of one precision.
template <class Real>
class BasicGridTable {
 public:
  using Axis = std::conditional_t<std::is_same_v<Real, float>, SVector, DVector>;
  using Point = Point3<Real>;

  int dimension = 0;
  /// Interpolate a two-dimensional table on the four triangles of each cell, not bilinearly.
  bool split_mode = false;
  Axis X, Y, Z;  ///< The axes, strictly increasing.

  /// Sizes the values for the current dimension and zeroes them. The caller sets the axes.
  void resize(int nx, int ny = 1, int nz = 1);
  /// The value at (X[i], Y[j], Z[k]).
  Real& at(int i, int j = 1, int k = 1) { return values_[offset(i, j, k)]; }
  Real at(int i, int j = 1, int k = 1) const { return values_[offset(i, j, k)]; }

  Real value(const Point& point, RangeExcursion* excursion = nullptr) const;
  /// The first and second derivative along an axis (1 to 3). On an abscissa, the interval below
  /// it decides.
  Real derivative(const Point& point, int axis, RangeExcursion* excursion = nullptr) const;
  Real curvature(const Point& point, int axis, RangeExcursion* excursion = nullptr) const;
  /// The local width of the grid, varying continuously.
  Real spacing(const Point& point) const;

  /// Add an abscissa with interpolated values, unless one lies within tolerance times the span.
  void insert_x(Real x, Real tolerance) { insert(0, x, tolerance); }
  void insert_y(Real y, Real tolerance) { insert(1, y, tolerance); }
  /// Resamples this table onto the union of both grids; returns the dimension.
  int merge(const BasicGridTable& other, Real tolerance);

  void print(std::FILE* file, const char* title) const;

 private:
  std::size_t offset(int i, int j, int k) const {
    return (static_cast<std::size_t>(k - 1) * ny_ + (j - 1)) * nx_ + (i - 1);
  }
  const Axis& abscissae(int axis) const { return axis == 0 ? X : axis == 1 ? Y : Z; }
  Real lookup(const Point& point, int axis, int order, RangeExcursion* excursion) const;
  void insert(int axis, Real coordinate, Real tolerance);

  int nx_ = 0, ny_ = 0;
  std::vector<Real> values_;
};

extern template class BasicGridTable<double>;
extern template class BasicGridTable<float>;
using GridTable = BasicGridTable<double>;
/// For callers that keep their tables in single precision.
using SGridTable = BasicGridTable<float>;

}  // namespace quorvex
