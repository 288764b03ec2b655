#include "baselib/linalg/lagged_substitution.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/model_matrices.h"

namespace quorvex {
namespace {

using testing_support::blocked_matrix;
using testing_support::chained_matrix;
using testing_support::tridiagonal;

bool same_bits(const DVector& x, const DVector& y) {
  return x.len == y.len && std::memcmp(x.data + 1, y.data + 1, sizeof(double) * x.len) == 0;
}

/// The plain substitution, row after row, each sum from the entry farthest from the diagonal.
DVector substitute(const PackedMatrix& t, bool upward, const DVector& scale, const DVector& b) {
  DVector y(t.rows);
  for (int step = 1; step <= t.rows; ++step) {
    const int i = upward ? t.rows + 1 - step : step;
    double sum = b[i] * scale[i];
    if (upward)
      for (int k = t.starts[i + 1] - 1; k >= t.starts[i]; --k) sum -= t.values[k] * y[t.columns[k]];
    else
      for (int k = t.starts[i]; k < t.starts[i + 1]; ++k) sum -= t.values[k] * y[t.columns[k]];
    y[i] = sum;
  }
  return y;
}

TEST(LaggedSubstitution, GivesTheBitsOfThePlainSubstitution) {
  const struct {
    const char* name;
    SparseMatrix a;
  } cases[] = {{"many fronts", chained_matrix(24000, 6000)},
               {"few fronts", blocked_matrix(5, 5000)}};
  for (const auto& c : cases) {
    PackedMatrix lower, upper;
    lower.pack(c.a, [](int i, int j, double) { return j < i; });
    upper.pack(c.a, [](int i, int j, double) { return j > i; });
    DVector b(c.a.rows), scale(c.a.rows);
    b.random_fill(-1, 1);
    scale.random_fill(0.5, 2);
    for (const auto& [triangle, upward] : {std::pair{&lower, false}, std::pair{&upper, true}}) {
      const DVector plain = substitute(*triangle, upward, scale, b);
      // Seven workers leave the rows in uneven shares.
      for (int workers : {4, 7, 8}) {
        SCOPED_TRACE(std::string(c.name) + (upward ? ", upper" : ", lower") + " on " +
                     std::to_string(workers) + " workers");
        ServiceThreadVector pool(workers);
        LaggedSubstitution lagged;
        lagged.plan(*triangle, upward, workers);
        ASSERT_TRUE(lagged.worth_threads(&pool));
        EXPECT_LT(lagged.share(), 1);
        // Several calls, as an iteration makes, each with the plan's marks of the one before.
        for (int round = 0; round < 3; ++round) {
          DVector y(c.a.rows);
          lagged.solve(pool, "test", *triangle, scale.data, b.data, y.data);
          EXPECT_TRUE(same_bits(y, plain));
        }
        DVector in_place = b;
        lagged.solve(pool, "test", *triangle, scale.data, in_place.data, in_place.data);
        EXPECT_TRUE(same_bits(in_place, plain));
        ServiceThreadVector other_size(workers + 1);
        EXPECT_FALSE(lagged.worth_threads(&other_size));
        EXPECT_FALSE(lagged.worth_threads(nullptr));
      }
    }
  }
}

TEST(LaggedSubstitution, IsNotPlannedWhereSharingCannotPay) {
  const struct {
    const char* name;
    SparseMatrix a;
    int workers;
  } cases[] = {{"nothing far from the diagonal", tridiagonal(40000, -1, 2, -1), 8},
               {"too few rows", chained_matrix(4000, 1000), 8},
               {"one worker", chained_matrix(24000, 6000), 1}};
  for (const auto& c : cases) {
    PackedMatrix lower;
    lower.pack(c.a, [](int i, int j, double) { return j < i; });
    LaggedSubstitution lagged;
    lagged.plan(lower, false, c.workers);
    ServiceThreadVector pool(c.workers);
    EXPECT_FALSE(lagged.worth_threads(&pool)) << c.name;
    EXPECT_EQ(lagged.share(), 1) << c.name;
  }
}

}  // namespace
}  // namespace quorvex
