#pragma once

#include "baselib/vectors/cube_root.h"

// The scalar special functions behind the script's mathematical functions. All are pure; those
// that can fail raise an internal error.

namespace quorvex {

/// erfc(x) to 1.5e-7 (Abramowitz and Stegun 7.1.26).
double erfc_approx(double x);
/// erfc(x) / 2: a smooth unit step falling from 1 to 0.
double half_erfc(double x);

/// ln Gamma(x) for x > 0 (Lanczos).
double log_gamma(double x);
double gamma_function(double x);
/// P(a, x) by its series and Q(a, x) by its continued fraction, given ln Gamma(a).
double gammap_series(double a, double x, double log_gamma_a);
double gammaq_fraction(double a, double x, double log_gamma_a);
/// The regularised lower and upper incomplete gamma functions; a > 0, x >= 0.
double Gammap(double a, double x);
double Gammaq(double a, double x);
/// The upper incomplete gamma function, not regularised.
double Gammaq1(double a, double x);

/// The exponential integrals E_n(x) and Ei(x).
double Expint(int n, double x);
double Ei(double x);

// Bessel functions of integer order. The forms with an order give 0 at the poles of Y and K.
double bessel_j0(double x);
double bessel_j1(double x);
double bessel_jn(int n, double x);
double bessel_y0(double x);
double bessel_y1(double x);
double bessel_yn(int n, double x);
double bessel_i0(double x);
double bessel_i1(double x);
double bessel_in(int n, double x);
double bessel_k0(double x);
double bessel_k1(double x);
double bessel_kn(int n, double x);

/// The angle of the vector from (x1, y1) to (x2, y2), in [0, 2 pi).
double direction_angle(double x1, double y1, double x2, double y2);

}  // namespace quorvex
