#include "baselib/geometry/data_table.h"

#include <algorithm>
#include <cmath>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/thread_context.h"

namespace quorvex {
namespace {

/// The interval (1 to n - 1) that holds r; 0 below the axis and n above it.
template <class Axis, class Real>
int interval_of(const Axis& a, Real r) {
  if (a.size() < 2 || r < a[1]) return 0;
  return static_cast<int>(std::lower_bound(a.begin() + 1, a.end(), r) - a.begin());
}

/// The same, reporting a coordinate more than half an end interval outside.
template <class Axis, class Real>
int bracket(const Axis& a, int axis, Real r, RangeExcursion* excursion) {
  const int n = a.size(), i = interval_of(a, r);
  if (n < 2 || (i > 0 && i < n)) return i;
  const Real buffer = Real(0.5) * (i == 0 ? a[2] - a[1] : a[n] - a[n - 1]);
  if ((i == 0 ? a[1] - r : r - a[n]) <= buffer) return i;
  if (i == 0)
    print_to(thread_context().out, "FAILED: Reference=%g Bottom=%g gap=%g buffer=%g\n", double(r),
             double(a[1]), double(a[1] - r), double(buffer));
  else
    print_to(thread_context().out, "Reference=%g Top=%g buffer=%g\n", double(r), double(a[n]),
             double(buffer));
  if (excursion) excursion->note(axis, r);
  return i;
}

/// The weights of consecutive grid values that give a derivative along one axis.
template <class Real>
struct Stencil {
  int first = 1, count = 1;
  Real weight[4] = {1, 0, 0, 0};
};

/// Adds the three-point second difference about abscissa q.
template <class Axis, class Real>
void add_second_difference(Stencil<Real>& stencil, const Axis& a, int q, Real share) {
  const Real scale = 2 * share / (a[q + 1] - a[q - 1]);
  const Real below = scale / (a[q] - a[q - 1]), above = scale / (a[q + 1] - a[q]);
  Real* w = stencil.weight + (q - stencil.first);
  w[-1] += below;
  w[0] -= below + above;
  w[1] += above;
}

template <class Axis, class Real>
Stencil<Real> stencil_of(const Axis& a, int i, Real r, int order) {
  const int n = a.size();
  if (i == 0 || i == n) return {std::max(i, 1), order == 0 ? 1 : 0};
  const Real width = a[i + 1] - a[i], s = (r - a[i]) / width;
  if (order == 0) return {i, 2, {(a[i + 1] - r) / width, s}};
  if (order == 1) return {i, 2, {-1 / width, 1 / width}};
  if (n < 3) return {1, 0};
  const bool at_end = i == 1 || i == n - 1;
  const int q = std::max(i, 2);
  Stencil<Real> stencil{q - 1, at_end ? 3 : 4, {0}};
  add_second_difference(stencil, a, q, at_end ? 1 : 1 - s);
  if (!at_end) add_second_difference(stencil, a, q + 1, s);
  return stencil;
}

/// The value (axis < 0) or slope in cell (i, j), cut by its diagonals into four planes.
template <class Real>
Real split_cell(const BasicGridTable<Real>& table, int i, int j, const Point3<Real>& p, int axis) {
  using Slope = Point2<Real>;
  const Real a = table.at(i, j), b = table.at(i + 1, j);
  const Real c = table.at(i + 1, j + 1), d = table.at(i, j + 1), m = (a + b + c + d) * Real(0.25);
  const Real hx = table.X[i + 1] - table.X[i], hy = table.Y[j + 1] - table.Y[j];
  const Real s = (p.x - table.X[i]) / hx, t = (p.y - table.Y[j]) / hy;
  Slope slope;
  if (s >= t)
    slope = t <= 1 - s ? Slope{b - a, 2 * m - a - b} : Slope{b + c - 2 * m, c - b};
  else
    slope = t >= 1 - s ? Slope{c - d, c + d - 2 * m} : Slope{2 * m - a - d, d - a};
  if (axis < 0) return m + slope.x * (s - Real(0.5)) + slope.y * (t - Real(0.5));
  return axis == 0 ? slope.x / hx : slope.y / hy;
}

/// Interval widths, interpolated linearly between the intervals' midpoints.
template <class Axis, class Real>
Real spacing_axis(const Axis& a, Real x) {
  const int n = a.size();
  if (n < 2) return 0;
  const auto width = [&a](int k) { return a[k + 1] - a[k]; };
  const auto middle = [&a](int k) { return (a[k] + a[k + 1]) * Real(0.5); };
  const int i = std::clamp(interval_of(a, x), 1, n - 1), k = x < middle(i) ? i - 1 : i;
  if (k < 1 || k > n - 2) return width(i);
  return std::lerp(width(k), width(k + 1), (x - middle(k)) / (middle(k + 1) - middle(k)));
}

}  // namespace

template <class Real>
void BasicGridTable<Real>::resize(int nx, int ny, int nz) {
  nx_ = nx;
  ny_ = dimension > 1 ? ny : 1;
  values_.assign(static_cast<std::size_t>(nx_) * ny_ * (dimension > 2 ? nz : 1), Real(0));
}

template <class Real>
Real BasicGridTable<Real>::lookup(const Point& point, int axis, int order,
                                  RangeExcursion* excursion) const {
  if (dimension < 1) return 0;
  if (dimension > 3) uncle("Illegal Dimensionality");
  if (axis >= dimension) uncle("WRONG DERIVATIVE");
  if (order == 2 && dimension == 3) uncle("3D Table Curvature not implemented");

  const Real coordinate[] = {point.x, point.y, point.z};
  Stencil<Real> along[3];
  for (int d = 0; d < dimension; ++d) {
    const int i = bracket(abscissae(d), d, coordinate[d], excursion);
    along[d] = stencil_of(abscissae(d), i, coordinate[d], d == axis ? order : 0);
  }
  const auto& [x, y, z] = along;
  if (split_mode && dimension == 2 && order < 2 && x.count == 2 && y.count == 2)
    return split_cell(*this, x.first, y.first, point, axis);

  Real sum = 0;
  for (int k = 0; k < z.count; ++k)
    for (int j = 0; j < y.count; ++j)
      for (int i = 0; i < x.count; ++i)
        sum += z.weight[k] * y.weight[j] * x.weight[i] * at(x.first + i, y.first + j, z.first + k);
  return sum;
}

template <class Real>
Real BasicGridTable<Real>::value(const Point& point, RangeExcursion* excursion) const {
  return lookup(point, -1, 0, excursion);
}

template <class Real>
Real BasicGridTable<Real>::derivative(const Point& point, int axis,
                                      RangeExcursion* excursion) const {
  return lookup(point, std::max(axis, 1) - 1, 1, excursion);
}

template <class Real>
Real BasicGridTable<Real>::curvature(const Point& point, int axis,
                                     RangeExcursion* excursion) const {
  return lookup(point, std::max(axis, 1) - 1, 2, excursion);
}

template <class Real>
Real BasicGridTable<Real>::spacing(const Point& point) const {
  const Real along_x = spacing_axis(X, point.x);
  return dimension == 2 ? (along_x + spacing_axis(Y, point.y)) * Real(0.5) : along_x;
}

template <class Real>
void BasicGridTable<Real>::insert(int axis, Real coordinate, Real tolerance) {
  if (axis == 1 && dimension != 2) trap("insert_y bad dimension");
  if (dimension == 3) trap("unimplemented Table Merge");
  const Axis& a = abscissae(axis);
  const int n = a.size(), below = interval_of(a, coordinate);
  for (int k : {std::max(below, 1), std::min(below + 1, n)})
    if (a[k] == coordinate || std::fabs(a[k] - coordinate) < tolerance * (a[n] - a[1])) return;

  BasicGridTable finer = *this;
  (axis == 0 ? finer.X : finer.Y).insert_at(below + 1, coordinate);
  finer.resize(finer.X.size(), finer.Y.size());
  for (int j = 1; j <= finer.ny_; ++j)
    for (int i = 1; i <= finer.nx_; ++i)
      finer.at(i, j) = value({finer.X[i], dimension == 2 ? finer.Y[j] : 0, 0});
  *this = std::move(finer);
}

template <class Real>
int BasicGridTable<Real>::merge(const BasicGridTable& other, Real tolerance) {
  if (dimension == 3) trap("unimplemented Table Merge");
  for (Real x : other.X) insert_x(x, tolerance);
  if (dimension == 2)
    for (Real y : other.Y) insert_y(y, tolerance);
  return dimension;
}

template <class Real>
void BasicGridTable<Real>::print(std::FILE* file, const char* title) const {
  std::fputs(title, file);
  if (dimension < 1 || dimension > 3) {
    std::fprintf(file, "ILLEGAL TABLE DIMENSION %d\n", dimension);
    return;
  }
  constexpr const char* kAxisNames[] = {"X", "Y", "Z"};
  constexpr const char* kValueNames[] = {"F1", "F2", "F3"};
  for (int d = 0; d < dimension; ++d) abscissae(d).print(file, kAxisNames[d], 10, 10);
  constexpr int kDigits = std::is_same_v<Real, float> ? 7 : 12;
  Axis row(nx_);
  for (auto first = values_.begin(); first != values_.end(); first += nx_) {
    std::copy_n(first, nx_, row.begin());
    row.print(file, kValueNames[dimension - 1], dimension == 1 ? 10 : kDigits, 10);
  }
}

template class BasicGridTable<double>;
template class BasicGridTable<float>;

}  // namespace quorvex
