// Every basis is written once, over any number type. Dual numbers turn those formulas into
// straight-line code for the derivatives, which is cheaper than a table of local derivatives
// followed by a product with the inverse Jacobian.

#include <array>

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

/// A value and its derivatives along N directions at once. Each derivative takes the same steps as
/// a `Dual` of its own direction, so it has the same bits.
template <int N>
struct Slopes {
  double value;
  std::array<double, N> slope;
};
template <int N>
[[gnu::always_inline]] inline Slopes<N> operator*(const Slopes<N>& a, const Slopes<N>& b) {
  Slopes<N> c{a.value * b.value, {}};
  for (int i = 0; i < N; ++i) c.slope[i] = a.value * b.slope[i] + a.slope[i] * b.value;
  return c;
}
template <int N>
[[gnu::always_inline]] inline Slopes<N> operator*(double a, const Slopes<N>& b) {
  Slopes<N> c{a * b.value, {}};
  for (int i = 0; i < N; ++i) c.slope[i] = a * b.slope[i];
  return c;
}
template <int N>
[[gnu::always_inline]] inline Slopes<N> operator+(const Slopes<N>& a, const Slopes<N>& b) {
  Slopes<N> c{a.value + b.value, {}};
  for (int i = 0; i < N; ++i) c.slope[i] = a.slope[i] + b.slope[i];
  return c;
}
template <int N>
[[gnu::always_inline]] inline Slopes<N> operator-(const Slopes<N>& a, const Slopes<N>& b) {
  Slopes<N> c{a.value - b.value, {}};
  for (int i = 0; i < N; ++i) c.slope[i] = a.slope[i] - b.slope[i];
  return c;
}

double highest_derivative(double x) { return x; }
template <class T>
double highest_derivative(const Dual<T>& x) {
  return highest_derivative(x.slope);
}

constexpr double kForwardEdges[] = {0,           kEdgeFactor, kEdgeFactor, kEdgeFactor,
                                    kEdgeFactor, kEdgeFactor, kEdgeFactor};

/// The triangles and tetrahedra of order 1 and 2, which a caller may name at compile time: the
/// code for one of them is then the straight line of its own formulas. Their orders are those of
/// the catalogue, and none of them has a cell function.
constexpr bool is_plain(BasisId id) {
  using enum BasisId;
  return id == tri3 || id == tri6 || id == tet4 || id == tet10;
}
constexpr int plain_order(BasisId id) {
  using enum BasisId;
  return id == tri6 || id == tet10 ? 2 : 1;
}

/// `seed(coordinate, k)` makes the number that stands for local coordinate k = 0..3;
/// `store(i, f)` takes function i (from 0) in that number type. `Known` is a plain basis that
/// `basis` is known to be, or `no_basis` to read the record.
template <BasisId Known = BasisId::no_basis, class Seed, class Store>
void evaluate_each(const Basis& basis, const LocalCoord& at, Seed seed, Store store) {
  static_assert(Known == BasisId::no_basis || is_plain(Known));
  constexpr bool known = Known != BasisId::no_basis;
  const BasisId id = known ? Known : basis.id();
  const int order = known ? plain_order(Known) : basis.Ord;
  const bool cell_function = known ? false : basis.Cellc != 0;
  const auto P = seed(at.P, 0), Q = seed(at.Q, 1), R = seed(at.R, 2), S = seed(at.S, 3);
  const double* e = at.edge_factors ? at.edge_factors : kForwardEdges;
  int next = 0;
  const auto put = [&](const auto&... f) { (store(next++, f), ...); };
  const auto odd = [](double factor, const auto& from, const auto& to) {
    return factor * (from * to * (to - from));
  };

  using enum BasisId;
  switch (id) {
    case no_basis: return;
    case line2:
    case line3:
    case line4:
      put(P, Q);
      if (order >= 2) put(4 * P * Q);
      if (order == 3) put(odd(kEdgeFactor, P, Q));
      return;
    case tri3:
    case tri6:
    case tri9:
    case tri10:
      put(P, Q, R);
      if (order >= 2) put(4 * Q * R, 4 * P * R, 4 * P * Q);
      if (order == 3) put(odd(e[1], Q, R), odd(e[2], R, P), odd(e[3], P, Q));
      if (cell_function) put(27 * P * Q * R);
      return;
    case tet4:
    case tet10:
    case tet20:
      put(P, Q, R, S);
      if (order >= 2) put(4 * Q * R, 4 * P * R, 4 * P * Q, 4 * P * S, 4 * Q * S, 4 * R * S);
      if (order == 3) {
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

template <class Seed>
void evaluate(BasisArray& out, const Basis& basis, const LocalCoord& at, Seed seed) {
  out.resize_for_overwrite(basis.Ndof);
  double* values = out.begin();
  evaluate_each(basis, at, seed,
                [values](int i, const auto& f) { values[i] = highest_derivative(f); });
}

template <int N, BasisId Known = BasisId::no_basis>
void gradients_along(BasisArray* const* out, const Basis& basis, const LocalCoord& at,
                     const LocalDirection* directions) {
  std::array<double*, N> slopes;
  for (int d = 0; d < N; ++d) {
    out[d]->resize_for_overwrite(basis.Ndof);
    slopes[d] = out[d]->begin();
  }
  evaluate_each<Known>(
      basis, at,
      [directions](double x, int k) {
        Slopes<N> seed{x, {}};
        for (int d = 0; d < N; ++d) seed.slope[d] = directions[d][k];
        return seed;
      },
      [&slopes](int i, const Slopes<N>& f) {
        for (int d = 0; d < N; ++d) slopes[d][i] = f.slope[d];
      });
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

void basis_gradients(BasisArray* const* out, const Basis& basis, const LocalCoord& at,
                     const LocalDirection* directions, int count) {
  // The common bases along as many directions as their cell has, where every point of every
  // cell asks for its gradients.
  using enum BasisId;
  const BasisId id = basis.id();
  if (count == 2 && id == tri6) return gradients_along<2, tri6>(out, basis, at, directions);
  if (count == 2 && id == tri3) return gradients_along<2, tri3>(out, basis, at, directions);
  if (count == 3 && id == tet10) return gradients_along<3, tet10>(out, basis, at, directions);
  if (count == 3 && id == tet4) return gradients_along<3, tet4>(out, basis, at, directions);
  switch (count) {
    case 1: return gradients_along<1>(out, basis, at, directions);
    case 2: return gradients_along<2>(out, basis, at, directions);
    case 3: return gradients_along<3>(out, basis, at, directions);
    default: Exec_Error("ILLEGAL GRADIENT COUNT");
  }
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
