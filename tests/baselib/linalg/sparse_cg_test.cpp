#include "baselib/linalg/sparse_cg.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <optional>

#include "baselib/linalg/triangular_factors.h"
#include "baselib/runtime/wide_vectors.h"
#include "baselib/runtime/worker_pool.h"
#include "baselib/vectors/random.h"
#include "tests/support/captured_log.h"
#include "tests/support/model_matrices.h"

namespace quorvex {
namespace {

using namespace testing_support;
using enum SparseCGMethod;
using Precon = SparseCGPrecon;
using Result = SparseCGResult;

constexpr SparseCGMethod kAllMethods[] = {orthomin, bicgstab, lanczos, lanczos2, vandenberg,
                                          pcg,      lsqr,     minres,  minresqlp};

class SparseSolver : public testing::Test {
 protected:
  SparseSolver() {
    ranf_seed(1);
    solver.set_limits({.tolerance = 1e-10, .max_iterations = 4000});
  }

  void configure(const SparseMatrix& a, SparseCGMethod method, Precon precon, double value = 0) {
    solver.set_matrix(a);
    solver.set_method(method);
    solver.set_preconditioner(precon, value);
  }
  void expect_solves(const SparseMatrix& a, const DVector& exact) {
    EXPECT_TRUE(solver.cg(x, product(a, exact))) << solver.label;
    EXPECT_LT(relative_error(x, exact), 1e-6) << solver.label << " " << solver.iterations;
  }

  CapturedLog captured;
  SparseCG solver;
  DVector x;
};

TEST_F(SparseSolver, EveryMethodSolvesTheLaplacian) {
  const SparseMatrix a = grid_laplacian(32);
  for (SparseCGMethod method : kAllMethods) {
    configure(a, method, Precon::dinv);
    expect_solves(a, smooth_field(32));
    EXPECT_EQ(solver.method, method);
  }
}

TEST_F(SparseSolver, EveryPreconditionerServesOrIsRefused) {
  // For each method, the preconditioners by code that it accepts.
  const char* const accepted[] = {"0123459", "012346", "0123456A",  "0123456A", "012345",
                                  "0123456", "01234",  "01234569A", "01234569A"};
  solver.set_blocks({.block_size = 4, .block_width = 4});
  for (SparseCGMethod method : kAllMethods) {
    const bool general = method >= bicgstab && method <= vandenberg;
    SparseMatrix a = grid_laplacian(12, general ? 0.3 : 0);
    DVector scale;
    for (int i = 1; i <= a.rows; ++i) scale.push(1 + i % 5 * 0.2);
    a.row_scale(scale);
    a.column_scale(scale);
    for (int code = 0; code <= 10; ++code) {
      const auto precon = static_cast<Precon>(code);
      // Where the matrix counts as unsymmetric, SAinv gives way to the block inverses.
      const bool replaced = precon == Precon::sainv && !needs_symmetry(method);
      configure(a, method, precon, precon == Precon::blu ? 24 : 1e-3);
      if (replaced || strchr(accepted[static_cast<int>(method)], "0123456789A"[code])) {
        expect_solves(a, smooth_field(12));
        EXPECT_EQ(solver.precon, replaced ? Precon::binv : precon);
      } else {
        EXPECT_EQ(raised_by([&] { solver.cg(x, scale); }).message, "Illegal Preconditioner");
      }
    }
  }
}

TEST_F(SparseSolver, IncompleteCholeskyMoreThanHalvesTheIterations) {
  const SparseMatrix a = grid_laplacian(100);
  ServiceThreadVector threads(3);
  solver.set_thread_pool(&threads);
  configure(a, automatic, Precon::automatic);
  expect_solves(a, smooth_field(100));
  EXPECT_EQ(solver.label, "Orthomin/ILU");
  EXPECT_LT(solver.iterations, 120);
  configure(a, automatic, Precon::dinv);
  expect_solves(a, smooth_field(100));
  EXPECT_NEAR(solver.iterations, 260, 20);
}

TEST_F(SparseSolver, FallsBackToWhatTheMatrixAllows) {
  const SparseMatrix windy = grid_laplacian(32, 0.1), indefinite = tridiagonal(30, -1, 1.1, -1);
  const SparseMatrix no_pivot = sparse_of({{0, 1}, {2, 1}});
  const struct {
    const SparseMatrix& a;
    SparseCGMethod method;
    Precon precon;
    const char* label;
  } cases[] = {{windy, automatic, Precon::automatic, "Lanczos/DInv"},
               {windy, bicgstab, Precon::dinv, "Bicgstab/DInv"},
               {windy, minres, Precon::ilu, "Lanczos/ILU"},
               {indefinite, automatic, Precon::automatic, "Orthomin/DInv"},
               {no_pivot, vandenberg, Precon::ilu, "Vandenberg/DInv"},
               {no_pivot, lanczos, Precon::nsainv, "Lanczos/DInv"}};
  for (const auto& c : cases) {
    DVector exact = smooth_field(32);
    exact.resize(c.a.rows);
    configure(c.a, c.method, c.precon);
    expect_solves(c.a, exact);
    EXPECT_EQ(solver.label, c.label);
  }
}

TEST_F(SparseSolver, LeftToChooseSolvesAPairingWhoseOwnTermsVanish) {
  // Two unknowns a node, as a stream function and its vorticity: the first row of a pair holds
  // only the Laplacian of the second unknown, the second the Laplacian of the first plus a mass.
  // The matrix is symmetric and indefinite, with zeros on its diagonal.
  constexpr int m = 24;
  const SparseMatrix k = grid_laplacian(m);
  SparseMatrix a(2 * k.rows, 2 * k.rows);
  for (int i = 1; i <= k.rows; ++i) {
    const LDVector& row = k.row(i);
    for (int e = 1; e <= row.len; ++e) {
      a.set(2 * i - 1, 2 * row.keys[e], row.values[e]);
      a.set(2 * i, 2 * row.keys[e] - 1, row.values[e]);
    }
    a.set(2 * i, 2 * i, 1.0 / ((m + 1) * (m + 1)));
  }
  DVector exact;
  for (double v : smooth_field(m)) {
    exact.push(v);
    exact.push(1 - v);
  }
  solver.set_blocks({.block_size = 2, .block_width = 2});
  configure(a, automatic, Precon::automatic);
  expect_solves(a, exact);
  EXPECT_EQ(solver.label, "Lanczos/BInv");
  EXPECT_LT(solver.iterations, 400);
  // A method asked for by name is kept.
  configure(a, orthomin, Precon::automatic);
  solver.cg(x, product(a, exact));
  EXPECT_EQ(solver.method, orthomin);
}

TEST_F(SparseSolver, EveryMethodStopsAtAnExactSolution) {
  const SparseMatrix a = tridiagonal(5, 0, 2, 0);
  for (SparseCGMethod method : kAllMethods) {
    configure(a, method, Precon::automatic);
    expect_solves(a, {1, 1, 1, 1, 0});
    EXPECT_TRUE(solver.cg(x, DVector(5))) << solver.label;
    EXPECT_EQ(x.max_abs(), 0);
  }
}

TEST_F(SparseSolver, TheSizeOfTheRightHandSideDoesNotMatter) {
  const SparseMatrix a = grid_laplacian(8);
  for (SparseCGMethod method : kAllMethods) {
    configure(a, method, Precon::automatic);
    for (double size : {1e-200, 1e200})
      expect_solves(a, DVector().assign_scaled(smooth_field(8), size));
  }
}

TEST_F(SparseSolver, NoMethodClaimsToHaveSolvedTheUnsolvable) {
  SparseMatrix singular = tridiagonal(20, -1, 2, -1);
  singular.set(1, 1, 1);
  singular.set(20, 20, 1);
  DVector b(20), not_a_number(20);
  b[1] = 1;
  not_a_number[7] = NAN;
  solver.set_limits({});
  for (SparseCGMethod method : kAllMethods) {
    for (Precon precon : {Precon::automatic, Precon::none}) {
      configure(singular, method, precon);
      EXPECT_FALSE(solver.cg(x, b)) << solver.label;
      EXPECT_FALSE(solver.cg(x, not_a_number)) << solver.label;
      EXPECT_EQ(solver.result, Result::breakdown);
    }
  }
  EXPECT_FALSE(solver.cg(x, DVector(3)));
  EXPECT_EQ(solver.result, Result::bad_length);

  const SparseMatrix large = grid_laplacian(32);
  configure(large, orthomin, Precon::dinv);
  solver.set_limits({.max_iterations = 15});
  solver.print_final = true;
  EXPECT_FALSE(solver.cg(x, smooth_field(32)));
  EXPECT_EQ(solver.result, Result::iteration_limit);
  EXPECT_TRUE(captured.out.contains("Orthomin/DInv FINAL ITERATION 15 of 15 RNORM="));
}

TEST_F(SparseSolver, MeetsAConstraintThatIsTheOnlyLoad) {
  // The constraint's row is longer than a 16-bit position can count.
  SparseMatrix a = grid_laplacian(265);
  const int n = a.rows + 1;
  a.resize(n, n);
  for (int i = 1; i < n; ++i) {
    a.set(i, n, 1);
    a.set(n, i, 1);
  }
  a.set(n, n, 0);
  DVector b(n);
  b[n] = 3;
  configure(a, automatic, Precon::automatic);
  solver.set_blocks({.constraint_row = n - 1});
  solver.set_limits({.tolerance = 1e-8, .window = n - 1});
  EXPECT_TRUE(solver.cg(x, b));
  EXPECT_EQ(solver.label, "Orthomin/ILU");
  EXPECT_LT(relative_error(product(a, x), b), 1e-6);
}

TEST_F(SparseSolver, MeasuresTheSolutionOverItsWindowOnEveryWorker) {
  // Long enough for the updates to be shared among workers; the window ends before, inside and at
  // the end of their ranges.
  const SparseMatrix a = grid_laplacian(180);
  const int n = a.rows;
  const DVector b = product(a, smooth_field(180));
  for (int workers : {1, 3, 4})
    for (int window : {n / 5, n / 3 + 7, n - 1}) {
      SCOPED_TRACE(testing::Message() << workers << " workers, window " << window);
      ServiceThreadVector pool(workers);
      solver.set_thread_pool(&pool);
      configure(a, orthomin, Precon::none);
      solver.set_limits({.tolerance = 1e-10, .max_iterations = 4000, .window = window});
      EXPECT_TRUE(solver.cg(x, b));
      EXPECT_LT(relative_error(product(a, x), b), 1e-5);
      double fourths = 0;
      for (int i = 1; i <= window; ++i) fourths += (x[i] * x[i]) * (x[i] * x[i]);
      EXPECT_NEAR(solver.x_norm, std::sqrt(std::sqrt(fourths / window)), 1e-13 * solver.x_norm);
      solver.set_thread_pool(nullptr);
    }
}

TEST_F(SparseSolver, APointLoadGivesTheSameBitsWhateverTheGeneratorHolds) {
  // A right side of one nonzero is too sparse to serve as its own shadow; the stand-in must not
  // come from the generator that the clock or the script's seed sets.
  const SparseMatrix a = grid_laplacian(16, 0.1);
  DVector b(a.rows);
  b[40] = 1;
  for (SparseCGMethod method : {lanczos, lanczos2, bicgstab}) {
    configure(a, method, Precon::dinv);
    DVector first;
    for (int seed : {1, 2}) {
      ranf_seed(seed);
      ASSERT_TRUE(solver.cg(x, b)) << solver.label;
      if (seed == 1) first = x;
    }
    for (int i = 1; i <= x.len; ++i) ASSERT_EQ(x[i], first[i]) << solver.label << " at " << i;
  }
}

TEST_F(SparseSolver, SeesValuesChangedUnderAKeptPreconditioner) {
  SparseMatrix a = grid_laplacian(8);
  solver.set_matrix(a);
  expect_solves(a, smooth_field(8));
  a.add(5, 5, 3);
  expect_solves(a, smooth_field(8));

  SparseMatrix columns = a;
  EXPECT_TRUE(solver.cgm(columns, 2));
  EXPECT_NEAR(columns.get(2, 2), 1, 1e-8);
  EXPECT_NEAR(columns.get(3, 2), 0, 1e-8);
}

TEST_F(SparseSolver, TakesTheMatrixAsItWasOnlyOnceForTheSolveThatIsToldSo) {
  SparseMatrix a = grid_laplacian(8), b = a;
  b.add(5, 5, 3);
  const DVector exact = smooth_field(8);
  solver.set_matrix(a);
  expect_solves(a, exact);
  solver.matrix_unchanged();
  const DVector again = x;
  expect_solves(a, exact);
  EXPECT_TRUE(x == again);
  // Told, but attached to another matrix since: that one is read.
  solver.matrix_unchanged();
  solver.set_matrix(b);
  expect_solves(b, exact);
  // The promise held for one solve alone.
  solver.matrix_unchanged();
  expect_solves(b, exact);
  a = b;
  a.add(7, 7, 2);
  solver.set_matrix(b);
  expect_solves(b, exact);
  b = a;
  expect_solves(b, exact);
}

TEST_F(SparseSolver, ARefreshOnTheWayGivesTheBitsOfAFreshSolve) {
  // The second matrix scaled into the attached one, each row handed to the solver as it is
  // written: with the same pattern, with an entry more just left of the diagonal, with a diagonal
  // entry missing, at another size, on a pool, and by a pass that hands over no row at all.
  constexpr int m = 50;  // enough rows for the pool to share them out
  const SparseMatrix base = grid_laplacian(m);
  SparseMatrix more = base, no_diagonal(base.rows, base.cols);
  more.set(m + 1, m, -0.25);
  more.set(m, m + 1, -0.25);
  for (int i = 1; i <= base.rows; ++i) {
    const LDVector& row = base.row(i);
    for (int k = 1; k <= row.len; ++k)
      if (i != 7 || row.keys[k] != 7) no_diagonal.set(i, row.keys[k], row.values[k]);
  }
  no_diagonal.set(7, 8, 4);  // where the diagonal would be read from, were it not checked
  no_diagonal.set(8, 7, 4);
  const SparseMatrix smaller = grid_laplacian(m - 1);
  DVector s;
  for (int i = 1; i <= base.rows; ++i) s.push(1 + i % 7 * 0.13);
  struct Case {
    const SparseMatrix* second;
    int workers;
    bool hands_rows;
  };
  const Case cases[] = {{&base, 0, true},    {&more, 0, true}, {&no_diagonal, 0, true},
                        {&smaller, 0, true}, {&base, 3, true}, {&more, 3, true},
                        {&base, 0, false}};
  for (const Case& c : cases) {
    std::optional<ServiceThreadVector> pool;
    if (c.workers > 0) pool.emplace(c.workers);
    ServiceThreadVector* threads = pool ? &*pool : nullptr;
    DVector b = smooth_field(m);
    b.resize(c.second->rows);
    SparseMatrix attached = base, scaled;
    SparseCG refreshed, fresh;
    for (SparseCG* each : {&refreshed, &fresh}) {
      each->set_limits({.tolerance = 1e-10, .max_iterations = 4000});
      each->set_method(pcg);
      each->set_preconditioner(Precon::ilu);
      each->set_thread_pool(threads);
    }
    refreshed.set_matrix(attached);
    ASSERT_TRUE(refreshed.cg(x, product(attached, smooth_field(m))));
    refreshed.refresh_matrix(attached, {}, [&](RowVisitor& rows) {
      attached.copy_scaled(*c.second, s, s, threads, c.hands_rows ? &rows : nullptr);
    });
    const bool solved = refreshed.cg(x, b);
    scaled.copy_scaled(*c.second, s, s);
    fresh.set_matrix(scaled);
    DVector y;
    EXPECT_EQ(fresh.cg(y, b), solved);
    EXPECT_EQ(refreshed.label, fresh.label);
    EXPECT_EQ(refreshed.iterations, fresh.iterations);
    EXPECT_TRUE(x == y) << c.second->rows << " rows, " << c.workers << " workers";
    // Refreshed again, then attached anew with other values: the copies of the refresh are not
    // to be taken.
    refreshed.refresh_matrix(attached, {}, [&](RowVisitor& rows) {
      attached.copy_scaled(*c.second, s, s, threads, &rows);
    });
    attached.row(1).values[1] *= 2;
    scaled.row(1).values[1] *= 2;
    refreshed.set_matrix(attached);
    fresh.set_matrix(scaled);
    refreshed.cg(x, b);
    fresh.cg(y, b);
    EXPECT_TRUE(x == y) << c.second->rows << " rows, " << c.workers << " workers, changed";
  }
}

TEST_F(SparseSolver, ARefreshServesTheNextBuildAlone) {
  // Met by a build of another kind, then the values change in place: a factorisation after that
  // reads them, not the copies of the refresh.
  const SparseMatrix base = grid_laplacian(12);
  DVector s;
  for (int i = 1; i <= base.rows; ++i) s.push(1 + i % 5 * 0.21);
  SparseMatrix attached = base;
  solver.set_method(pcg);
  solver.set_preconditioner(Precon::ilu);
  solver.set_matrix(attached);
  const DVector b = smooth_field(12);
  ASSERT_TRUE(solver.cg(x, b));
  solver.set_preconditioner(Precon::dinv);
  solver.refresh_matrix(
      attached, {}, [&](RowVisitor& rows) { attached.copy_scaled(base, s, s, nullptr, &rows); });
  ASSERT_TRUE(solver.cg(x, b));
  attached.row(1).values[1] *= 2;
  solver.set_preconditioner(Precon::ilu);
  ASSERT_TRUE(solver.cg(x, b));

  SparseCG fresh;
  fresh.set_limits({.tolerance = 1e-10, .max_iterations = 4000});
  fresh.set_method(pcg);
  fresh.set_preconditioner(Precon::ilu);
  fresh.set_matrix(attached);
  DVector y;
  ASSERT_TRUE(fresh.cg(y, b));
  EXPECT_EQ(solver.iterations, fresh.iterations);
  EXPECT_TRUE(x == y);
}

TEST_F(SparseSolver, ObeysTheHooksOfItsMatrix) {
  struct Watched : SparseMatrix {
    int progress_start(const char*, int) const override { return ++open; }
    void progress_end(int) const override { --open; }
    void poll() const override {
      if (stop) throw_stop_now();
    }
    bool abort_requested() const override { return true; }
    mutable int open = 0;
    bool stop = false;
  } a;
  a.copy_rows(grid_laplacian(32));
  solver.set_matrix(a);
  EXPECT_FALSE(solver.cg(x, smooth_field(32)));
  EXPECT_EQ(solver.result, Result::aborted);
  EXPECT_EQ(solver.iterations, 10);
  a.stop = true;
  EXPECT_EQ(raised_by([&] { solver.cg(x, smooth_field(32)); }).category, stop_now);
  EXPECT_EQ(a.open, 0);

  // The same for solves in lockstep: each lane ends at its own report.
  a.stop = false;
  solver.set_method(orthomin);
  solver.set_preconditioner(Precon::ilu, 0);
  std::vector<DVector> xs(3), bs(3, smooth_field(32));
  bs[1].mulc(-3);
  ASSERT_TRUE(solver.solves_together());
  for (const SparseCGOutcome& outcome : solver.cg_each(xs, bs)) {
    EXPECT_EQ(outcome.result, Result::aborted);
    EXPECT_EQ(outcome.iterations, 10);
  }
  const std::vector<DVector> aborted = xs;
  a.stop = true;
  EXPECT_EQ(raised_by([&] { solver.cg_each(xs, bs); }).category, stop_now);
  EXPECT_EQ(a.open, 0);
  // Solves that an error ended leave nothing on the lanes that the next set could take for its own.
  a.stop = false;
  std::vector<DVector> again(xs.size());
  for (const SparseCGOutcome& outcome : solver.cg_each(again, bs))
    EXPECT_EQ(outcome.iterations, 10);
  for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_TRUE(again[i] == aborted[i]) << i;
}

TEST_F(SparseSolver, APreconditionerThatDropsNothingIsTheInverse) {
  const SparseMatrix general = tridiagonal(36, -1.5, 3, -0.5),
                     symmetric = tridiagonal(36, -1, 3, -1);
  const SparseMatrix diagonal = tridiagonal(36, 0, 4, 0), upper = tridiagonal(36, 0, 3, 0.01);
  const struct {
    const SparseMatrix& a;
    Precon precon;
    double value;
  } cases[] = {{general, Precon::ilu, 0},     {general, Precon::blu, 2},
               {general, Precon::binv, 0},    {symmetric, Precon::binv, 0},
               {symmetric, Precon::sainv, 0}, {symmetric, Precon::blu, 3},
               {diagonal, Precon::dinv, 0},   {diagonal, Precon::ata, 0},
               {upper, Precon::sgs, 0},       {upper, Precon::nsainv, 0}};
  const DVector exact = smooth_field(6);
  solver.set_blocks({.block_size = 36, .block_width = 36});
  for (const auto& c : cases) {
    configure(c.a, automatic, c.precon, c.value);
    solver.ApplyPrecon(x, product(c.a, exact));
    EXPECT_EQ(solver.precon, c.precon);
    EXPECT_LT(relative_error(x, exact), 1e-12) << precon_name(c.precon);
  }
}

TEST_F(SparseSolver, SolvesSideBySideToTheBitsOfSolvingEachAlone) {
  // A diagonal whose products are not exact in double, so that the extended sums show.
  SparseMatrix a = grid_laplacian(24);
  for (int i = 1; i <= a.rows; ++i) a.scale_entry(i, i, 1.1);
  // More than one kernel's lanes; a zero, a tiny and a smooth right-hand side among them.
  std::vector<DVector> rhs(LaneBlock::kMaxLanes + 3, DVector(24 * 24));
  for (DVector& b : rhs) b.random_fill(-1, 1);
  rhs[2].fill(0);
  rhs[5].mulc(1e-200);
  rhs[7] = product(a, smooth_field(24));
  const struct {
    SparseCGMethod method;
    Precon precon;
    int workers;
    bool together;
    int window = 0;  ///< of the norms, short of the whole
  } cases[] = {{orthomin, Precon::ilu, 1, true},
               {orthomin, Precon::none, 1, true},
               {orthomin, Precon::ilu, 1, true, 24 * 24 / 2},
               {orthomin, Precon::ilu, 3, true},
               {orthomin, Precon::dinv, 1, false},
               {pcg, Precon::ilu, 1, false}};
  for (const auto& c : cases) {
    ServiceThreadVector pool(c.workers);
    solver.set_thread_pool(&pool);
    configure(a, c.method, c.precon);
    SparseCGLimits limits = solver.limits();
    limits.window = c.window;
    solver.set_limits(limits);
    std::vector<DVector> alone(rhs.size()), side(rhs.size()), single(1);
    std::vector<SparseCGOutcome> expected;
    for (std::size_t i = 0; i < rhs.size(); ++i) {
      expected.push_back(solver.cg_each(single, {&rhs[i], 1}).front());
      alone[i] = single.front();
      // Where the solves go in lockstep their products are summed otherwise than in `cg`.
      DVector lone;
      solver.cg(lone, rhs[i]);
      EXPECT_TRUE(lone == alone[i] || (c.together && relative_error(lone, alone[i]) <= 1e-9))
          << solver.label << " right-hand side " << i;
    }
    EXPECT_EQ(solver.solves_together(), c.together) << solver.label;
    // All of them, and few enough to keep their vectors on lanes between iterations.
    for (const std::size_t count : {rhs.size(), std::size_t{9}}) {
      const std::vector<SparseCGOutcome> outcomes =
          solver.cg_each(std::span(side).first(count), std::span(rhs).first(count));
      ASSERT_EQ(outcomes.size(), count);
      for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(solver.label + " right-hand side " + std::to_string(i) + " of " +
                     std::to_string(count));
        EXPECT_TRUE(side[i] == alone[i]);
        EXPECT_EQ(outcomes[i].result, expected[i].result);
        EXPECT_EQ(outcomes[i].iterations, expected[i].iterations);
        EXPECT_EQ(outcomes[i].r_norm, expected[i].r_norm);
        EXPECT_EQ(outcomes[i].x_norm, expected[i].x_norm);
      }
      EXPECT_EQ(solver.iterations, expected[count - 1].iterations);
    }
    // The lanes stop at different iterations.
    EXPECT_EQ(expected[2].iterations, 0);
    EXPECT_NE(expected[7].iterations, expected[0].iterations);
    solver.set_thread_pool(nullptr);
  }
}

TEST_F(SparseSolver, LanesWhoseResidualVanishesStopAtOnce) {
  // On 2 I the first step leaves a residual of exactly zero in the window and beyond it, which
  // only a look at each lane's whole residual can see.
  SparseMatrix a(40, 40);
  for (int i = 1; i <= a.rows; ++i) a.set(i, i, 2);
  configure(a, orthomin, Precon::none);
  SparseCGLimits limits = solver.limits();
  limits.window = 10;
  solver.set_limits(limits);
  std::vector<DVector> xs(3), bs(3, DVector(40));
  for (DVector& b : bs) b.random_fill(-1, 1);
  ASSERT_TRUE(solver.solves_together());
  const std::vector<SparseCGOutcome> outcomes = solver.cg_each(xs, bs);
  for (std::size_t i = 0; i < bs.size(); ++i) {
    EXPECT_EQ(outcomes[i].result, Result::converged);
    EXPECT_EQ(outcomes[i].iterations, 1);
    DVector half = bs[i];
    half.mulc(0.5);
    EXPECT_TRUE(xs[i] == half) << "right-hand side " << i;
  }
}

TEST_F(SparseSolver, SolvesNoneSideBySideWhenOneRightHandSideDoesNotFit) {
  const SparseMatrix a = grid_laplacian(8);
  configure(a, orthomin, Precon::ilu);
  std::vector<DVector> xs(3), bs(3, smooth_field(8));
  bs[1].resize(63);
  for (const SparseCGOutcome& outcome : solver.cg_each(xs, bs))
    EXPECT_EQ(outcome.result, Result::bad_length);
  EXPECT_EQ(solver.result, Result::bad_length);
}

TEST(TriangularFactors, TransposedSolveIsTheAdjointOfTheSolve) {
  const SparseMatrix a = grid_laplacian(9, 0.4);
  DVector u(a.rows), v(a.rows), mu, mtv;
  u.random_fill(-1, 1);
  v.random_fill(-1, 1);
  for (auto factorise : {&TriangularFactors::ilu, &TriangularFactors::sgs}) {
    TriangularFactors factors;
    ASSERT_TRUE((factors.*factorise)(a));
    factors.solve(mu, u);
    factors.solve_transposed(mtv, v);
    EXPECT_NEAR(mu.dot(v), u.dot(mtv), 1e-13);
  }
}

TEST(TriangularFactors, ShowTheirProgressAndStopWhenAsked) {
  struct Watched : SparseMatrix {
    int progress_start(const char* title, int) const override {
      titles.push_back(title);
      return ++open;
    }
    void progress_end(int) const override { --open; }
    void poll() const override {
      if (stop) throw_stop_now();
    }
    mutable std::vector<std::string> titles;
    mutable int open = 0;
    bool stop = false;
  } a;
  a.copy_rows(grid_laplacian(32));
  const std::function<bool(TriangularFactors&)> factorisations[] = {
      [&](TriangularFactors& f) { return f.cholesky(a, 0); },
      [&](TriangularFactors& f) { return f.ilu(a); }};
  for (const auto& factorise : factorisations) {
    a.titles.clear();
    a.stop = false;
    TriangularFactors factors;
    ASSERT_TRUE(factorise(factors));
    EXPECT_EQ(a.titles, std::vector<std::string>{"Factoring"});
    a.stop = true;
    EXPECT_EQ(raised_by([&] { factorise(factors); }).category, stop_now);
    EXPECT_EQ(a.open, 0);
  }
}

TEST(TriangularFactors, GiveEveryLaneCountTheBitsOfTheLoneSolve) {
  // A wind and a diagonal whose products are not exact in double, so that any change in the
  // order of a lane's operations shows.
  SparseMatrix a = grid_laplacian(7, 0.3);
  for (int i = 1; i <= a.rows; ++i) a.scale_entry(i, i, 1.1);
  // Rows whose entry nearest the diagonal is one, two or seven away, on either side: the lone
  // solve takes the unknown found just before from a register, and only for a neighbour.
  for (int end = 7; end < a.rows; end += 7) {
    for (const auto& [i, j] : {std::pair{end - 1, end + 1}, std::pair{end, end + 2}}) {
      a.set(i, j, -0.2);
      a.set(j, i, -0.2);
    }
  }
  ranf_seed(3);
  std::vector<DVector> lanes(LaneBlock::kMaxLanes, DVector(a.rows));
  for (DVector& v : lanes) v.random_fill(-1, 1);
  // Every third lane so small that its sums are subnormal, which no lane may flush to zero.
  for (std::size_t l = 2; l < lanes.size(); l += 3) lanes[l].mulc(1e-308);
  const struct {
    const char* name;
    bool (TriangularFactors::*factorise)(const SparseMatrix&);
  } kinds[] = {{"ilu", &TriangularFactors::ilu}, {"sgs", &TriangularFactors::sgs}};
  for (const auto& kind : kinds) {
    TriangularFactors factors;
    ASSERT_TRUE((factors.*kind.factorise)(a));
    std::vector<DVector> forward(lanes.size()), back(lanes.size());
    for (std::size_t l = 0; l < lanes.size(); ++l) {
      factors.forward_solve(forward[l], lanes[l]);
      factors.back_solve(back[l], lanes[l]);
    }
    std::vector<const DVector*> from;
    for (const DVector& v : lanes) from.push_back(&v);
    for (int count = 1; count <= LaneBlock::kMaxLanes; ++count) {
      SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(count) + " lanes");
      LaneBlock b, y;
      b.gather({from.data(), static_cast<std::size_t>(count)});
      std::vector<DVector> got(count);
      std::vector<DVector*> to;
      for (DVector& v : got) to.push_back(&v);
      factors.forward_solve(y, b);
      y.scatter(to);
      for (int l = 0; l < count; ++l) EXPECT_TRUE(got[l] == forward[l]) << "forward, lane " << l;
      // Scattering as it goes.
      std::vector<DVector> copied(count);
      std::vector<DVector*> into;
      for (DVector& v : copied) into.push_back(&v);
      LaneBlock z;
      factors.forward_solve(z, b, into);
      EXPECT_TRUE(z.values == y.values);
      for (int l = 0; l < count; ++l)
        EXPECT_TRUE(copied[l] == forward[l]) << "scattered, lane " << l;
      // Gathering as it goes, and in place as well.
      factors.back_solve(y, {from.data(), static_cast<std::size_t>(count)});
      y.scatter(to);
      for (int l = 0; l < count; ++l) EXPECT_TRUE(got[l] == back[l]) << "gathered, lane " << l;
      factors.back_solve(b, b);
      b.scatter(to);
      for (int l = 0; l < count; ++l) EXPECT_TRUE(got[l] == back[l]) << "back, lane " << l;
    }
    // More lanes than a kernel takes are refused, not left unsolved.
    const CapturedLog captured;
    LaneBlock wide, out;
    wide.shape(a.rows, LaneBlock::kMaxLanes + 1);
    EXPECT_EQ(raised_by([&] { factors.forward_solve(out, wide); }).category, stop_exec);
    EXPECT_EQ(raised_by([&] { factors.back_solve(out, wide); }).category, stop_exec);
    std::vector<const DVector*> too_many(LaneBlock::kMaxLanes + 1, &lanes.front());
    EXPECT_EQ(raised_by([&] { factors.back_solve(out, too_many); }).category, stop_exec);
    const DVector short_vector(a.rows - 1);
    DVector out_vector;
    const DVector* const short_list[] = {&lanes.front(), &short_vector};
    EXPECT_EQ(raised_by([&] { factors.back_solve(out, short_list); }).category, stop_exec);
    LaneBlock two;
    const DVector* const pair[] = {&lanes[0], &lanes[1]};
    two.gather(pair);
    DVector* const one_image[] = {&out_vector};
    EXPECT_EQ(raised_by([&] { factors.forward_solve(out, two, one_image); }).category, stop_exec);
  }
  // Nor does a block take more lanes than its kernels, or give them to fewer vectors.
  const CapturedLog captured;
  std::vector<const DVector*> too_many(LaneBlock::kMaxLanes + 1, &lanes.front());
  LaneBlock block;
  EXPECT_EQ(raised_by([&] { block.gather(too_many); }).category, stop_exec);
  block.gather({too_many.data(), 2});
  DVector one;
  DVector* const short_list[] = {&one};
  EXPECT_EQ(raised_by([&] { block.scatter(short_list); }).category, stop_exec);
}

TEST(TriangularFactors, CholeskyAgainOnAKeptPatternIsAFreshFactor) {
  // The same pattern with other values, stored zeros that the factor may drop, one entry more
  // and one fewer, as many entries in other columns, and another size: each second factor
  // equals a first one to the bit. A refill reads each row only up to its diagonal, so an entry
  // that appears between a row's last kept one and the diagonal must still be seen, also where
  // no row holds its left neighbour.
  const SparseMatrix base = grid_laplacian(10);
  SparseMatrix scaled = base, zeros = base, more = base, other = base, last = base;
  SparseMatrix strided(base.rows, base.cols);
  for (int i = 1; i <= base.rows; ++i) {
    strided.set(i, i - 10, -1);
    strided.set(i, i, 4);
    if (i + 10 <= base.rows) strided.set(i, i + 10, -1);
  }
  SparseMatrix joined = strided;
  joined.set(11, 10, -0.25);
  joined.set(10, 11, -0.25);
  DVector s;
  for (int i = 1; i <= base.rows; ++i) s.push(1 + i % 7 * 0.13);
  scaled.scale(s, s);
  zeros.set(12, 2, 0);
  zeros.set(2, 12, 0);
  more.set(30, 8, -0.25);
  more.set(8, 30, -0.25);
  other.set(30, 9, -0.25);
  other.set(9, 30, -0.25);
  last.set(11, 10, -0.25);  // after the row's last entry left of the diagonal
  last.set(10, 11, -0.25);
  const SparseMatrix smaller = grid_laplacian(9);
  const std::pair<const SparseMatrix*, const SparseMatrix*> sequences[] = {
      {&base, &scaled}, {&base, &zeros}, {&zeros, &base},    {&base, &more},
      {&more, &base},   {&more, &other}, {&base, &smaller},  {&smaller, &base},
      {&last, &base},   {&base, &last},  {&strided, &joined}};
  for (const auto& [first, second] : sequences) {
    TriangularFactors again, fresh;
    ASSERT_TRUE(again.cholesky(*first, 0));
    ASSERT_TRUE(again.cholesky(*second, 0));
    ASSERT_TRUE(fresh.cholesky(*second, 0));
    DVector b(second->rows), y_again, y_fresh, x_again, x_fresh;
    b.random_fill(-1, 1);
    again.forward_solve(y_again, b);
    fresh.forward_solve(y_fresh, b);
    again.back_solve(x_again, b);
    fresh.back_solve(x_fresh, b);
    EXPECT_EQ(y_again, y_fresh) << first->rows << " then " << second->rows;
    EXPECT_EQ(x_again, x_fresh) << first->rows << " then " << second->rows;
  }
}

TEST(PackedMatrix, RefillsOnlyTheSameNonzeros) {
  const SparseMatrix base = grid_laplacian(6);
  SparseMatrix scaled = base, zero = base, moved = base, swapped = base;
  DVector s(base.rows);
  s.fill(3);
  scaled.scale(s, s);
  zero.set(8, 7, 0);
  moved.set(8, 20, 1);
  // As many nonzeros in the row as before, one of them in another column.
  swapped.set(8, 7, 0);
  swapped.set(8, 20, 1);
  PackedMatrix packed, fresh;
  const DVector x = smooth_field(6);
  DVector y_packed, y_fresh;
  const std::pair<const SparseMatrix*, bool> cases[] = {
      {&scaled, true}, {&zero, false}, {&moved, false}, {&swapped, false}, {&base, true}};
  for (const auto& [next, same] : cases) {
    packed.pack(base);
    EXPECT_EQ(packed.refill(*next), same);
    if (!same) packed.pack(*next);
    fresh.pack(*next);
    EXPECT_EQ(packed.columns, fresh.columns);
    packed.mv(y_packed, x);
    fresh.mv(y_fresh, x);
    EXPECT_EQ(y_packed, y_fresh);
  }
}

TEST(PackedMatrix, EachRowGetsTheBitsOfItsProductAloneWhateverRowIsBesideIt) {
  // Row lengths from 0 to 7 in a scrambled order, so that every pair of lengths, even and odd,
  // longer and shorter, and empty, stands side by side at both parities of the row number. The
  // terms span many magnitudes, so that a sum taken in another order rounds otherwise. Enough
  // entries for the pool too, which splits the rows into ranges of its own.
  constexpr int kRows = 10000;
  SparseMatrix a(kRows, kRows);
  for (int i = 1; i <= kRows; ++i) {
    const int length = static_cast<int>(static_cast<std::uint32_t>(i) * 2654435761u >> 7) % 8;
    for (int k = 0; k < length; ++k)
      a.set(i, (i * 37 + k * 101) % kRows + 1,
            std::ldexp(1 + 0.37 * k, (i * 7 + k * 29) % 90 - 45));
  }
  PackedMatrix packed;
  packed.pack(a);
  ASSERT_GE(packed.values.len, 30000);
  DVector x(kRows);
  x.random_fill(-1, 1);
  DVector expected(kRows);
  for (int i = 1; i <= kRows; ++i) {
    SparseMatrix row(1, kRows);
    const LDVector& entries = a.row(i);
    for (int k = 1; k <= entries.len; ++k) row.set(1, entries.keys[k], entries.values[k]);
    PackedMatrix alone;
    alone.pack(row);
    DVector y;
    alone.mv(y, x);
    expected[i] = y[1];
  }
  const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  ServiceThreadVector pool(3);
  for (ServiceThreadVector* threads : {static_cast<ServiceThreadVector*>(nullptr), &pool}) {
    DVector y;
    packed.mv(y, x, threads);
    for (int i = 1; i <= kRows; ++i)
      ASSERT_EQ(bits(y[i]), bits(expected[i])) << "row " << i << (threads ? " on the pool" : "");
  }
}

TEST(PackedMatrix, LanesSumTheirProductsBeyondExtendedPrecisionWhateverLanesAreBeside) {
  // Row 1 sums 1, 1, 2^-70, -1 and -1, whose 2^-70 no 64-bit significand holds beside the ones;
  // row 2 has products that round in double. x holds those terms, and a random tail.
  const double tiny = 0x1p-70;
  SparseMatrix a = sparse_of({{1, 1, 1, 1, 1, 0}, {0.1, 0.3, 0.7, 1.1, 1.3, 1.7}});
  PackedMatrix packed;
  packed.pack(a);
  DVector lone(6);
  lone.random_fill(-1, 1);
  std::vector<DVector> xs(LaneBlock::kMaxLanes, lone);
  for (std::size_t l = 0; l < xs.size(); ++l) {
    xs[l][1] = xs[l][2] = 1.0 + static_cast<double>(l);
    xs[l][3] = tiny;
    xs[l][4] = xs[l][5] = -1.0 - static_cast<double>(l);
  }
  std::vector<const DVector*> from;
  for (const DVector& x : xs) from.push_back(&x);
  std::vector<DVector> first(xs.size());
  for (int count = 1; count <= LaneBlock::kMaxLanes; ++count) {
    // The lanes start at each place, so that every lane meets every neighbour count.
    for (int offset = 0; offset + count <= LaneBlock::kMaxLanes; offset += count) {
      LaneBlock x, y;
      x.gather({from.data() + offset, static_cast<std::size_t>(count)});
      packed.mv(y, x);
      for (int l = 0; l < count; ++l) {
        const int lane = offset + l;
        SCOPED_TRACE(std::to_string(count) + " lanes, lane " + std::to_string(lane));
        EXPECT_EQ(y.row(1)[l], tiny);
        if (first[lane].empty()) first[lane] = DVector{y.row(1)[l], y.row(2)[l]};
        EXPECT_EQ(y.row(2)[l], first[lane][2]);
        DVector single;
        a.mv(single, xs[lane]);
        EXPECT_NEAR(y.row(2)[l], single[2], 1e-15 * std::abs(single[2]));
      }
    }
  }
  // The lone product sums in the extended format, which drops the small term.
  DVector y;
  packed.mv(y, xs[0]);
  EXPECT_EQ(y[1], 0);
}

TEST(PackedMatrix, EveryLaneCountGivesTheBitsOfThePlainKernel) {
  // Each count has a kernel of its own for each instruction set, and one or two lanes share
  // vectors between neighbouring rows of as many entries: every lane must come out as the plain
  // kernel gives it alone. The grid's rows have three to five entries, so that some neighbours
  // match and some do not, and their count leaves a row over; rows 13 to 16, which would share
  // vectors, and row 20, which would not, are empty. No two rows hold the same values.
  SparseMatrix a = grid_laplacian(15);
  for (int i : {13, 14, 15, 16, 20})
    for (int j = std::max(i - 15, 1); j <= std::min(i + 15, a.cols); ++j) a.set(i, j, 0);
  PackedMatrix packed;
  packed.pack(a);
  ASSERT_EQ(packed.starts[13], packed.starts[17]);
  for (int k = 1; k <= packed.values.len; ++k) packed.values[k] *= 1 + 1e-3 * k;
  std::vector<DVector> xs(LaneBlock::kMaxLanes, DVector(packed.rows));
  for (DVector& x : xs) x.random_fill(-1, 1);
  const auto product = [&](int first, int count, int level) {
    FusedVectorLimit limit(level);
    std::vector<const DVector*> lanes;
    for (int l = first; l < first + count; ++l) lanes.push_back(&xs[l]);
    LaneBlock x, y;
    x.gather(lanes);
    packed.mv(y, x);
    return y;
  };
  const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  std::vector<LaneBlock> alone;
  for (int l = 0; l < LaneBlock::kMaxLanes; ++l) alone.push_back(product(l, 1, 0));
  for (int level : {fused_vector_level(), 0}) {
    for (int count = 1; count <= LaneBlock::kMaxLanes; ++count) {
      const LaneBlock y = product(0, count, level);
      for (int i = 1; i <= packed.rows; ++i)
        for (int l = 0; l < count; ++l)
          EXPECT_EQ(bits(y.row(i)[l]), bits(alone[l].row(i)[0]))
              << "level " << level << ", " << count << " lanes, row " << i << ", lane " << l;
    }
  }
}

TEST(PackedMatrix, LanesBeyondTheRangeOfADoubleGiveWhatTheLoneProductGives) {
  // Each x takes row 1 beyond the range of a double on its way to a finite sum, or meets an
  // infinite or NaN term; row 3 holds an infinite entry. The last x is ordinary beside them.
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  const SparseMatrix a = sparse_of({{1e200, 1e200, 1}, {1, 1, 1}, {inf, 1, 1}});
  PackedMatrix packed;
  packed.pack(a);
  struct Case {
    DVector x;
    DVector expected;
  };
  const std::vector<Case> cases = {
      {{2e108, -1.5e108, 0}, {5e307, 5e107, inf}},     // products beyond 1e308
      {{1e108, 1e108, -1e308}, {1e308, -1e308, inf}},  // a partial sum beyond 1e308
      {{inf, 0.5, 1}, {inf, inf, inf}},
      {{-inf, 0.5, 1}, {-inf, -inf, -inf}},
      {{nan, 1, 1}, {nan, nan, nan}},
      {{0.1, 0.3, 0.7}, {}},
  };
  const auto near = [](double u, double v) {
    return u == v || (std::isnan(u) && std::isnan(v)) || std::abs(u - v) <= 1e-12 * std::abs(v);
  };
  std::vector<const DVector*> from;
  for (int l = 0; l < LaneBlock::kMaxLanes; ++l) from.push_back(&cases[l % cases.size()].x);
  for (int count = 1; count <= LaneBlock::kMaxLanes; ++count) {
    LaneBlock x, y;
    x.gather({from.data(), static_cast<std::size_t>(count)});
    packed.mv(y, x);
    for (int l = 0; l < count; ++l) {
      const Case& c = cases[l % cases.size()];
      DVector lone;
      packed.mv(lone, c.x);
      for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(std::to_string(count) + " lanes, lane " + std::to_string(l) + ", row " +
                     std::to_string(i));
        if (!c.expected.empty()) {
          EXPECT_TRUE(near(lone[i], c.expected[i])) << lone[i];
          EXPECT_TRUE(std::bit_cast<std::uint64_t>(y.row(i)[l]) ==
                          std::bit_cast<std::uint64_t>(lone[i]) ||
                      (std::isnan(lone[i]) && std::isnan(y.row(i)[l])))
              << y.row(i)[l];
        } else {
          EXPECT_EQ(std::isfinite(y.row(i)[l]), i < 3) << y.row(i)[l];
        }
      }
    }
  }
}

TEST_F(SparseSolver, SolvesInLockstepToTheSameBitsOnEveryInstructionSet) {
  // The lane product and substitutions run compiled for 512-bit or 256-bit vectors with fused
  // multiply-adds, or plain: a multiply-add fused where the source has none would change bits.
  SparseMatrix a = grid_laplacian(16);
  for (int i = 1; i <= a.rows; ++i) a.scale_entry(i, i, 1.1);
  std::vector<DVector> rhs(5, DVector(16 * 16));
  for (DVector& b : rhs) b.random_fill(-1, 1);
  configure(a, orthomin, Precon::ilu);
  ASSERT_TRUE(solver.solves_together());
  std::vector<DVector> widest(rhs.size());
  solver.cg_each(widest, rhs);
  for (int level = fused_vector_level() - 1; level >= 0; --level) {
    FusedVectorLimit limit(level);
    ASSERT_EQ(fused_vector_level(), level);
    std::vector<DVector> x(rhs.size());
    solver.cg_each(x, rhs);
    for (std::size_t i = 0; i < rhs.size(); ++i)
      EXPECT_TRUE(x[i] == widest[i]) << "level " << level << ", right-hand side " << i;
  }
}

TEST_F(SparseSolver, SolvesInLockstepKeepNothingOfTheLastSet) {
  // The lanes' blocks outlive a set of solves: a set of other lanes on a matrix of another size
  // must come out as on a solver that never solved before.
  const SparseMatrix wide = grid_laplacian(16), narrow = grid_laplacian(9);
  std::vector<DVector> wide_rhs(7, DVector(16 * 16)), narrow_rhs(3, DVector(9 * 9));
  for (DVector& b : wide_rhs) b.random_fill(-1, 1);
  for (DVector& b : narrow_rhs) b.random_fill(-1, 1);
  for (Precon precon : {Precon::ilu, Precon::none}) {
    SparseCG fresh;
    fresh.set_limits(solver.limits());
    fresh.set_matrix(narrow);
    fresh.set_method(orthomin);
    fresh.set_preconditioner(precon, 0);
    std::vector<DVector> expected(narrow_rhs.size()), x(wide_rhs.size()), again(narrow_rhs.size());
    fresh.cg_each(expected, narrow_rhs);
    configure(wide, orthomin, precon);
    solver.cg_each(x, wide_rhs);
    configure(narrow, orthomin, precon);
    ASSERT_TRUE(solver.solves_together());
    solver.cg_each(again, narrow_rhs);
    for (std::size_t i = 0; i < narrow_rhs.size(); ++i) {
      EXPECT_TRUE(again[i] == expected[i]) << solver.label << ", right-hand side " << i;
      EXPECT_LT(relative_error(product(narrow, again[i]), narrow_rhs[i]), 1e-8) << solver.label;
    }
  }
}

TEST(TriangularFactors, DroppedFillStillFeedsItsColumn) {
  // Eliminating column 3 gives -1 at (2, 3), which is not stored but makes the last pivot 3.
  TriangularFactors factors;
  ASSERT_TRUE(factors.ilu(sparse_of({{1, 0, 1}, {1, 1, 0}, {0, 1, 2}})));
  DVector y;
  factors.back_solve(y, {0, 0, 3});
  EXPECT_EQ(y, (DVector{-1, 0, 1}));
}

TEST(BlockInverses, HandleConstraintsSingularBlocksAndShortMaps) {
  const SparseMatrix a = sparse_of({{2, 0, 1, 0, 0, 0},
                                    {0, 4, 2, 0, 0, 0},
                                    {1, 2, 0, 0, 0, 0},
                                    {0, 0, 0, 1, 1, 0},
                                    {0, 0, 0, 1, 1, 0},
                                    {0, 0, 0, 0, 0, 8}});
  SparseMatrix f;
  a.diag_bip(f, NVector{2, 0, 1, 2}, false, 3);
  DVector diagonal;
  f.get_diagonal(diagonal);
  EXPECT_EQ(diagonal, (DVector{0.5, 0.25, 1 / 1.5, 1, 1, 0.125}));

  // With one sweep each way, block Gauss-Seidel solves a block triangle.
  const SparseMatrix triangle = sparse_of({{2, 0, 1, 1}, {0, 2, 0, 1}, {0, 0, 2, 0}, {0, 0, 0, 2}});
  DMatrix2 inverses(2);
  inverses[1] = inverses[2] = DMatrix{{0.5, 0}, {0, 0.5}};
  triangle.bsgs_solve(diagonal, inverses, product(triangle, {1, 2, 3, 4}));
  EXPECT_EQ(diagonal, (DVector{1, 2, 3, 4}));
}

}  // namespace
}  // namespace quorvex
