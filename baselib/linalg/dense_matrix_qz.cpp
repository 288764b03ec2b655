// The QZ method for A x = lambda B x (Moler and Stewart, SIAM J. Numer. Anal. 10, 1973).
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

#include "baselib/linalg/dense_matrix.h"
#include "baselib/runtime/numeric.h"
#include "baselib/runtime/trace.h"

namespace quorvex {
namespace {

using Complex = std::complex<double>;
using std::abs;

/// The Householder reflection that maps a vector of N components onto its first axis.
template <int N>
class Reflection {
 public:
  explicit Reflection(std::array<double, N> u) {
    double scale = 0, square = 0;
    for (double x : u) scale += abs(x);
    if (scale == 0) return;
    for (double& x : u) {
      x /= scale;
      square += x * x;
    }
    const double r = u[0] < 0 ? -std::sqrt(square) : std::sqrt(square);
    for (int k = 0; k < N; ++k) {
      v_[k] = -(k == 0 ? u[0] + r : u[k]) / r;
      u_[k] = v_[k] / v_[0];
    }
  }

  /// A zero vector gives the identity.
  bool is_identity() const { return v_[0] == 0; }
  /// Acts on the N elements x[0], x[step], ...
  void apply(double* x, std::ptrdiff_t step) const {
    double t = x[0];
    for (int k = 1; k < N; ++k) t += u_[k] * x[k * step];
    for (int k = 0; k < N; ++k) x[k * step] += t * v_[k];
  }
  /// Mixes the rows top, top + 1, ... over the columns from..to.
  void on_rows(DMatrix& m, int top, int from, int to) const {
    for (int j = from; j <= to; ++j) apply(&m(top, j), m.cols);
  }
  /// Mixes the columns right, right - 1, ... over the rows from..to.
  void on_columns(DMatrix& m, int right, int from, int to) const {
    for (int i = from; i <= to; ++i) apply(&m(i, right), -1);
  }

 private:
  std::array<double, N> u_{}, v_{};
};

/// The two matrices, and the product of the column transformations when it is wanted.
struct Pencil {
  DMatrix& a;
  DMatrix& b;
  DMatrix* z;

  template <int N>
  void mix_rows(const Reflection<N>& h, int top, int from, int to) {
    h.on_rows(a, top, from, to);
    h.on_rows(b, top, from, to);
  }
  template <int N>
  void mix_columns(const Reflection<N>& h, int right, int from, int to) {
    h.on_columns(a, right, from, to);
    h.on_columns(b, right, from, to);
    if (z) h.on_columns(*z, right, 1, a.rows);
  }
  /// Clears the N - 1 elements of b left of (k, k) by mixing columns over the rows from..to.
  template <int N>
  void restore_triangle(int k, int from, int to) {
    std::array<double, N> u;
    for (int c = 0; c < N; ++c) u[c] = b(k, k - c);
    mix_columns(Reflection<N>(u), k, from, to);
    for (int c = 1; c < N; ++c) b(k, k - c) = 0;
  }
};

/// Clears column l of b below the diagonal by one long reflection of the rows.
void triangularize_column(DMatrix& a, DMatrix& b, int l) {
  const int n = a.rows;
  double scale = 0, square = 0;
  for (int i = l + 1; i <= n; ++i) scale += abs(b(i, l));
  if (scale == 0) return;
  scale += abs(b(l, l));
  for (int i = l; i <= n; ++i) {
    b(i, l) /= scale;
    square += b(i, l) * b(i, l);
  }
  const double r = b(l, l) < 0 ? -std::sqrt(square) : std::sqrt(square);
  b(l, l) += r;
  const double rho = r * b(l, l);
  const auto reflect = [&](DMatrix& m, int j) {
    double t = 0;
    for (int i = l; i <= n; ++i) t += b(i, l) * m(i, j);
    t = -t / rho;
    for (int i = l; i <= n; ++i) m(i, j) += t * b(i, l);
  };
  for (int j = l + 1; j <= n; ++j) reflect(b, j);
  for (int j = 1; j <= n; ++j) reflect(a, j);
  for (int i = l; i <= n; ++i) b(i, l) = i == l ? -scale * r : 0;
}

/// The rounding level of a matrix with `subdiagonals` bands below its upper triangle.
double rounding_level(const DMatrix& m, int subdiagonals) {
  double largest = 0;
  for (int i = 1; i <= m.rows; ++i) {
    double sum = 0;
    for (int j = std::max(i - subdiagonals, 1); j <= m.cols; ++j) sum += abs(m(i, j));
    largest = std::max(largest, sum);
  }
  return machine_epsilon() * (largest == 0 ? 1 : largest);
}

/// Drives a Hessenberg-triangular pencil to blocks of order 1 and 2, from the bottom up.
class QzIteration : Pencil {
 public:
  explicit QzIteration(Pencil pencil)
      : Pencil(pencil),
        eps_a_(rounding_level(a, 1)),
        eps_b_(rounding_level(b, 0)),
        bottom_(a.rows) {}

  double eps_b() const { return eps_b_; }

  /// Returns 0, or the order of the part that remains unreduced.
  int run() {
    constexpr int kStepsPerValue = 30, kStepsBeforeAdHocShift = 10;
    int steps_left = kStepsPerValue * a.rows, block_steps = 0;
    while (bottom_ > 2) {
      top_ = bottom_;
      while (top_ > 1 && abs(a(top_, top_ - 1)) > eps_a_) --top_;
      if (top_ > 1) a(top_, top_ - 1) = 0;
      if (bottom_ - top_ < 2) {
        bottom_ = top_ - 1;
        block_steps = 0;
      } else if (!split_infinite_value(top_)) {
        if (steps_left-- == 0) return bottom_;
        if (block_steps++ == kStepsBeforeAdHocShift) {
          chase<3>(top_, {0, 1, 1.1605});
        } else {
          shifted_step();
        }
      }
    }
    return 0;
  }

 private:
  // Without vectors only the active block needs to be kept up to date.
  int first_row() const { return z ? 1 : top_; }
  int last_column() const { return z ? a.rows : bottom_; }
  double safe_diagonal(int i) const { return abs(b(i, i)) < eps_b_ ? eps_b_ : b(i, i); }

  /// Splits off position l when b(l, l) is negligible.
  bool split_infinite_value(int l) {
    if (abs(b(l, l)) > eps_b_) return false;
    b(l, l) = 0;
    mix_rows(Reflection<2>({a(l, l), a(l + 1, l)}), l, l, last_column());
    if (l > 1) a(l, l - 1) = -a(l, l - 1);
    a(l + 1, l) = 0;
    return true;
  }

  /// The shifts are the eigenvalues of the last 2 x 2 pencil.
  void shifted_step() {
    const int en = bottom_, na = en - 1, l = top_;
    const double b33 = safe_diagonal(na), b44 = safe_diagonal(en);
    const double a33 = a(na, na) / b33, a34 = a(na, en) / b44, a43 = a(en, na) / b33,
                 a44 = a(en, en) / b44, b34 = b(na, en) / b44;
    const double t = 0.5 * (a43 * b34 - a33 - a44);
    const double discriminant = t * t + a34 * a43 - a33 * a44;
    if (discriminant >= 0) {
      const double low = -t - std::sqrt(discriminant), high = -t + std::sqrt(discriminant);
      return single_step(abs(low - a44) < abs(high - a44) ? low : high);
    }
    const double b22 = safe_diagonal(l + 1);
    const double a11 = a(l, l) / b(l, l), a21 = a(l + 1, l) / b(l, l), a12 = a(l, l + 1) / b22,
                 a22 = a(l + 1, l + 1) / b22, b12 = b(l, l + 1) / b22;
    chase<3>(l, {((a33 - a11) * (a44 - a11) - a34 * a43 + a43 * b34 * a11) / a21 + a12 - a11 * b12,
                 (a22 - a11) - a21 * b12 - (a33 - a11) - (a44 - a11) + a43 * b34,
                 a(l + 2, l + 1) / b22});
  }

  void single_step(double shift) {
    // Two consecutive small subdiagonal elements let the step start further down.
    int l = bottom_ - 2;
    for (; l > top_; --l) {
      const double t = a(l, l) - (abs(b(l, l)) > eps_b_ ? shift * b(l, l) : 0);
      if (abs(a(l, l - 1)) <= abs(t / a(l + 1, l)) * eps_a_) break;
    }
    if (split_infinite_value(l)) return;
    if (l > top_) a(l, l - 1) = -a(l, l - 1);
    chase<2>(l, {a(l, l) / b(l, l) - shift, a(l + 1, l) / b(l, l)});
  }

  /// Makes a bulge of N rows at l from the first column of the shifted problem, and chases it out.
  template <int N>
  void chase(int l, std::array<double, N> first_column) {
    mix_rows(Reflection<N>(first_column), l, l, last_column());
    for (int k = l; k < bottom_; ++k) {
      const int last_row = std::min(bottom_, k + N);
      if (N == 3 && k < bottom_ - 1) {
        if (k > l) clear_bulge<3>(k);
        restore_triangle<3>(k + 2, first_row(), last_row);
      } else if (k > l) {
        clear_bulge<2>(k);
      }
      restore_triangle<2>(k + 1, first_row(), last_row);
    }
  }

  template <int N>
  void clear_bulge(int k) {
    std::array<double, N> u;
    for (int r = 0; r < N; ++r) u[r] = a(k + r, k - 1);
    mix_rows(Reflection<N>(u), k, k - 1, last_column());
    for (int r = 1; r < N; ++r) a(k + r, k - 1) = 0;
  }

  const double eps_a_, eps_b_;
  int top_ = 1, bottom_;
};

struct Eigenvalue {
  Complex alpha;
  double beta;
};

Eigenvalue diagonal_value(const Pencil& p, int i) {
  return {p.b(i, i) < 0 ? -p.a(i, i) : p.a(i, i), abs(p.b(i, i))};
}

/// The values of the 2 x 2 block that ends at en. The block is made triangular when they are real.
std::array<Eigenvalue, 2> block_values(Pencil& p, int en, double eps_b) {
  DMatrix &a = p.a, &b = p.b;
  const int na = en - 1;
  const auto clear_by_rows = [&](const DMatrix& m) {
    p.mix_rows(Reflection<2>({m(na, na), m(en, na)}), na, na, a.rows);
  };
  if (abs(b(na, na)) <= eps_b) {
    clear_by_rows(a);
  } else if (abs(b(en, en)) <= eps_b) {
    p.mix_columns(Reflection<2>({a(en, en), a(en, na)}), en, 1, en);
  } else {
    const double an = abs(a(na, na)) + abs(a(na, en)) + abs(a(en, na)) + abs(a(en, en));
    const double bn = abs(b(na, na)) + abs(b(na, en)) + abs(b(en, en));
    const double a11 = a(na, na) / an, a12 = a(na, en) / an, a21 = a(en, na) / an,
                 a22 = a(en, en) / an;
    const double b11 = b(na, na) / bn, b12 = b(na, en) / bn, b22 = b(en, en) / bn;
    // The quadratic is solved about the smaller diagonal quotient, which avoids cancellation.
    const bool from_first = abs(a11 / b11) <= abs(a22 / b22);
    const double origin = from_first ? a11 / b11 : a22 / b22;
    const double t = from_first ? (a22 - origin * b22) / b22 : (a11 - origin * b11) / b11;
    const double s = a21 / (b11 * b22), c = 0.5 * (t - s * b12);
    const double discriminant = c * c + s * (a12 - origin * b12);
    const double root = std::sqrt(abs(discriminant));
    const Complex value =
        discriminant < 0 ? Complex(origin + c, root) : origin + (c + (c < 0 ? -root : root));
    // The block's eigenvector is (-row[1], row[0]) for the larger row of a - value b.
    std::array<Complex, 2> row{a11 - value * b11, a12 - value * b12};
    if (abs(row[0]) + abs(row[1]) < abs(a21) + abs(a22 - value * b22))
      row = {a21, a22 - value * b22};
    if (discriminant < 0) {
      // The betas are the diagonal that a unitary reduction to triangles would leave in b.
      const double first = std::hypot(abs(b12 * row[0] - b11 * row[1]), abs(b22 * row[0])) /
                           std::hypot(abs(row[0]), abs(row[1]));
      const double second = abs(b11 * b22) / first;
      return {{{an * first * value, bn * first}, {an * second * std::conj(value), bn * second}}};
    }
    p.mix_columns(Reflection<2>({row[1].real(), row[0].real()}), en, 1, en);
    clear_by_rows(an < abs(value) * bn ? a : b);
  }
  a(en, na) = b(en, na) = 0;
  return {diagonal_value(p, na), diagonal_value(p, en)};
}

/// The null vector x[1..last] of beta a - alpha b for the block first..last, by back substitution.
void back_substitute(const Pencil& p, Eigenvalue value, int first, int last, double eps_b,
                     Vector<Complex>& x) {
  const auto entry = [&](int i, int j) {
    return value.beta * p.a(i, j) - (j < i ? 0 : value.alpha * p.b(i, j));
  };
  // A repeated value makes a divisor vanish. Its stand-in is no smaller than the rounding errors of
  // the dividend, or the vectors of that value would come out nearly parallel.
  const auto divisor = [&](Complex w) {
    return w == 0.0 ? eps_b * std::max(1.0, abs(value.alpha)) : w;
  };
  const auto known_part = [&](int i, int from) {
    Complex sum = 0;
    for (int j = from; j <= last; ++j) sum += entry(i, j) * x[j];
    return sum;
  };
  // An imaginary last component keeps the two columns of a complex vector triangular.
  x[last] = first == last ? Complex(1) : Complex(0, 1);
  if (first < last) x[first] = -known_part(last, last) / entry(last, first);
  for (int i = first - 1; i >= 1; --i) {
    const Complex lower = known_part(i, i + 1);
    if (i == 1 || p.a(i, i - 1) == 0) {
      x[i] = -lower / divisor(entry(i, i));
      continue;
    }
    const Complex upper = known_part(i - 1, i + 1);
    const Complex m11 = entry(i - 1, i - 1), m12 = entry(i - 1, i), m21 = entry(i, i - 1),
                  m22 = entry(i, i);
    x[i - 1] = (m12 * lower - m22 * upper) / divisor(m11 * m22 - m12 * m21);
    x[i] = abs(m12) > abs(m22) ? -(upper + m11 * x[i - 1]) / m12
                               : -(lower + m21 * x[i - 1]) / divisor(m22);
    --i;
  }
}

/// Replaces z by the eigenvectors. Each needs only the columns up to its own, so the last is first.
void form_vectors(const Pencil& p, const DVector& alfr, const DVector& alfi, const DVector& beta) {
  DMatrix& z = *p.z;
  const int n = z.rows;
  Vector<Complex> x(n), vector(n);
  for (int last = n, first; last >= 1; last = first - 1) {
    first = last > 1 && p.a(last, last - 1) != 0 ? last - 1 : last;
    back_substitute(p, {{alfr[first], alfi[first]}, beta[first]}, first, last, p.b(n, 1), x);
    double largest = 0;
    for (int i = 1; i <= n; ++i) {
      vector[i] = 0;
      for (int k = 1; k <= last; ++k) vector[i] += z(i, k) * x[k];
      largest = std::max(largest, abs(vector[i]));
    }
    for (int i = 1; i <= n; ++i) {
      z(i, first) = vector[i].real() / largest;
      if (first < last) z(i, last) = vector[i].imag() / largest;
    }
  }
}

}  // namespace

void DMatrix::qz_hessenberg(DMatrix& b, bool matz, DMatrix& z) {
  DMatrix& a = *this;
  const int n = rows;
  Pencil pencil{a, b, matz ? &z : nullptr};
  if (matz) z.set_diagonal(0, 1);
  for (int l = 1; l < n; ++l) triangularize_column(a, b, l);
  for (int k = 1; k <= n - 2; ++k) {
    for (int l = n - 1; l > k; --l) {
      const Reflection<2> reflection({a(l, k), a(l + 1, k)});
      if (reflection.is_identity()) continue;
      reflection.on_rows(a, l, k, n);
      reflection.on_rows(b, l, l, n);
      a(l + 1, k) = 0;
      pencil.restore_triangle<2>(l + 1, 1, n);
    }
  }
}

void DMatrix::qz_iterate(DMatrix& b, bool matz, DMatrix& z, int& ierr) {
  // NaN would pass for a negligible element, and so for convergence.
  const auto finite = [](const DMatrix& m) {
    return std::all_of(m.begin(), m.end(), [](double x) { return std::isfinite(x); });
  };
  QzIteration iteration({*this, b, matz ? &z : nullptr});
  ierr = iteration.run();
  if (!finite(*this) || !finite(b)) ierr = rows;
  // The later steps read the rounding level from this unused corner.
  if (rows > 1) b(rows, 1) = iteration.eps_b();
}

void DMatrix::qz_values(DMatrix& b, DVector& alfr, DVector& alfi, DVector& beta, bool matz,
                        DMatrix& z) {
  Pencil pencil{*this, b, matz ? &z : nullptr};
  const auto store = [&](int i, const Eigenvalue& value) {
    alfr[i] = value.alpha.real();
    alfi[i] = value.alpha.imag();
    beta[i] = value.beta;
  };
  const double eps_b = rows > 1 ? std::exchange(b(rows, 1), 0) : 0;
  for (int en = rows; en >= 1; --en) {
    if (en == 1 || (*this)(en, en - 1) == 0) {
      store(en, diagonal_value(pencil, en));
    } else {
      const auto values = block_values(pencil, en, eps_b);
      store(en, values[1]);
      store(--en, values[0]);
    }
  }
  if (rows > 1) b(rows, 1) = eps_b;
}

void DMatrix::qz(DMatrix& b, DVector& alfr, DVector& alfi, DVector& beta, bool matz, DMatrix& z,
                 int& ierr) {
  TraceScope trace{"DMatrix::qz"};
  if (!same_shape(b)) trap("B: Size Mismatch");
  if (rows != cols) storage::dimension_error();
  for (DVector* values : {&alfr, &alfi, &beta})
    if (values->len != rows) values->resize(rows);
  if (!same_shape(z)) z.Resize(rows, rows);
  qz_hessenberg(b, matz, z);
  qz_iterate(b, matz, z, ierr);
  qz_values(b, alfr, alfi, beta, matz, z);
  if (matz && ierr == 0) form_vectors({*this, b, &z}, alfr, alfi, beta);
}

}  // namespace quorvex
