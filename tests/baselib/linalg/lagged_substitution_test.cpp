#include "baselib/linalg/lagged_substitution.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "tests/support/model_matrices.h"

namespace quorvex {
namespace {

using testing_support::chained_matrix;
using testing_support::tridiagonal;

/// Rows in blocks of 5000 that couple only to the block before: five fronts, each of a block.
SparseMatrix blocked_matrix() {
  constexpr int kBlock = 5000, kBlocks = 5;
  std::mt19937 random(17);
  std::uniform_real_distribution<double> value(-1, 1);
  std::uniform_int_distribution<int> offset(0, kBlock - 1);
  SparseMatrix a(kBlocks * kBlock, kBlocks * kBlock);
  for (int i = kBlock + 1; i <= a.rows; ++i) {
    for (int link = 0; link < 4; ++link) {
      const int j = (i - 1) / kBlock * kBlock - kBlock + 1 + offset(random);
      const double v = value(random);
      a.set(i, j, v);
      a.set(j, i, v);
    }
  }
  for (int i = 1; i <= a.rows; ++i) a.set(i, i, 1.1 * a.row(i).sum_abs() + 0.1);
  return a;
}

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
  } cases[] = {{"many fronts", chained_matrix(24000, 6000)}, {"few fronts", blocked_matrix()}};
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

TEST(LaggedSubstitution, IsNotPlannedWhereNothingLiesFarFromTheDiagonal) {
  ServiceThreadVector pool(8);
  for (const SparseMatrix& a : {tridiagonal(40000, -1, 2, -1), chained_matrix(4000, 1000)}) {
    PackedMatrix lower;
    lower.pack(a, [](int i, int j, double) { return j < i; });
    LaggedSubstitution lagged;
    lagged.plan(lower, false, 8);
    EXPECT_FALSE(lagged.worth_threads(&pool)) << a.rows;
    EXPECT_EQ(lagged.share(), 1);
  }
}

}  // namespace
}  // namespace quorvex
