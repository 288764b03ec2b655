#include "baselib/geometry/special_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "baselib/geometry/complex.h"
#include "baselib/runtime/errors.h"

namespace quorvex {
namespace {

TEST(Bessel, MatchesTheStandardLibrary) {
  for (double x = 0.1; x <= 50; x += 0.1) {
    SCOPED_TRACE(x);
    for (int n = 0; n <= 1; ++n) {
      EXPECT_NEAR(bessel_jn(n, x), std::cyl_bessel_j(n, x), 3e-8);
      EXPECT_NEAR(bessel_yn(n, x), std::cyl_neumann(n, x), 3e-8);
    }
    for (int n = 2; n <= 20; ++n) EXPECT_NEAR(bessel_jn(n, x), std::cyl_bessel_j(n, x), 3e-7);
    for (int n = 0; n <= 4; ++n) {
      EXPECT_NEAR(bessel_in(n, x) / std::cyl_bessel_i(n, x), 1, 1e-6);
      EXPECT_NEAR(bessel_kn(n, x) / std::cyl_bessel_k(n, x), 1, 1e-6);
    }
  }
  EXPECT_NEAR(bessel_in(2, 100) / std::cyl_bessel_i(2, 100), 1, 1e-6);
  EXPECT_NEAR(bessel_yn(5, 3), std::cyl_neumann(5, 3), 1e-6);
}

TEST(Bessel, ReflectsNegativeOrdersAndArguments) {
  EXPECT_EQ(bessel_jn(-1, 2), -bessel_jn(1, 2));
  EXPECT_EQ(bessel_yn(-3, 2), -bessel_yn(3, 2));
  EXPECT_EQ(bessel_in(-3, 2), bessel_in(3, 2));
  EXPECT_EQ(bessel_kn(-3, 2), bessel_kn(3, 2));
  EXPECT_EQ(bessel_jn(3, -2), -bessel_jn(3, 2));
  EXPECT_EQ(bessel_in(1, -9), -bessel_in(1, 9));
}

TEST(SpecialFunctions, MatchTheStandardLibrary) {
  for (double x = -11; x <= 11; x += 0.05) {
    EXPECT_NEAR(erfc_approx(x), std::erfc(x), 1.5e-7);
    EXPECT_NEAR(half_erfc(x), std::erfc(x) / 2, 1e-7);
  }
  for (double x = 0.5; x <= 50; x += 0.25) {
    EXPECT_NEAR(log_gamma(x), std::lgamma(x), 2e-10);
    EXPECT_NEAR(Ei(x) / std::expint(x), 1, 1e-7);
    EXPECT_NEAR(Expint(1, x) / -std::expint(-x), 1, 1e-7);
    EXPECT_NEAR(2 * Expint(3, x), std::exp(-x) - x * Expint(2, x), 1e-8);
    EXPECT_NEAR(Gammaq1(0.5, x), std::sqrt(std::numbers::pi) * std::erfc(std::sqrt(x)), 1e-8);
    EXPECT_NEAR(Gammap(3, x) + Gammaq(3, x), 1, 1e-12);
  }
  EXPECT_NEAR(Expint(1, 1), 0.2193839344, 1e-8);
  EXPECT_THROW(Expint(1, 0), RTException);
  EXPECT_THROW(Gammaq1(0, 1), RTException);
}

TEST(SpecialFunctions, CubeRootEndsOnAnyArgument) {
  EXPECT_NEAR(cube_root(27, std::sqrt(27)), 3, 1e-9);
  EXPECT_EQ(cube_root(0, 0), 0);
  EXPECT_EQ(cube_root(INFINITY, INFINITY), INFINITY);
  EXPECT_TRUE(std::isnan(cube_root(NAN, NAN)));
}

TEST(Complex, InversesUndoEachOther) {
  const Complex log = complex_log(-3, 4), root = complex_sqrt(-3, -4);
  EXPECT_NEAR(complex_exp(log.re, log.im).im, 4, 1e-14);
  Complex z = root;
  EXPECT_NEAR(complex_mul(z, root.re, root.im).im, -4, 1e-14);
  EXPECT_NEAR(complex_div(z, root.re, root.im).im, root.im, 1e-14);
  EXPECT_EQ(complex_sqrt(-4, -0.0).im, 2);
}

}  // namespace
}  // namespace quorvex
