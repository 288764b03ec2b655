#include <gtest/gtest.h>

#include <numbers>
#include <thread>

#include "baselib/geometry/data_table.h"
#include "baselib/geometry/nurbs.h"
#include "baselib/runtime/errors.h"

namespace quorvex {
namespace {

DVector values_of(std::initializer_list<double> values, double scale = 1) {
  DVector result;
  for (double v : values) result.push(scale * v);
  return result;
}

template <class Function>
GridTable tabulate(int dimension, Function f) {
  GridTable table;
  table.dimension = dimension;
  table.X = values_of({0, 1, 1.5, 3, 4});
  table.Y = values_of({-1, 0, 2});
  table.Z = values_of({0, 5});
  table.resize(5, 3, 2);
  for (int k = 1; k <= (dimension > 2 ? 2 : 1); ++k)
    for (int j = 1; j <= (dimension > 1 ? 3 : 1); ++j)
      for (int i = 1; i <= 5; ++i) table.at(i, j, k) = f(table.X[i], table.Y[j], table.Z[k]);
  return table;
}

TEST(GridTable, ReproducesATrilinearFunctionOnEveryThread) {
  const auto f = [](double x, double y, double z) { return 1 + x - 2 * y * z + x * y * z; };
  const GridTable table = tabulate(3, f);
  std::vector<std::jthread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (double x = 0; x <= 4; x += 0.25) {
        EXPECT_NEAR(table.value({x, 0.7, 2}), f(x, 0.7, 2), 1e-13);
        EXPECT_NEAR(table.derivative({x, 0.7, 2}, 2), 2 * x - 4, 1e-13);
      }
    });
}

TEST(GridTable, DifferentiatesOnUnevenAxes) {
  const GridTable table = tabulate(2, [](double x, double y, double) { return x * x + 3 * y * y; });
  for (double x : {0.2, 1.2, 2.0, 3.9}) EXPECT_NEAR(table.curvature({x, 1, 0}, 1), 2, 1e-13);
  EXPECT_NEAR(table.curvature({1, 1, 0}, 2), 6, 1e-13);
  EXPECT_DOUBLE_EQ(table.derivative({1.5, 0, 0}, 1), 2.5);
  EXPECT_DOUBLE_EQ(table.spacing({1.25, -0.5, 0}), 0.75);
  EXPECT_THROW(table.derivative({1, 1, 0}, 3), RTException);
}

TEST(GridTable, ClampsAndReportsOnlyItsOwnExcursion) {
  const GridTable table = tabulate(1, [](double x, double, double) { return x + 1; });
  RangeExcursion far, near;
  EXPECT_EQ(table.value({-0.6, 0, 0}, &far), 1);
  EXPECT_EQ(table.value({4.4, 0, 0}, &near), 5);
  EXPECT_EQ(far.at[0], -0.6);
  EXPECT_FALSE(near);
}

TEST(GridTable, SinglePrecisionTableGivesTheSameAnswers) {
  SGridTable table;
  table.dimension = 2;
  for (float x : {0.0f, 1.0f, 1.5f, 3.0f, 4.0f}) table.X.push(x);
  for (float y : {-1.0f, 0.0f, 2.0f}) table.Y.push(y);
  table.resize(5, 3);
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 5; ++i) table.at(i, j) = table.X[i] * table.X[i] + table.X[i] * table.Y[j];
  // x squared is taken linearly between 1.5 and 3, the product exactly.
  EXPECT_NEAR(table.value({2, 1, 0}), 4.5 + 2, 1e-5);
  EXPECT_FLOAT_EQ(table.derivative({1.5f, 0, 0}, 1), 2.5f);
  EXPECT_NEAR(table.derivative({2, 1, 0}, 2), 2, 1e-5);
  EXPECT_NEAR(table.curvature({2, 1, 0}, 1), 2, 1e-5);
  RangeExcursion excursion;
  EXPECT_FLOAT_EQ(table.value({-3, 0, 0}, &excursion), 0);
  EXPECT_EQ(excursion.at[0], -3);
}

TEST(GridTable, MergingAndSplittingKeepAPlane) {
  GridTable table = tabulate(2, [](double x, double y, double) { return x + 2 * y; }), other;
  other.X = values_of({1.01, 2});
  other.Y = values_of({1});
  table.merge(other, 0.01);
  table.split_mode = true;
  EXPECT_EQ(table.X.size() * 10 + table.Y.size(), 64);
  for (DPoint3 p : {DPoint3{2.5, 1.1, 0}, {2.9, 1.5, 0}, {2.5, 1.9, 0}, {2.1, 1.5, 0}})
    EXPECT_NEAR(table.value(p), p.x + 2 * p.y, 1e-14);
}

TEST(Spline, IsTheNaturalCubicOfFourthOrder) {
  DNurbCurve curve;
  curve.fit_values(values_of({0, 1, 2}), values_of({0, 1, 0}));
  EXPECT_NEAR(curve.interp(0, 0.5), 0.6875, 1e-15);
  EXPECT_NEAR(curve.interp(2, 1), -3, 1e-14);
  const auto error = [&curve](int n) {
    DVector x, y;
    for (int i = 0; i <= n; ++i) x.push(std::numbers::pi * i / n);
    for (double v : x) y.push(std::sin(v));
    curve.fit_values(x, y);
    double worst = 0;
    for (double u = 0; u < 3.14; u += 0.003)
      worst = std::max(worst, std::fabs(curve.interp(0, u) - std::sin(u)));
    return worst;
  };
  EXPECT_NEAR(error(10) / error(20), 16, 1);
}

TEST(SplineSurface, ReproducesBilinearDataAndMeetsAnyData) {
  for (double scale : {1e-3, 1.0, 1e3})
    for (int degree : {1, 3}) {
      const DVector x = values_of({0, 0.1, 0.3, 0.35, 0.6, 0.9, 1}, scale);
      const DVector y = values_of({0, 0.5, 0.6, 1}, scale);
      const auto fit = [&](auto f) {
        DVector2 data(x.size());
        for (int i = 1; i <= x.size(); ++i)
          for (double v : y) data[i].push(f(x[i] / scale, v / scale));
        dnurbsurf surface;
        surface.surfit(x, y, data, degree);
        return surface;
      };
      const dnurbsurf plane = fit([](double u, double v) { return 1 + 2 * u - v + 3 * u * v; });
      EXPECT_NEAR(plane.interp(0.2 * scale, 0.8 * scale), 1.08, 1e-12);
      EXPECT_NEAR(plane.interp(0.2 * scale, 0.8 * scale, 1, 0) * scale, 4.4, 1e-12);
      EXPECT_NEAR(plane.interp(0.2 * scale, 0.8 * scale, 0, 1) * scale, -0.4, 1e-12);
      const dnurbsurf wavy = fit([](double u, double v) { return std::sin(9 * u + 5 * v); });
      for (double u : x)
        for (double v : y) EXPECT_NEAR(wavy.interp(u, v), std::sin((9 * u + 5 * v) / scale), 1e-12);
    }
}

TEST(SplineSurface, RationalDerivativesMatchDifferences) {
  dnurbsurf surface;
  surface.u_basis.build_fit_param(values_of({0, 1, 3}), 3, false);
  surface.v_basis = surface.u_basis;
  const auto at = [&](double u, int u_order) {
    return surface.rinterp(
        [](int i, int j) {
          return DPoint{1.0 * i * i, 1.0 * i * j};
        },
        [](int i, int j) { return 1 + 0.3 * i + j % 2; }, u, 1.7, u_order, 1);
  };
  for (int order : {0, 1})
    EXPECT_LT(norm((at(0.5001, order) - at(0.4999, order)) / 2e-4 - at(0.5, order + 1)), 1e-6);
}

}  // namespace
}  // namespace quorvex
