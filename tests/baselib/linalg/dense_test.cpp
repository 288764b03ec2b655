#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <functional>
#include <numbers>
#include <vector>

#include "baselib/linalg/band_matrix.h"
#include "baselib/linalg/column_matrix.h"
#include "baselib/linalg/runge_kutta.h"
#include "baselib/linalg/tensor.h"
#include "baselib/runtime/worker_pool.h"
#include "baselib/vectors/random.h"
#include "tests/support/captured_log.h"

#define lapack_complex_float std::complex<float>
#define lapack_complex_double std::complex<double>
#include <lapacke.h>

namespace quorvex {
namespace {

using namespace testing_support;
using Complex = std::complex<double>;

DMatrix random_matrix(int rows, int cols, int seed) {
  RanTable random(seed);
  DMatrix m(rows, cols);
  for (double& x : m) x = random.next() - 0.5;
  return m;
}

DMatrix identity_matrix(int n) {
  DMatrix m(n, n);
  m.set_diagonal(0, 1);
  return m;
}

DMatrix definite_matrix(int n, int seed) {
  return DMatrix().gram(random_matrix(n, n, seed)).add(identity_matrix(n));
}

DVector counting(int n) {
  DVector x;
  x.set_sequence(1, 1, n);
  return x;
}

template <class Container>
double difference(const Container& a, const Container& b) {
  if (a.end() - a.begin() != b.end() - b.begin()) return HUGE_VAL;
  DVector gaps;
  for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) gaps.push(*x - *y);
  return gaps.max_abs();
}

TEST(DenseMatrix, ProductsAndMixedShapes) {
  const DMatrix a{{1, 2, 3}, {4, 5, 6}}, at{{1, 4}, {2, 5}, {3, 6}}, square{{14, 32}, {32, 77}};
  EXPECT_EQ(difference(DMatrix().transpose_of(a), at), 0);
  for (const DMatrix& product : {DMatrix().mult(a, at), DMatrix().gram(at), DMatrix().mult_nt(a, a),
                                 DMatrix(2, 2).mult_into(a, at)})
    EXPECT_EQ(difference(product, square), 0);
  DVector y;
  a.mult_transposed_vector(y, {1, -1});
  at.mult_vector_sub(y, {0, 1});
  EXPECT_EQ(y, (DVector{-7, -8, -9}));
  DVector2 rows;
  at.mult_transposed_vectors(rows, {{1, 4}, {2, 5}, {3, 6}});
  EXPECT_EQ(rows, (DVector2{{14, 32}, {32, 77}}));
  EXPECT_EQ(difference(DMatrix(a).sub(at), {{0, -2, 3}, {2, 0, 6}, {-3, -6, 0}}), 0);
  EXPECT_EQ(difference(DMatrix(a).div_elements(at), {{1, 0.5, 0}, {2, 1, 0}, {0, 0, 0}}), 0);

  CapturedLog log;
  DMatrix m = square;
  EXPECT_EQ(raised_by([&] { m.mult(m, square); }).message, "MATRIX OVERWRITE");
  EXPECT_EQ(raised_by([&] { m.mult(a, a); }).message, "MATRIX DIMENSION ERROR");
  EXPECT_EQ(raised_by([&] { m.put_submatrix(square, 1, 2); }).message, "Submatrix overrun");
}

TEST(DenseMatrix, EverySolverRecoversTheSolution) {
  for (int n : {1, 2, 3, 4, 7}) {
    const DMatrix a = random_matrix(n, n, n), definite = definite_matrix(n, n);
    const DVector exact = counting(n);
    DVector b, x(n);
    LVector pivots;
    a.mult_vector(b, exact);
    if (n >= 2 && n <= 4) {
      EXPECT_TRUE(n == 2 ? a.solve2_vector(x, b) : n == 3 ? a.solve3_vector(x, b) : a.solve4(x, b));
      EXPECT_LT(difference(x, exact), 1e-12);
    }
    DMatrix work = a;
    ASSERT_TRUE(work.invert(current_matrix_workspace()));
    EXPECT_LT(difference(DMatrix().mult(work, a), identity_matrix(n)), 1e-12);
    work = a;
    const double parity = work.lu_factor(x, pivots);
    EXPECT_NEAR(work.diagonal_product(parity), a.determinant(), 1e-14);
    work = a;
    ASSERT_TRUE(work.solve(b, b, pivots));
    EXPECT_LT(difference(b, exact), 1e-12);

    definite.mult_vector(b, exact);
    ASSERT_TRUE(work.cholesky(definite));
    work.cholesky_forward(x, b);
    work.cholesky_back(x, x);
    EXPECT_LT(difference(x, exact), 1e-12);
    ASSERT_TRUE(work.inverse_root(definite, 1, current_matrix_workspace()));
    EXPECT_LT(difference(DMatrix().mult(DMatrix().mult(work, definite), work), identity_matrix(n)),
              1e-12);
  }
}

TEST(DenseMatrix, ReportsSingularAndIndefiniteMatrices) {
  const DMatrix singular{{1, 2}, {2, 4}};
  DVector x{7, 7}, b{1, 1};
  LVector pivots;
  EXPECT_FALSE(singular.solve2_vector(x, b));
  EXPECT_EQ(x, (DVector{7, 7}));
  EXPECT_FALSE(DMatrix(singular).invert(current_matrix_workspace()));
  EXPECT_FALSE(DMatrix(2, 2).solve(x, b, pivots));
  EXPECT_FALSE(DMatrix().cholesky(singular));
  EXPECT_FALSE(DMatrix().inverse_root({{1, 0}, {0, 0}}, 1, current_matrix_workspace()));
  EXPECT_FALSE(DMatrix().sym_gen_eigen(x, singular, {{1, 0}, {0, -1}}));
}

TEST(DenseEigen, AllMethodsFindTheSpectrumOfTheSecondDifference) {
  const int n = 20;
  DMatrix a(n, n), vectors, b = identity_matrix(n);
  DVector exact, jacobi, ql, alfr, alfi, beta, x, y;
  for (int i = 1; i <= n; ++i) {
    a(i, i) = 2;
    if (i > 1) a(i, i - 1) = a(i - 1, i) = -1;
    exact.push(2 - 2 * std::cos(i * std::numbers::pi / (n + 1)));
  }
  DMatrix(a).jacobi_eigen(jacobi, vectors, current_matrix_workspace());
  vectors.sort_eigen(jacobi);
  EXPECT_LT(difference(DMatrix().mult(a, vectors), DMatrix(vectors).scale_columns(exact)), 1e-12);
  ASSERT_TRUE(vectors.sym_gen_eigen(ql, a, b));
  EXPECT_NEAR((DMatrix{{4, 1}, {2, 3}}.power_iteration(x, y, 0, 1, 1e-12)), 5, 1e-10);
  int failure = -1;
  a.qz(b, alfr, alfi, beta, false, vectors, failure);
  EXPECT_EQ(failure, 0);
  alfr.div(beta).sort();
  for (const DVector* values : {&jacobi, &ql, &alfr}) EXPECT_LT(difference(*values, exact), 1e-12);
}

TEST(DenseEigen, GeneralisedSymmetricVectorsSatisfyTheirEquation) {
  for (double sign : {1, -1}) {
    const DMatrix a = random_matrix(9, 9, 1).symmetrize(), b = definite_matrix(9, 2).mulc(sign);
    DMatrix vectors;
    DVector values;
    ASSERT_TRUE(vectors.sym_gen_eigen(values, a, b));
    EXPECT_LT(
        difference(DMatrix().mult(a, vectors), DMatrix().mult(b, vectors).scale_columns(values)),
        1e-13);
    EXPECT_NEAR(DMatrix().gram(vectors).diagonal_product(), 1, 1e-13);
  }
}

/// Compares the values with LAPACK's on the Riemann sphere, and checks the vectors' residuals.
void check_qz(const DMatrix& a, const DMatrix& b, bool with_vectors) {
  const int n = a.rows;
  DMatrix z, work = b;
  DVector alfr, alfi, beta, real(n), imaginary(n), scale(n);
  int failure = -1;
  DMatrix(a).qz(work, alfr, alfi, beta, with_vectors, z, failure);
  ASSERT_EQ(failure, 0);
  ASSERT_EQ(LAPACKE_dggev(LAPACK_ROW_MAJOR, 'N', 'N', n, DMatrix(a).data, n, DMatrix(b).data, n,
                          real.begin(), imaginary.begin(), scale.begin(), nullptr, n, nullptr, n),
            0);
  for (int k = 1; k <= n; ++k) {
    const Complex expected(real[k], imaginary[k]);
    double nearest = HUGE_VAL;
    for (int j = 1; j <= n; ++j) {
      const Complex alpha(alfr[j], alfi[j]);
      nearest = std::min(nearest, abs(alpha * scale[k] - expected * beta[j]) /
                                      std::hypot(abs(alpha), beta[j]) /
                                      std::hypot(abs(expected), scale[k]));
    }
    EXPECT_LT(nearest, 1e-9);
  }
  for (int j = 1; with_vectors && j <= n; j += alfi[j] == 0 ? 1 : 2) {
    ASSERT_TRUE(alfi[j] >= 0 && beta[j] >= 0);
    const auto x = [&](int k) { return Complex(z(k, j), alfi[j] == 0 ? 0 : z(k, j + 1)); };
    double largest = 0;
    for (int i = 1; i <= n; ++i) {
      Complex residual = 0;
      for (int k = 1; k <= n; ++k)
        residual += (beta[j] * a(i, k) - Complex(alfr[j], alfi[j]) * b(i, k)) * x(k);
      EXPECT_LT(abs(residual), 1e-12);
      largest = std::max(largest, abs(x(i)));
    }
    EXPECT_NEAR(largest, 1, 1e-14);
  }
}

TEST(Qz, MatchesLapackOnRegularAndSingularPencils) {
  for (int seed = 1; seed <= 240; ++seed) {
    SCOPED_TRACE(seed);
    const int n = 1 + seed % 16;
    DMatrix b = random_matrix(n, n, 1000 + seed);
    if (seed % 3 == 0) b.isolate(1 + seed / 3 % n, 0);
    check_qz(random_matrix(n, n, seed), b, seed % 5 != 0);
  }
  // The shifts stall on a cyclic permutation until the ad hoc one breaks the symmetry.
  check_qz({{0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, identity_matrix(4), true);
}

TEST(Qz, GivesIndependentVectorsForARepeatedLargeValue) {
  DMatrix a{{1e8, 1e-8}, {0, 1e8}}, b = identity_matrix(2), z;
  DVector alfr, alfi, beta;
  int failure;
  a.qz(b, alfr, alfi, beta, true, z, failure);
  EXPECT_GT(std::abs(z.determinant()), 0.5);
}

TEST(Qz, FailsOnUndefinedInput) {
  DMatrix a = random_matrix(4, 4, 1), b = identity_matrix(4), z;
  DVector alfr, alfi, beta;
  int failure = 0;
  a(2, 2) = NAN;
  a.qz(b, alfr, alfi, beta, true, z, failure);
  EXPECT_NE(failure, 0);
}

TEST(BandMatrix, BothFactorisationsSolveForAnyWidths) {
  for (const auto& [n, lower, upper] :
       {std::tuple{12, 0, 0}, {12, 1, 3}, {12, 4, 1}, {12, 2, 2}, {2, 3, 3}}) {
    BandMatrix a(n, lower, upper);
    a.band = random_matrix(n, a.width(), n + lower);
    for (bool pivoting : {true, false}) {
      for (int i = 1; i <= n && !pivoting; ++i) a(i, i) += 4;
      DVector b, x;
      a.mult_vector(b, counting(n));
      BandMatrix factors = a;
      pivoting ? void(factors.pivot_factor()) : void(factors.factor());
      pivoting ? factors.pivot_solve(x, b) : factors.solve(x, b);
      EXPECT_LT(difference(x, counting(n)), 1e-9) << lower << ' ' << upper << ' ' << pivoting;
    }
  }
}

TEST(ColumnMatrix, SolvesWithTheSameBitsOnAnyPool) {
  const int n = 250;
  const DMatrix a = random_matrix(n, n, 5);
  ServiceThreadVector pool(4);
  DVector serial, threaded;
  LVector pivots;
  for (DVector* x : {&serial, &threaded}) {
    DColMatrix m;
    m.data.transpose_of(a);
    m.set_pool(x == &threaded ? &pool : nullptr);
    a.mult_vector(*x, counting(n));
    ASSERT_EQ(m.solve(*x, pivots), 0);
  }
  EXPECT_LT(difference(serial, counting(n)), 1e-8);
  EXPECT_EQ(serial, threaded);
  DColMatrix singular;
  singular.data = a;
  singular.data.fill_row(40, 0);
  EXPECT_EQ(singular.solve(threaded, pivots), 40);
  EXPECT_EQ(serial, threaded);
}

TEST(MatrixStores, TensorSlicesAndPooledMatricesKeepTheirValues) {
  DTensor tensor;
  tensor.create(3, 2, 2);
  tensor.set_identity();
  tensor.set(2, {{1, 2}, {3, 4}});
  matrixpool pool;
  tensor.get(*pool.lease(2, 2), 2);
  EXPECT_EQ(difference(*pool.lease(2, 2), {{1, 2}, {3, 4}}), 0);
  EXPECT_EQ(tensor(3, 2, 2) + tensor(1, 2, 1), 1);
}

struct ScalarEquation : RungeKutta {
  explicit ScalarEquation(std::function<double(double, double)> slope) : f(slope) {
    start({1}, {1});
  }
  void derivative(const DVector& at, DVector& slope, double x) override { slope[1] = f(x, at[1]); }
  double step_limit() override { return limit; }
  void after_step(DVector&, double) override { ++steps; }

  std::function<double(double, double)> f;
  double limit = 1;
  int steps = 0;
};

TEST(RungeKutta, MeetsItsToleranceInFewSteps) {
  for (auto f :
       {+[](double, double y) { return y; }, +[](double x, double y) { return 2 * x * y; }}) {
    ScalarEquation equation(f);
    equation.integrate(0, 1, 5, 1e-8);
    EXPECT_NEAR(equation.state[1], std::numbers::e, 1e-7);
    EXPECT_EQ(equation.position, 1);
    EXPECT_LT(equation.steps, 25);
  }
}

TEST(RungeKutta, StopsAtAStepLimitAndRaisesWhenItCannotAdvance) {
  ScalarEquation limited([](double, double) { return 1; });
  limited.limit = 0.3;
  limited.integrate(0, 1, 0.5, 1e-8);
  EXPECT_EQ(std::pair(limited.position, limited.end), std::pair(0.5, 0.3));

  CapturedLog log;
  ScalarEquation undefined([](double x, double) { return std::sqrt(0.5 - x); });
  EXPECT_EQ(raised_by([&] { undefined.integrate(0, 1, 1, 1e-8); }).message,
            "Runge-Kutta Step Underflow");
  EXPECT_NEAR(undefined.position, 0.5, 1e-9);
}

}  // namespace
}  // namespace quorvex
