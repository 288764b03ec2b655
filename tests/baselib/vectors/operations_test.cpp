#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numbers>
#include <random>
#include <thread>

#include "baselib/runtime/thread_context.h"
#include "baselib/runtime/worker_pool.h"
#include "baselib/vectors/dd_vector.h"
#include "baselib/vectors/kernels.h"
#include "baselib/vectors/random.h"
#include "baselib/vectors/string_vector.h"
#include "baselib/vectors/vectors.h"
#include "tests/support/captured_log.h"

namespace quorvex {
namespace {

using namespace testing_support;

TEST(IntegerVector, ListOperations) {
  const std::pair<std::function<void(LVector&)>, LVector> cases[] = {
      {[](LVector& v) {
         v.merge_sorted({4, 3, 6, 0});
       },
       {0, 1, 3, 4, 5, 6}},
      {[](LVector& v) { v.insert_at(9, 7); }, {1, 3, 5, 7}},
      {[](LVector& v) { v.drop_front(2); }, {3, 5}},
      {[](LVector& v) { v.append(v); }, {1, 3, 5, 1, 3, 5}},
      {[](LVector& v) {
         v.merge_nonzero({0, 5, 2});
       },
       {1, 3, 5, 2}},
      {[](LVector& v) {
         v.intersect({3, 1, 3, 0, 2}, {2, 0, 3});
       },
       {3, 2}},
      {[](LVector& v) { v.subc(3).compact_nonzero(); }, {-2, 2}},
      {[](LVector& v) { v.rsubc(2).divc(2); }, {0, 0, -1}},
      {[](LVector& v) {
         v.subw(2, {1, 1, 4}).abs().sort();
       },
       {1, 1, 3}},
      {[](LVector& v) { v.assign_byteswapped({1}); }, {1 << 24}},
      {[](LVector& v) { v.set_sequence(1, 2, 8); }, {1, 3, 5, 7, 8}},
      {[](LVector& v) { v.set_sequence(5, 1, 3); }, {3}},
      {[](LVector& v) { v.set_sequence(1, 0, 3); }, {3}},
  };
  for (const auto& [operation, expected] : cases) {
    LVector v{1, 3, 5};
    operation(v);
    EXPECT_EQ(v, expected);
  }
  EXPECT_EQ((BVector{1, 0, 17}.negate().mulc(16)), (BVector{240, 0, 240}));
  EXPECT_EQ((BVector{253, 3}.find_abs(3)), 2);
  EXPECT_EQ((IVector{1, -3, 3}.find_abs(3)), 2);
}

TEST(Ordering, IndexSortOrdersEveryLengthAndFixesItsTies) {
  std::mt19937 random(3);
  LVector order;
  for (int n = 0; n <= 50; ++n) {
    DVector first(n), second(n);
    for (int i = 1; i <= n; ++i) first[i] = random() % 7, second[i] = random() % 100;
    first.sort_index2(order, second);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end(), [&](int i, int j) {
      return std::pair(first[i], second[i]) < std::pair(first[j], second[j]);
    }));
    order.sort();
    ASSERT_EQ(order.len, n);
    for (int i = 1; i <= n; ++i) EXPECT_EQ(order[i], i);
  }
  DPointVector{{2, 0}, {2, 0}, {1, 0}, {2, 0}}.sort_index(order, 1);
  EXPECT_EQ(order, (LVector{3, 2, 4, 1}));
}

TEST(Ordering, LocateBracketsFromAnyHint) {
  const DVector x{10, 20, 30, 40};
  for (const auto& [t, interval] : {std::pair{5, 1}, {10, 1}, {25, 2}, {35, 3}, {40, 3}, {50, 3}})
    for (int hint = 0; hint <= 5; ++hint) {
      int remembered = hint;
      EXPECT_EQ(x.locate(t, &remembered), interval);
      EXPECT_EQ(remembered, interval);
    }
}

TEST(Kernels, GiveTheExactResultOnAnyPool) {
  for (int workers : {1, 2, 7, 24}) {
    ServiceThreadVector team(workers), *pool = &team;
    for (int n : {0, 1, 3, 100000}) {
      DVector k(n), v, w;
      for (int i = 1; i <= n; ++i) k[i] = i;
      const auto expect_multiple = [&](const DVector& result, double factor) {
        EXPECT_TRUE(result == DVector().assign_scaled(k, factor))
            << workers << " workers, length " << n << ", factor " << factor;
      };
      v.zaxpy(k, k, pool, 2);
      expect_multiple(v, 3);
      w.threesum(k, v, k, pool, 2, 3, 5);
      expect_multiple(w, 16);
      w.threesum(w, v, k, pool, -2, 1);
      w.twosum(w, v, pool, 2, -7);
      expect_multiple(w, 1);
      w.copy(v, pool)
          .add(k, pool)
          .addw(v, pool, 2)
          .sub(v, pool)
          .subw(k, pool, 3)
          .mul(v, pool)
          .div(k, pool);
      w.addc(pool, 8).divc(pool, 4).subc(pool, 2).negate(pool).mulc(pool, 5).abs(pool);
      expect_multiple(w, 15);
      w.prod(w, v, pool).quot(w, k, pool).sum(w, k, pool).diff(w, v, pool);
      expect_multiple(w, 43);
      expect_multiple(w.assign_scaled(w, 2), 86);
      const double squares = n * (n + 1.0) * (2 * n + 1) / 6;
      EXPECT_EQ(k.dot(k, 0, pool), squares);
      EXPECT_EQ(k.selfdot(0, pool), squares);
      long double result, step;
      w.zaxpy(&result, &step, k, k, pool, -2);
      EXPECT_EQ(result, std::sqrt(squares));
      EXPECT_EQ(step, 2 * std::sqrt(squares));
    }
  }
}

// The shortest length that goes to the pool is the one in force when the operation starts.
TEST(Kernels, GoToThePoolFromTheThresholdOn) {
  ServiceThreadVector pool(2);
  const int in_force = vector_thread_threshold;
  const std::thread::id caller = std::this_thread::get_id();
  for (const auto& [threshold, pooled] :
       {std::pair{kShortestThreadedLength, false}, {1000, true}, {1001, false}, {2, true}}) {
    vector_thread_threshold = threshold;
    const int depth = thread_context().trace.depth();
    std::atomic<bool> seen_pool = false;
    run_kernel(&pool, 1000, "threshold", [&](int, int, int) {
      // The caller marks its part of a call of the pool on its trace.
      if (std::this_thread::get_id() != caller || thread_context().trace.depth() != depth)
        seen_pool = true;
    });
    EXPECT_EQ(seen_pool, pooled) << threshold;
  }
  vector_thread_threshold = in_force;
}

// Whichever thread runs a worker's range, its partial sum lands in that worker's slot and the
// slots are added in worker order: the bits depend on the number of workers alone.
TEST(Reductions, PoolDotsAddTheWorkersRangesInOrder) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> uniform(-1, 1);
  const int n = 200003;
  DVector x(n), y(n);
  for (int i = 1; i <= n; ++i) {
    x[i] = std::ldexp(uniform(random), static_cast<int>(random() % 40));
    y[i] = uniform(random);
  }
  std::vector<double> results;
  for (int workers : {1, 2, 8}) {
    ServiceThreadVector pool(workers);
    long double expected = 0;
    for (int w = 1; w <= workers; ++w) {
      const IndexRange range = service_range(n, workers, w);
      expected += x.dot_range(y, range.first, range.last);
    }
    const double dot = x.dot(y, 0, &pool);
    EXPECT_EQ(dot, static_cast<double>(expected)) << workers;
    for (int again = 0; again < 50; ++again) ASSERT_EQ(x.dot(y, 0, &pool), dot) << workers;
    results.push_back(dot);
  }
  // The sum is ill-conditioned enough that another cut changes the last bits.
  EXPECT_NE(results[1], results[2]);
}

TEST(Kernels, RejectOperandsThatDoNotFit) {
  CapturedLog log;
  ServiceThreadVector pool(2);
  DVector three(3), five(5), target;
  EXPECT_EQ(raised_by([&] { target.zaxpy(three, five, &pool, 1); }).message,
            "Length Error 3:5 in DVector::twosum");
  EXPECT_EQ(raised_by([&] { target.threesum(three, three, five, 1, 1); }).message,
            "Length Error 3:5 in DVector::threesum");
  EXPECT_EQ(raised_by([&] { five.add(three); }).message, "Length Error 5:3 in DVector::add");
  EXPECT_EQ(three.add(five, &pool).len, 3);
  EXPECT_EQ(raised_by([&] { five.set_subvector(three, 4); }).message, "Subvector overrun");
  EXPECT_EQ(raised_by([] { DVector{4, -1}.sqrt(); }).message, "Negative Square Root");
}

TEST(Reductions, NormsArePowerMeansOfMagnitudes) {
  for (int type = 1; type <= 9; ++type) {
    const double expected =
        type == 9 ? 3 : std::pow((std::pow(3, type) + std::pow(2, type)) / 2, 1.0 / type);
    EXPECT_NEAR((DVector{-3, 2}.norm(type)), expected, 1e-14);
    EXPECT_NEAR((SVector{-3, 2}.norm(type)), expected, 1e-14);
    EXPECT_NEAR(double(DDVector{-3, 2}.norm(type)), expected, 1e-14);
  }
  EXPECT_EQ((DVector{1e16, 1, -1e16}.total()), 1);
  EXPECT_TRUE(std::isnan(DVector{1, NAN, 2}.max_abs()));
}

TEST(Reductions, SerialDotsKeepEveryTermAtAnyLength) {
  // 2^60 + 1 needs 61 bits: a double sum would lose the ones that follow the large term.
  const double large = std::ldexp(1.0, 60);
  for (int n = 2; n <= 11; ++n) {
    DVector x(n), ones(n);
    x.fill(1);
    ones.fill(1);
    x[1] = large;
    x[n] = -large;
    EXPECT_EQ(x.dot(ones), n - 2) << n;
    EXPECT_EQ(ones.dot_serial(x), n - 2) << n;
  }
}

TEST(NestedArithmetic, CombinationScalesItsFirstOperandAtEveryDepth) {
  const DVector2 y{{1, 2}}, z{{10, 20}};
  DVector3 result;
  result.twosum({y, z}, {z, y}, 2);
  EXPECT_EQ(result, (DVector3{DVector2{{12, 24}}, DVector2{{21, 42}}}));
  EXPECT_EQ(DVector2().twosum(y, z, 2, 3).subc(28).sqrt(), (DVector2{{2, 6}}));
}

TEST(Interpolation, SplineAndTrapezoidConvergeAtTheirOrders) {
  for (const auto& [nodes, spline_error, shortfall] :
       {std::tuple{11, 2.57e-5, 1.648e-2}, {21, 1.59e-6, 4.114e-3}}) {
    DVector x, y, y2, running;
    x.set_sequence(0, std::numbers::pi / (nodes - 1), std::numbers::pi);
    ASSERT_EQ(x.len, nodes);
    for (double t : x) y.push(std::sin(t));
    y.spline_coefficients(y2, x);
    double worst = 0;
    for (int i = 1, hint = 0; i < nodes; ++i) {
      const double t = (x[i] + x[i + 1]) / 2;
      worst = std::max(worst, std::abs(y.spline_interpolate(y2, x, &hint, t) - std::sin(t)));
      EXPECT_NEAR(y.spline_slope(y2, x, &hint, t), std::cos(t), spline_error);
    }
    EXPECT_NEAR(worst, spline_error, 0.005 * spline_error);
    EXPECT_NEAR(2 - y.trapezoid(x), shortfall, 0.001 * shortfall);
    running.cumulative_trapezoid(y, x);
    EXPECT_NEAR(running.back(), y.trapezoid(x), 1e-14);
  }
}

TEST(Interpolation, ReproducesPolynomialsAndHoldsTheEnds) {
  const DVector x{0, 1, 3, 3.5, 5}, y{0, 1, 9, 12.25, 25};
  DVector a, b;
  y.parabolic_coefficients(a, b, x);
  for (double t : {0.3, 2.0, 3.2, 4.9})
    EXPECT_NEAR(y.parabolic_interpolate(a, b, x, nullptr, t), t * t, 1e-13);
  EXPECT_EQ(y.interpolate(x, nullptr, 2), 5);
  EXPECT_EQ(y.interpolate(x, nullptr, -2), 0);
  EXPECT_EQ(DVector::interpolate_linear(y, x, nullptr, -2), -2);
  const DPoint3Vector line{{0, 0, 0}, {4, 8, 12}};
  EXPECT_EQ(line.interpolate({1, 5}, nullptr, 2), (DPoint3{1, 2, 3}));
}

TEST(Boxes, ClipSegments) {
  const LRect box{0, 0, 10, 10};
  const struct {
    LPoint p, q, a, b;
    unsigned result;
  } cases[] = {
      {{0, 0}, {10, 0}, {0, 0}, {10, 0}, 0},
      {{-5, 0}, {5, 3}, {0, 1}, {5, 3}, kClipMovedFirst},
      {{5, 5}, {7, 15}, {5, 5}, {6, 10}, kClipMovedSecond},
      {{-100000, -100000}, {100000, 100000}, {0, 0}, {10, 10}, kClipMovedFirst | kClipMovedSecond},
      {{-5, 8}, {5, 18}, {}, {}, kClipOutside}};
  for (auto [p, q, a, b, result] : cases) {
    EXPECT_EQ(box.clip_segment(p, q, p, q), result);
    EXPECT_TRUE(result == kClipOutside || (p == a && q == b));
  }
  EXPECT_EQ(DRect3().extend({1, -2, 3}).extend_xy({-4, 5}), (DRect3{-4, -2, 0, 1, 5, 3}));
}

TEST(DoubleDouble, KeepsWhatADoubleLoses) {
  volatile double one = 1;  // Keeps the compiler from doing the arithmetic itself.
  EXPECT_EQ(DoubleDouble(one) / 3.0, DoubleDouble(0.3333333333333333, 1.850371707708594e-17));
  EXPECT_EQ(DoubleDouble(one + 0x1p-30) * (one - 0x1p-30), DoubleDouble(1, -0x1p-60));
  EXPECT_EQ((DDVector{1e8, 1, -1e8}.selfdot()), DoubleDouble(2e16, 1));
  // Added in index order, 1e-40 is lost beside 1e40 + 1 before the large terms cancel; grouped as
  // (1e40 + 1) + (1e-40 - 1e40) it would be kept.
  EXPECT_EQ((DDVector{1e40, 1, 1e-40, -1e40}.dot(DDVector{1, 1, 1, 1})), DoubleDouble(1));
  EXPECT_NEAR(double(dd_sqrt(2) * dd_sqrt(2) - 2.0), 0, 1e-30);
  EXPECT_EQ(dd_sqrt(0), DoubleDouble());
  EXPECT_TRUE(std::isnan(dd_sqrt(-1).hi));
}

TEST(Random, IsUniformAndRepeatable) {
  RanTable first(7), second(7 + 259200);
  DVector draws(100000);
  for (double& x : draws) ASSERT_EQ(x = first.next(), second.next());
  double range[2];
  draws.extent(range);
  EXPECT_TRUE(range[0] >= 0 && range[1] < 1);
  EXPECT_NEAR(draws.mean_abs(), 0.5, 0.005);
  ranf_seed(7);
  DVector scaled(1);
  scaled.random_fill(2, 5);
  EXPECT_EQ(scaled[1], 3 * draws[1] + 2);
}

TEST(Printers, Layouts) {
  const LVector v{1, 2, 3};
  const std::pair<std::function<void(FILE*)>, const char*> cases[] = {
      {[&](FILE* f) { v.print(f, "T", 2, 2); }, "\n        T\n    1 |  1 2\n    3 |  3\n"},
      {[&](FILE* f) { v.print_range(f, 3, 3, "T", 2, 2); }, "\n        T\n    3 |  3"},
      {[&](FILE* f) { v.print_inline(f, "ab", 2, 2); }, "ab 1 2\n  |  3\n"},
      {[](FILE* f) { IVector{-1}.print_hex_inline(f, "", 2, 2); }, "ffffffff\n"},
      {[&](FILE* f) {
         LVector3{LVector2{{}, v}}.print_inline(f, "U", 2, 3);
       },
       "U(1)\nU[1](2)\nU[1][2] 1 2 3\n"},
      {[&](FILE* f) { LVector2{v}.print_hex_named(f, "U", {"n"}, 2, 3); }, "U(1)\nn 1 2 3\n"},
      {[](FILE* f) {
         DVector2{{1}, {}}.print_columns(f, "T", 3, 2);
       },
       "T(2)\nT[*][1]  1.0  0.0\n"},
      {[](FILE* f) { LLVector2(1).print(f, "T", 1, 1); }, "\n        T[1]\n    1 | \n"},
      {[](FILE* f) {
         LPointVector{{1, 2}}.print(f, "T", 2);
       },
       "\n        T\n    1 ( 1, 2)\n"},
      {[](FILE* f) {
         LRect{1, 2, 3, 4}.print(f, "T");
       },
       "T (1,2)(3,4)\n"},
      {[](FILE* f) { LMatrix(1, 3).print(f, "T", 1, 2); },
       "T\n        1 2\n       ====\n     1| 0 0\n        3\n       ==\n     1| 0\n"},
  };
  for (const auto& [print, expected] : cases) {
    CapturedFile file;
    print(file);
    EXPECT_EQ(file.text(), expected);
  }
}

}  // namespace
}  // namespace quorvex
