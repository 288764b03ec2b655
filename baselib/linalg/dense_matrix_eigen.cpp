// Eigenvalues of dense symmetric matrices (Wilkinson and Reinsch, Handbook, volume II).
#include <algorithm>
#include <cmath>

#include "baselib/linalg/dense_matrix.h"
#include "baselib/runtime/trace.h"
#include "baselib/vectors/random.h"

namespace quorvex {
namespace {

/// True when adding `small` does not change the magnitude of x.
bool swamps(double x, double small) { return std::abs(x) + small == std::abs(x); }

/// The Jacobi rotation that clears a(p, q); d is the diagonal and z collects its changes.
void rotate(DMatrix& a, DMatrix& v, DVector& d, DVector& z, int p, int q) {
  const double gap = d[q] - d[p];
  double t = a(p, q) / gap;
  if (!swamps(gap, 100 * std::abs(a(p, q)))) {
    const double theta = 0.5 * gap / a(p, q);
    t = (theta < 0 ? -1 : 1) / (std::abs(theta) + std::sqrt(theta * theta + 1));
  }
  const double c = 1 / std::sqrt(t * t + 1), s = t * c, tau = s / (1 + c);
  const double shift = t * std::exchange(a(p, q), 0);
  z[p] -= shift;
  z[q] += shift;
  d[p] -= shift;
  d[q] += shift;
  const auto turn = [&](double& x, double& y) {
    const double g = x, h = y;
    x = g - s * (h + g * tau);
    y = h + s * (g - h * tau);
  };
  for (int j = 1; j < p; ++j) turn(a(j, p), a(j, q));
  for (int j = p + 1; j < q; ++j) turn(a(p, j), a(j, q));
  for (int j = q + 1; j <= a.rows; ++j) turn(a(p, j), a(q, j));
  for (int j = 1; j <= a.rows; ++j) turn(v(j, p), v(j, q));
}

/// Clears row i left of the subdiagonal, whose value goes to e[i]. The reflection stays in row and
/// column i; the result is its normalisation, or 0 when none was needed.
double reflect_row(DMatrix& a, DVector& e, int i) {
  const int last = i - 1;
  double scale = 0;
  for (int k = 1; k <= last; ++k) scale += std::abs(a(i, k));
  e[i] = a(i, last);
  if (last == 1 || scale == 0) return 0;
  double h = 0;
  for (int k = 1; k <= last; ++k) {
    a(i, k) /= scale;
    h += a(i, k) * a(i, k);
  }
  const double length = a(i, last) >= 0 ? -std::sqrt(h) : std::sqrt(h);
  e[i] = scale * length;
  h -= a(i, last) * length;
  a(i, last) -= length;
  double projection = 0;
  for (int j = 1; j <= last; ++j) {
    a(j, i) = a(i, j) / h;
    double sum = 0;
    for (int k = 1; k <= last; ++k) sum += (k <= j ? a(j, k) : a(k, j)) * a(i, k);
    e[j] = sum / h;
    projection += e[j] * a(i, j);
  }
  for (int j = 1; j <= last; ++j) {
    e[j] -= projection / (h + h) * a(i, j);
    for (int k = 1; k <= j; ++k) a(j, k) -= a(i, j) * e[k] + e[j] * a(i, k);
  }
  return h;
}

/// One implicitly shifted QL sweep over the block l..m.
void ql_sweep(DMatrix& z, DVector& d, DVector& e, int l, int m) {
  double g = (d[l + 1] - d[l]) / (2 * e[l]);
  g = d[m] - d[l] + e[l] / (g + (g < 0 ? -1 : 1) * std::sqrt(g * g + 1));
  double s = 1, c = 1, p = 0;
  for (int i = m - 1; i >= l; --i) {
    const double f = s * e[i], b = c * e[i];
    const bool steep = std::abs(f) >= std::abs(g);
    const double ratio = steep ? g / f : f / g, length = std::sqrt(ratio * ratio + 1);
    e[i + 1] = (steep ? f : g) * length;
    s = (steep ? 1 : ratio) * (1 / length);
    c = (steep ? ratio : 1) * (1 / length);
    g = d[i + 1] - p;
    const double r = (d[i] - g) * s + 2 * c * b;
    p = s * r;
    d[i + 1] = g + p;
    g = c * r - b;
    for (int k = 1; k <= z.rows; ++k) {
      const double right = z(k, i + 1);
      z(k, i + 1) = s * z(k, i) + c * right;
      z(k, i) = c * z(k, i) - s * right;
    }
  }
  d[l] -= p;
  e[l] = g;
  e[m] = 0;
}

/// Orders `keys` by magnitude, exchanging the companions and the columns of `vectors` alongside.
void sort_columns(DMatrix& vectors, DVector& keys, std::initializer_list<DVector*> companions) {
  const auto smaller = [&](int i, int j) { return std::abs(keys[i]) < std::abs(keys[j]); };
  exchange_sort(vectors.rows, smaller, [&](int i, int j) {
    std::swap(keys[i], keys[j]);
    for (DVector* values : companions) std::swap((*values)[i], (*values)[j]);
    for (int k = 1; k <= vectors.rows; ++k) std::swap(vectors(k, i), vectors(k, j));
  });
}

}  // namespace

int DMatrix::jacobi_eigen(DVector& values, DMatrix& vectors, MatrixWorkspace& workspace) {
  constexpr int kMaxSweeps = 50;
  DMatrix& a = *this;
  const int n = rows;
  if (n == 0) return 0;
  if (n != cols) storage::dimension_error();
  DVector &sweep_start = workspace.b, &change = workspace.z;
  for (DVector* v : {&sweep_start, &change, &values})
    if (v->len != n) v->resize(n);
  if (!vectors.same_shape(a)) vectors.Resize(n, n);
  vectors.set_diagonal(0, 1);
  for (int i = 1; i <= n; ++i) sweep_start[i] = values[i] = a(i, i);
  int rotations = 0;
  for (int sweep = 1; sweep <= kMaxSweeps; ++sweep) {
    long double off_diagonal = 0;
    for (int p = 1; p < n; ++p)
      for (int q = p + 1; q <= n; ++q) off_diagonal += std::abs(a(p, q));
    if (off_diagonal == 0) return rotations;
    const double threshold = sweep <= 3 ? 0.2 * off_diagonal / (double(n) * n) : 0;
    change.fill(0);
    for (int p = 1; p < n; ++p) {
      for (int q = p + 1; q <= n; ++q) {
        const double size = std::abs(a(p, q));
        if (sweep > 4 && swamps(values[p], 100 * size) && swamps(values[q], 100 * size)) {
          a(p, q) = 0;
        } else if (size > threshold) {
          rotate(a, vectors, values, change, p, q);
          ++rotations;
        }
      }
    }
    values.copy(sweep_start.add(change));
  }
  uncle("Convergence Failure.");
}

DMatrix& DMatrix::tridiagonalize(DVector& d, DVector& e) {
  DMatrix& a = *this;
  const int n = rows;
  if (n != cols) storage::dimension_error();
  if (d.len != n) d.resize(n);
  if (e.len != n) e.resize(n);
  if (n == 0) return a;
  for (int i = n; i >= 2; --i) d[i] = reflect_row(a, e, i);
  d[1] = e[1] = 0;
  // The product of the reflections grows from the top left corner.
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j < i && d[i] != 0; ++j) {
      double sum = 0;
      for (int k = 1; k < i; ++k) sum += a(i, k) * a(k, j);
      for (int k = 1; k < i; ++k) a(k, j) -= sum * a(k, i);
    }
    d[i] = std::exchange(a(i, i), 1);
    for (int j = 1; j < i; ++j) a(i, j) = a(j, i) = 0;
  }
  return a;
}

bool tridiagonal_ql(DMatrix& z, DVector& d, DVector& e) {
  constexpr int kMaxSweeps = 30;
  const int n = d.len;
  for (int i = 1; i <= n; ++i) e[i] = i < n ? e[i + 1] : 0;
  for (int l = 1; l <= n; ++l) {
    for (int sweeps = 0;; ++sweeps) {
      int m = l;
      while (m < n && !swamps(std::abs(d[m]) + std::abs(d[m + 1]), std::abs(e[m]))) ++m;
      if (m == l) break;
      if (sweeps == kMaxSweeps) return false;
      ql_sweep(z, d, e, l, m);
    }
  }
  return true;
}

DMatrix& DMatrix::sort_eigen(DVector& values) {
  sort_columns(*this, values, {});
  return *this;
}

DMatrix& DMatrix::sort_complex_eigen(DVector& real, DVector& imaginary) {
  DVector moduli(rows);
  for (int i = 1; i <= rows; ++i) moduli[i] = std::hypot(real[i], imaginary[i]);
  sort_columns(*this, moduli, {&real, &imaginary});
  return *this;
}

bool DMatrix::sym_gen_eigen(DVector& values, const DMatrix& a, const DMatrix& b) {
  TraceScope trace{"DMatrix::sym_gen_eigen"};
  const int n = a.rows;
  if (b.rows != n) uncle("Dimension Error");
  const bool negative = n > 0 && b(1, 1) < 0;
  DMatrix factor;
  if (!factor.cholesky(b, negative)) return false;
  DVector column, subdiagonal;
  const auto for_columns = [&](auto operation) {
    for (int j = 1; j <= n; ++j) {
      get_column(column, j);
      operation();
      put_column(column, j);
    }
  };
  // With b = L L', the problem becomes the ordinary one of inv(L) a inv(L').
  assign(a);
  for_columns([&] { factor.cholesky_forward(column, column); });
  transpose();
  for_columns([&] { factor.cholesky_forward(column, column); });
  if (!tridiagonal_ql(tridiagonalize(values, subdiagonal), values, subdiagonal)) return false;
  sort_eigen(values);
  if (negative) values.negate();
  for_columns([&] {
    factor.cholesky_back(column, column);
    column.divc(std::sqrt(column.selfdot()));
  });
  return std::isfinite(values.max_abs());
}

double DMatrix::power_iteration(DVector& x, DVector& y, double a, double b,
                                double tolerance) const {
  constexpr int kMaxIterations = 101;
  constexpr double kTiny = 1e-300;
  if (x.len != rows) x.resize(rows);
  for (int i = 1; i <= rows; ++i) x[i] = a != 0 ? a * ranf() + b : i % 2 ? b : -b;
  double estimate = 1;
  for (int iteration = 1; iteration <= kMaxIterations; ++iteration) {
    const double square = x.selfdot();
    if (square < kTiny) return 0;
    mult_vector(y, x);
    const double product = x.dot(y);
    if (std::abs(product) < kTiny) return 0;
    x.copy(y).divc(std::sqrt(square));
    const double previous = std::exchange(estimate, product / square);
    // The first estimate has nothing to be compared with.
    if (iteration > 1 && std::abs(estimate - previous) <= std::abs(estimate) * tolerance) break;
  }
  return estimate;
}

}  // namespace quorvex
