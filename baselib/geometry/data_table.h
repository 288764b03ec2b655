#pragma once

#include <cstdio>
#include <vector>

#include "baselib/geometry/range_excursion.h"
#include "baselib/vectors/vectors.h"

namespace quorvex {

/// Values on a rectangular grid of one to three coordinates, interpolated piecewise linearly and
/// continued as constants outside. Lookups keep no state, so any number of threads may share one.
class GridTable {
 public:
  int dimension = 0;
  /// Interpolate a two-dimensional table on the four triangles of each cell, not bilinearly.
  bool split_mode = false;
  DVector X, Y, Z;  ///< The axes, strictly increasing.

  /// Sizes the values for the current dimension and zeroes them. The caller sets the axes.
  void resize(int nx, int ny = 1, int nz = 1);
  /// The value at (X[i], Y[j], Z[k]).
  double& at(int i, int j = 1, int k = 1) { return values_[offset(i, j, k)]; }
  double at(int i, int j = 1, int k = 1) const { return values_[offset(i, j, k)]; }

  double value(const DPoint3& point, RangeExcursion* excursion = nullptr) const;
  /// The first and second derivative along an axis (1 to 3). On an abscissa, the interval below
  /// it decides.
  double derivative(const DPoint3& point, int axis, RangeExcursion* excursion = nullptr) const;
  double curvature(const DPoint3& point, int axis, RangeExcursion* excursion = nullptr) const;
  /// The local width of the grid, varying continuously.
  double spacing(const DPoint3& point) const;

  /// Add an abscissa with interpolated values, unless one lies within tolerance times the span.
  void insert_x(double x, double tolerance) { insert(0, x, tolerance); }
  void insert_y(double y, double tolerance) { insert(1, y, tolerance); }
  /// Resamples this table onto the union of both grids; returns the dimension.
  int merge(const GridTable& other, double tolerance);

  void print(std::FILE* file, const char* title) const;

 private:
  std::size_t offset(int i, int j, int k) const {
    return (static_cast<std::size_t>(k - 1) * ny_ + (j - 1)) * nx_ + (i - 1);
  }
  const DVector& abscissae(int axis) const { return axis == 0 ? X : axis == 1 ? Y : Z; }
  double lookup(const DPoint3& point, int axis, int order, RangeExcursion* excursion) const;
  void insert(int axis, double coordinate, double tolerance);

  int nx_ = 0, ny_ = 0;
  std::vector<double> values_;
};

}  // namespace quorvex
