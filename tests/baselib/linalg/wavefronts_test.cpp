#include "baselib/linalg/wavefronts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "baselib/linalg/triangular_factors.h"
#include "baselib/runtime/errors.h"
#include "tests/support/model_matrices.h"

namespace quorvex {
namespace {

using testing_support::blocked_matrix;
using testing_support::chained_matrix;
using testing_support::tridiagonal;

/// The rows of each front of the blocked matrices.
constexpr int kFront = 8000;

bool same_bits(const DVector& x, const DVector& y) {
  return x.len == y.len && std::memcmp(x.data + 1, y.data + 1, sizeof(double) * x.len) == 0;
}

TEST(Wavefronts, SharedSubstitutionsGiveTheBitsOfTheSerialOnes) {
  // Fronts wide enough to share, and a chain of rows whose entries lie mostly far from the
  // diagonal, which the workers share by lag.
  const SparseMatrix blocked = blocked_matrix(3, kFront),
                     unsymmetric = blocked_matrix(3, kFront, 0.3);
  const SparseMatrix chained = chained_matrix(24000, 6000);
  for (const auto& [symmetric, general] :
       {std::pair{&blocked, &unsymmetric}, std::pair{&chained, &chained}}) {
    const struct {
      const char* name;
      std::function<bool(TriangularFactors&)> factorise;
    } cases[] = {{"cholesky", [&](TriangularFactors& f) { return f.cholesky(*symmetric, 0); }},
                 {"ilu", [&](TriangularFactors& f) { return f.ilu(*general); }},
                 {"sgs", [&](TriangularFactors& f) { return f.sgs(*general); }}};
    DVector b(symmetric->rows);
    b.random_fill(-1, 1);

    for (const auto& c : cases) {
      TriangularFactors factors;
      ASSERT_TRUE(c.factorise(factors)) << c.name;
      DVector forward, back, both;
      factors.forward_solve(forward, b);
      factors.back_solve(back, b);
      factors.solve(both, b);
      for (int workers : {1, 2, 7, 8}) {
        SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(b.len) + " rows on " +
                     std::to_string(workers) + " workers");
        ServiceThreadVector pool(workers);
        factors.plan_threads(workers);
        DVector y;
        factors.forward_solve(y, b, &pool);
        EXPECT_TRUE(same_bits(y, forward));
        factors.back_solve(y, b, &pool);
        EXPECT_TRUE(same_bits(y, back));
        y = b;
        factors.solve(y, y, &pool);
        EXPECT_TRUE(same_bits(y, both));
      }
    }
  }

  // The factors share their pattern with the matrix, whose fronts are wide enough to share.
  PackedMatrix lower;
  lower.pack(unsymmetric, [](int i, int j, double) { return j < i; });
  Wavefronts fronts;
  fronts.plan(lower, false, 8);
  ServiceThreadVector pool(8);
  EXPECT_TRUE(fronts.worth_threads(&pool));
}

TEST(Wavefronts, RunEveryRowOnceAfterTheRowsItNeedsOrNotAtAll) {
  PackedMatrix lower, upper;
  const SparseMatrix a = blocked_matrix(3, kFront);
  lower.pack(a, [](int i, int j, double) { return j < i; });
  upper.pack(a, [](int i, int j, double) { return j > i; });
  // Seven workers split each front of 8000 rows unevenly.
  for (int workers : {7, 8}) {
    ServiceThreadVector pool(workers);
    for (const auto& [triangle, upward] : {std::pair{&lower, false}, std::pair{&upper, true}}) {
      SCOPED_TRACE(std::string(upward ? "upper" : "lower") + " on " + std::to_string(workers));
      Wavefronts fronts;
      fronts.plan(*triangle, upward, workers);
      ASSERT_TRUE(fronts.worth_threads(&pool));
      std::vector<std::atomic<int>> done(triangle->rows + 1);
      std::atomic<int> early = 0;
      fronts.run(pool, "test", [&](int i) {
        for (int k = triangle->starts[i]; k < triangle->starts[i + 1]; ++k)
          early += done[triangle->columns[k]] == 0;
        ++done[i];
      });
      EXPECT_EQ(early, 0);
      for (int i = 1; i <= triangle->rows; ++i) ASSERT_EQ(done[i], 1) << i;
      ServiceThreadVector other_size(4);
      EXPECT_FALSE(fronts.worth_threads(&other_size));
      EXPECT_FALSE(fronts.worth_threads(nullptr));
    }
  }

  // Each row of a tridiagonal matrix's triangle needs the one before it: a single chain.
  PackedMatrix chain;
  chain.pack(tridiagonal(20000, -1, 2, -1), [](int i, int j, double) { return j < i; });
  Wavefronts fronts;
  fronts.plan(chain, false, 8);
  ServiceThreadVector pool(8);
  EXPECT_FALSE(fronts.worth_threads(&pool));
}

TEST(Wavefronts, ARowThatFailsEndsTheCallWithItsError) {
  PackedMatrix lower;
  lower.pack(blocked_matrix(3, kFront), [](int i, int j, double) { return j < i; });
  ServiceThreadVector pool(8);
  Wavefronts fronts;
  fronts.plan(lower, false, 8);
  ASSERT_TRUE(fronts.worth_threads(&pool));

  // Workers that waited for ever on the failed one would hold the call up for good.
  std::atomic<bool> returned = false;
  std::thread watchdog([&] {
    for (int tenths = 0; tenths < 600 && !returned; ++tenths)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (returned) return;
    std::fputs("A failed row left the other workers waiting\n", stderr);
    std::_Exit(1);
  });
  // Row 12000 lies amid the second front, on a worker other than the first.
  const auto fail_at = [](int i) {
    if (i == 12000) throw RTException("row failed", stop_exec);
  };
  EXPECT_THROW(fronts.run(pool, "test", fail_at), RTException);
  std::vector<std::atomic<int>> done(lower.rows + 1);
  fronts.run(pool, "test", [&](int i) { ++done[i]; });
  returned = true;
  watchdog.join();
  for (int i = 1; i <= lower.rows; ++i) ASSERT_EQ(done[i], 1) << i;
}

}  // namespace
}  // namespace quorvex
