#include "baselib/geometry/data_table.h"

#include <algorithm>
#include <cmath>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/thread_context.h"

namespace quorvex {
namespace {

/// The interval (1 to n - 1) that holds r; 0 below the axis and n above it.
int interval_of(const DVector& a, double r) {
  if (r < a[1] || a.size() < 2) return 0;
  return static_cast<int>(std::lower_bound(a.begin() + 1, a.end(), r) - a.begin());
}

/// The same, reporting a coordinate more than half an end interval outside.
int bracket(const DVector& a, int axis, double r, RangeExcursion* excursion) {
  const int n = a.size(), i = interval_of(a, r);
  if (n < 2 || (i > 0 && i < n)) return i;
  const double buffer = 0.5 * (i == 0 ? a[2] - a[1] : a[n] - a[n - 1]);
  if ((i == 0 ? a[1] - r : r - a[n]) <= buffer) return i;
  if (i == 0)
    print_to(thread_context().out, "FAILED: Reference=%g Bottom=%g gap=%g buffer=%g\n", r, a[1],
             a[1] - r, buffer);
  else
    print_to(thread_context().out, "Reference=%g Top=%g buffer=%g\n", r, a[n], buffer);
  if (excursion) excursion->note(axis, r);
  return i;
}

/// The weights of consecutive grid values that give a derivative along one axis.
struct Stencil {
  int first = 1, count = 1;
  double weight[4] = {1, 0, 0, 0};
};

/// Adds the three-point second difference about abscissa q.
void add_second_difference(Stencil& stencil, const DVector& a, int q, double share) {
  const double scale = 2 * share / (a[q + 1] - a[q - 1]);
  const double below = scale / (a[q] - a[q - 1]), above = scale / (a[q + 1] - a[q]);
  double* w = stencil.weight + (q - stencil.first);
  w[-1] += below;
  w[0] -= below + above;
  w[1] += above;
}

Stencil stencil_of(const DVector& a, int i, double r, int order) {
  const int n = a.size();
  if (i == 0 || i == n) return {std::max(i, 1), order == 0 ? 1 : 0};
  const double width = a[i + 1] - a[i], s = (r - a[i]) / width;
  if (order == 0) return {i, 2, {(a[i + 1] - r) / width, s}};
  if (order == 1) return {i, 2, {-1 / width, 1 / width}};
  if (n < 3) return {1, 0};
  const bool at_end = i == 1 || i == n - 1;
  const int q = std::max(i, 2);
  Stencil stencil{q - 1, at_end ? 3 : 4, {0}};
  add_second_difference(stencil, a, q, at_end ? 1 : 1 - s);
  if (!at_end) add_second_difference(stencil, a, q + 1, s);
  return stencil;
}

/// The value (axis < 0) or slope in cell (i, j), cut by its diagonals into four planes.
double split_cell(const GridTable& table, int i, int j, const DPoint3& p, int axis) {
  const double a = table.at(i, j), b = table.at(i + 1, j);
  const double c = table.at(i + 1, j + 1), d = table.at(i, j + 1), m = (a + b + c + d) / 4;
  const double hx = table.X[i + 1] - table.X[i], hy = table.Y[j + 1] - table.Y[j];
  const double s = (p.x - table.X[i]) / hx, t = (p.y - table.Y[j]) / hy;
  DPoint slope;
  if (s >= t)
    slope = t <= 1 - s ? DPoint{b - a, 2 * m - a - b} : DPoint{b + c - 2 * m, c - b};
  else
    slope = t >= 1 - s ? DPoint{c - d, c + d - 2 * m} : DPoint{2 * m - a - d, d - a};
  if (axis < 0) return m + slope.x * (s - 0.5) + slope.y * (t - 0.5);
  return axis == 0 ? slope.x / hx : slope.y / hy;
}

/// Interval widths, interpolated linearly between the intervals' midpoints.
double spacing_axis(const DVector& a, double x) {
  const int n = a.size();
  if (n < 2) return 0;
  const auto width = [&a](int k) { return a[k + 1] - a[k]; };
  const auto middle = [&a](int k) { return (a[k] + a[k + 1]) / 2; };
  const int i = std::clamp(interval_of(a, x), 1, n - 1), k = x < middle(i) ? i - 1 : i;
  if (k < 1 || k > n - 2) return width(i);
  return std::lerp(width(k), width(k + 1), (x - middle(k)) / (middle(k + 1) - middle(k)));
}

}  // namespace

void GridTable::resize(int nx, int ny, int nz) {
  nx_ = nx;
  ny_ = dimension > 1 ? ny : 1;
  values_.assign(static_cast<std::size_t>(nx_) * ny_ * (dimension > 2 ? nz : 1), 0.0);
}

double GridTable::lookup(const DPoint3& point, int axis, int order,
                         RangeExcursion* excursion) const {
  if (dimension < 1) return 0;
  if (dimension > 3) uncle("Illegal Dimensionality");
  if (axis >= dimension) uncle("WRONG DERIVATIVE");
  if (order == 2 && dimension == 3) uncle("3D Table Curvature not implemented");

  const double coordinate[] = {point.x, point.y, point.z};
  Stencil along[3];
  for (int d = 0; d < dimension; ++d) {
    const int i = bracket(abscissae(d), d, coordinate[d], excursion);
    along[d] = stencil_of(abscissae(d), i, coordinate[d], d == axis ? order : 0);
  }
  const auto& [x, y, z] = along;
  if (split_mode && dimension == 2 && order < 2 && x.count == 2 && y.count == 2)
    return split_cell(*this, x.first, y.first, point, axis);

  double sum = 0;
  for (int k = 0; k < z.count; ++k)
    for (int j = 0; j < y.count; ++j)
      for (int i = 0; i < x.count; ++i)
        sum += z.weight[k] * y.weight[j] * x.weight[i] * at(x.first + i, y.first + j, z.first + k);
  return sum;
}

double GridTable::value(const DPoint3& point, RangeExcursion* excursion) const {
  return lookup(point, -1, 0, excursion);
}

double GridTable::derivative(const DPoint3& point, int axis, RangeExcursion* excursion) const {
  return lookup(point, std::max(axis, 1) - 1, 1, excursion);
}

double GridTable::curvature(const DPoint3& point, int axis, RangeExcursion* excursion) const {
  return lookup(point, std::max(axis, 1) - 1, 2, excursion);
}

double GridTable::spacing(const DPoint3& point) const {
  const double along_x = spacing_axis(X, point.x);
  return dimension == 2 ? (along_x + spacing_axis(Y, point.y)) / 2 : along_x;
}

void GridTable::insert(int axis, double coordinate, double tolerance) {
  if (axis == 1 && dimension != 2) trap("insert_y bad dimension");
  if (dimension == 3) trap("unimplemented Table Merge");
  const DVector& a = abscissae(axis);
  const int n = a.size(), below = interval_of(a, coordinate);
  for (int k : {std::max(below, 1), std::min(below + 1, n)})
    if (a[k] == coordinate || std::fabs(a[k] - coordinate) < tolerance * (a[n] - a[1])) return;

  GridTable finer = *this;
  (axis == 0 ? finer.X : finer.Y).insert_at(below + 1, coordinate);
  finer.resize(finer.X.size(), finer.Y.size());
  for (int j = 1; j <= finer.ny_; ++j)
    for (int i = 1; i <= finer.nx_; ++i)
      finer.at(i, j) = value({finer.X[i], dimension == 2 ? finer.Y[j] : 0, 0});
  *this = std::move(finer);
}

int GridTable::merge(const GridTable& other, double tolerance) {
  if (dimension == 3) trap("unimplemented Table Merge");
  for (double x : other.X) insert_x(x, tolerance);
  if (dimension == 2)
    for (double y : other.Y) insert_y(y, tolerance);
  return dimension;
}

void GridTable::print(std::FILE* file, const char* title) const {
  std::fputs(title, file);
  if (dimension < 1 || dimension > 3) {
    std::fprintf(file, "ILLEGAL TABLE DIMENSION %d\n", dimension);
    return;
  }
  constexpr const char* kAxisNames[] = {"X", "Y", "Z"};
  constexpr const char* kValueNames[] = {"F1", "F2", "F3"};
  for (int d = 0; d < dimension; ++d) abscissae(d).print(file, kAxisNames[d], 10, 10);
  DVector row(nx_);
  for (auto first = values_.begin(); first != values_.end(); first += nx_) {
    std::copy_n(first, nx_, row.begin());
    row.print(file, kValueNames[dimension - 1], dimension == 1 ? 10 : 12, 10);
  }
}

}  // namespace quorvex
