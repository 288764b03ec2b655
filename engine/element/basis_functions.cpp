// Every basis is written once, over any number type. Dual numbers turn those formulas into
// straight-line code for the derivatives, which is cheaper than a table of local derivatives
// followed by a product with the inverse Jacobian.

#include "baselib/runtime/errors.h"
#include "engine/element/basis.h"

namespace quorvex {
namespace {

/// A value and its derivative along one direction; nesting gives higher derivatives.
template <class T>
struct Dual {
  T value, slope;
};
template <class T>
[[gnu::always_inline]] inline Dual<T> operator*(const Dual<T>& a, const Dual<T>& b) {
  return {a.value * b.value, a.value * b.slope + a.slope * b.value};
}
template <class T>
[[gnu::always_inline]] inline Dual<T> operator*(double a, const Dual<T>& b) {
  return {a * b.value, a * b.slope};
}
template <class T>
[[gnu::always_inline]] inline Dual<T> operator+(const Dual<T>& a, const Dual<T>& b) {
  return {a.value + b.value, a.slope + b.slope};
}
template <class T>
[[gnu::always_inline]] inline Dual<T> operator-(const Dual<T>& a, const Dual<T>& b) {
  return {a.value - b.value, a.slope - b.slope};
}

double highest_derivative(double x) { return x; }
template <class T>
double highest_derivative(const Dual<T>& x) {
  return highest_derivative(x.slope);
}

constexpr double kForwardEdges[] = {0,           kEdgeFactor, kEdgeFactor, kEdgeFactor,
                                    kEdgeFactor, kEdgeFactor, kEdgeFactor};

/// `seed(coordinate, k)` makes the number that stands for local coordinate k = 0..3.
template <class Seed>
void evaluate(BasisArray& out, const Basis& basis, const LocalCoord& at, Seed seed) {
  const auto P = seed(at.P, 0), Q = seed(at.Q, 1), R = seed(at.R, 2), S = seed(at.S, 3);
  const double* e = at.edge_factors ? at.edge_factors : kForwardEdges;
  out.resize_for_overwrite(basis.Ndof);
  double* next = out.begin();
  const auto put = [&next](const auto&... f) { ((*next++ = highest_derivative(f)), ...); };
  const auto odd = [](double factor, const auto& from, const auto& to) {
    return factor * (from * to * (to - from));
  };

  using enum BasisId;
  switch (basis.id()) {
    case no_basis: return;
    case line2:
    case line3:
    case line4:
      put(P, Q);
      if (basis.Ord >= 2) put(4 * P * Q);
      if (basis.Ord == 3) put(odd(kEdgeFactor, P, Q));
      return;
    case tri3:
    case tri6:
    case tri9:
    case tri10:
      put(P, Q, R);
      if (basis.Ord >= 2) put(4 * Q * R, 4 * P * R, 4 * P * Q);
      if (basis.Ord == 3) put(odd(e[1], Q, R), odd(e[2], R, P), odd(e[3], P, Q));
      if (basis.Cellc) put(27 * P * Q * R);
      return;
    case tet4:
    case tet10:
    case tet20:
      put(P, Q, R, S);
      if (basis.Ord >= 2) put(4 * Q * R, 4 * P * R, 4 * P * Q, 4 * P * S, 4 * Q * S, 4 * R * S);
      if (basis.Ord == 3) {
        put(odd(e[1], Q, R), odd(e[2], R, P), odd(e[3], P, Q));
        put(odd(e[4], S, P), odd(e[5], S, Q), odd(e[6], S, R));
        put(27 * Q * R * S, 27 * P * R * S, 27 * P * Q * S, 27 * P * Q * R);
      }
      return;
    case linerr: return put(6 * P * Q);
    case trierr: return put(30 * P * Q * R);
    case teterr: return put(840 * P * Q * R * S);
    case linerr2: {
      const auto bubble = 60 * P * P * Q * Q;
      return put(bubble * P, bubble * Q);
    }
    case trierr3: {
      const auto bubble = 15 * P * Q * R;
      return put(bubble * P, bubble * Q, bubble * R);
    }
    case teterr4: {
      const auto bubble = 1680 * P * Q * R * S;
      return put(bubble * P, bubble * Q, bubble * R, bubble * S);
    }
    default: Exec_Error(format_text("ILLEGAL BASIS ID=%d", basis.selector));
  }
}

using Dual1 = Dual<double>;
using Dual2 = Dual<Dual1>;

}  // namespace

void basis_values(BasisArray& out, const Basis& basis, const LocalCoord& at) {
  evaluate(out, basis, at, [](double x, int) { return x; });
}

void basis_gradients(BasisArray& out, const Basis& basis, const LocalCoord& at,
                     const LocalDirection& a) {
  evaluate(out, basis, at, [&](double x, int k) { return Dual1{x, a[k]}; });
}

void basis_second(BasisArray& out, const Basis& basis, const LocalCoord& at,
                  const LocalDirection& a, const LocalDirection& b) {
  evaluate(out, basis, at, [&](double x, int k) { return Dual2{{x, a[k]}, {b[k], 0}}; });
}

void basis_third(BasisArray& out, const Basis& basis, const LocalCoord& at, const LocalDirection& a,
                 const LocalDirection& b, const LocalDirection& c) {
  evaluate(out, basis, at, [&](double x, int k) {
    return Dual<Dual2>{{{x, a[k]}, {b[k], 0}}, {{c[k], 0}, {0, 0}}};
  });
}

}  // namespace quorvex
