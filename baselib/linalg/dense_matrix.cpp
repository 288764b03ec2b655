// Element-wise operations, products and the workspace of the dense matrix.
#include "baselib/linalg/dense_matrix.h"

#include <algorithm>
#include <cmath>

#include "baselib/runtime/thread_context.h"

namespace quorvex {
namespace {

void require_shape(bool fits) {
  if (!fits) storage::dimension_error();
}

void require_distinct(const void* result, const void* a, const void* b) {
  if (result == a || result == b) uncle("MATRIX OVERWRITE");
}

void shape(DMatrix& m, int rows, int cols) {
  if (m.rows != rows || m.cols != cols) m.Resize(rows, cols);
}

template <class Sum>
Sum strided_dot(const double* x, std::ptrdiff_t x_step, const double* y, std::ptrdiff_t y_step,
                int n) {
  Sum sum = 0;
  for (int k = 0; k < n; ++k) sum += Sum(x[k * x_step]) * y[k * y_step];
  return sum;
}

/// A matrix or its transpose, as the operand of a product; indices count from 0.
struct Operand {
  const double* data;
  int rows, cols;
  std::ptrdiff_t row_step, column_step;

  const double* row(int i) const { return data + i * row_step; }
  const double* column(int j) const { return data + j * column_step; }
};

Operand plain(const DMatrix& m) { return {m.data, m.rows, m.cols, m.cols, 1}; }
Operand transposed(const DMatrix& m) { return {m.data, m.cols, m.rows, 1, m.cols}; }

template <class Sum>
DMatrix& multiply(DMatrix& result, const Operand& a, const Operand& b) {
  require_shape(a.cols == b.rows);
  shape(result, a.rows, b.cols);
  if (a.cols == 0) {
    result.fill(0);
    return result;
  }
  double* out = result.data;
  for (int i = 0; i < a.rows; ++i)
    for (int j = 0; j < b.cols; ++j)
      *out++ = strided_dot<Sum>(a.row(i), a.column_step, b.column(j), b.row_step, a.cols);
  return result;
}

enum class Update { replace, add, subtract };

void multiply_vector(DVector& y, const Operand& a, const DVector& x, Update update) {
  require_shape(x.len == a.cols);
  require_distinct(&y, &x, &x);
  if (y.len != a.rows) y.resize(a.rows);
  for (int i = 1; i <= a.rows; ++i) {
    const long double sum =
        a.cols > 0 ? strided_dot<long double>(a.row(i - 1), a.column_step, x.begin(), 1, a.cols)
                   : 0;
    y[i] = update == Update::replace ? sum : update == Update::add ? y[i] + sum : y[i] - sum;
  }
}

void multiply_rows(DVector2& y, const Operand& a, const DVector2& x) {
  require_shape(x.len == a.cols);
  const int width = x[x.len].len;
  for (const DVector& row : x) require_shape(row.len == width);
  require_distinct(&y, &x, &x);
  y.resize_all(a.rows, width);
  for (int i = 1; i <= a.rows; ++i) {
    for (int j = 1; j <= width; ++j) {
      long double sum = 0;
      for (int k = 1; k <= a.cols; ++k)
        sum += static_cast<long double>(a.row(i - 1)[(k - 1) * a.column_step]) * x[k][j];
      y[i][j] = sum;
    }
  }
}

enum class Missing { counts_as_zero, gives_zero };

/// result = formula(a, b) element by element, over the shape that encloses both.
template <class Formula>
DMatrix& combine(DMatrix& result, const DMatrix& a, const DMatrix& b, Missing missing,
                 Formula formula) {
  if (a.same_shape(b)) {
    require_shape(!result.is_view() || result.same_shape(a));
    shape(result, a.rows, a.cols);
    std::transform(a.begin(), a.end(), b.begin(), result.begin(), formula);
    return result;
  }
  DMatrix enclosing(std::max(a.rows, b.rows), std::max(a.cols, b.cols));
  for (int i = 1; i <= enclosing.rows; ++i) {
    for (int j = 1; j <= enclosing.cols; ++j) {
      const bool in_a = i <= a.rows && j <= a.cols, in_b = i <= b.rows && j <= b.cols;
      if ((in_a && in_b) || missing == Missing::counts_as_zero)
        enclosing(i, j) = formula(in_a ? a(i, j) : 0, in_b ? b(i, j) : 0);
    }
  }
  return result = enclosing;
}

void check_block(const DMatrix& whole, const DMatrix& block, int r, int c) {
  if (r < 1 || c < 1 || r + block.rows - 1 > whole.rows || c + block.cols - 1 > whole.cols)
    uncle("Submatrix overrun");
}

}  // namespace

DMatrix::DMatrix(std::initializer_list<std::initializer_list<double>> values)
    : Matrix(int(values.size()), values.size() > 0 ? int(values.begin()->size()) : 0) {
  double* out = data;
  for (const auto& entries : values) {
    require_shape(int(entries.size()) == cols);
    out = std::copy(entries.begin(), entries.end(), out);
  }
}

DMatrix& DMatrix::mulc(double factor) {
  for (int k = 0, n = allocated(); k < n; ++k) data[k] *= factor;
  return *this;
}

DMatrix& DMatrix::negate() { return mulc(-1); }

DMatrix& DMatrix::abs() {
  for (double& x : *this) x = std::abs(x);
  return *this;
}

DMatrix& DMatrix::scale_rows(const DVector& factors) {
  require_shape(factors.len >= rows);
  for (int i = 1; i <= rows; ++i)
    for (double& x : (*this)[i]) x *= factors[i];
  return *this;
}

DMatrix& DMatrix::scale_columns(const DVector& factors) {
  require_shape(factors.len >= cols);
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= cols; ++j) (*this)(i, j) *= factors[j];
  return *this;
}

DMatrix& DMatrix::isolate(int i, double diagonal) {
  fill_row(i, 0);
  for (int k = 1; k <= rows; ++k) (*this)(k, i) = 0;
  (*this)(i, i) = diagonal;
  return *this;
}

DMatrix& DMatrix::transpose() {
  require_shape(rows == cols);
  for (int i = 2; i <= rows; ++i)
    for (int j = 1; j < i; ++j) std::swap((*this)(i, j), (*this)(j, i));
  return *this;
}

DMatrix& DMatrix::transpose_of(const DMatrix& other) {
  if (this == &other) return transpose_of(DMatrix(other));
  shape(*this, other.cols, other.rows);
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= cols; ++j) (*this)(i, j) = other(j, i);
  return *this;
}

DMatrix& DMatrix::symmetrize() {
  require_shape(rows == cols);
  DMatrix& a = *this;
  for (int i = 2; i <= rows; ++i)
    for (int j = 1; j < i; ++j) a(i, j) = a(j, i) = (a(i, j) + a(j, i)) * 0.5;
  return a;
}

DMatrix& DMatrix::put_submatrix(const DMatrix& block, int r, int c) {
  check_block(*this, block, r, c);
  for (int i = 1; i <= block.rows; ++i)
    for (int j = 1; j <= block.cols; ++j) (*this)(r + i - 1, c + j - 1) = block(i, j);
  return *this;
}

DMatrix& DMatrix::add_submatrix(const DMatrix& block, int r, int c) {
  check_block(*this, block, r, c);
  for (int i = 1; i <= block.rows; ++i)
    for (int j = 1; j <= block.cols; ++j) (*this)(r + i - 1, c + j - 1) += block(i, j);
  return *this;
}

double DMatrix::row_norm2(int i, int n) const {
  require_shape(n <= cols);
  return strided_dot<double>(row(i), 1, row(i), 1, n < 1 ? cols : n);
}

double DMatrix::row_dot(const DMatrix& a, int i, int j0, const DVector& v, int k0, int n) {
  return strided_dot<long double>(a.row(i) + j0, 1, v.begin() + k0, 1, n);
}

double DMatrix::diagonal_product(double x) const {
  require_shape(rows <= cols);
  for (int i = 1; i <= rows; ++i) x *= (*this)(i, i);
  return x;
}

DMatrix& DMatrix::mul_elements(const DMatrix& b) {
  return combine(*this, *this, b, Missing::gives_zero, [](double x, double y) { return x * y; });
}

DMatrix& DMatrix::div_elements(const DMatrix& b) {
  return combine(*this, *this, b, Missing::gives_zero, [](double x, double y) { return x / y; });
}

DMatrix& DMatrix::set_sumw(const DMatrix& a, const DMatrix& b, double w) {
  return combine(*this, a, b, Missing::counts_as_zero,
                 [w](double x, double y) { return x + w * y; });
}

DMatrix& DMatrix::set_product_elements(const DMatrix& a, const DMatrix& b) {
  require_shape(a.same_shape(b));
  require_distinct(this, &a, &b);
  return (*this = a).mul_elements(b);
}

DMatrix& DMatrix::mult(const DMatrix& a, const DMatrix& b) {
  require_distinct(this, &a, &b);
  return multiply<long double>(*this, plain(a), plain(b));
}

DMatrix& DMatrix::mult_tn(const DMatrix& a, const DMatrix& b) {
  require_distinct(this, &a, &b);
  return multiply<long double>(*this, transposed(a), plain(b));
}

DMatrix& DMatrix::mult_nt(const DMatrix& a, const DMatrix& b) {
  require_shape(a.same_shape(b));
  require_distinct(this, &a, &b);
  return multiply<double>(*this, plain(a), transposed(b));
}

DMatrix& DMatrix::mult_into(const DMatrix& a, const DMatrix& b) {
  require_shape(rows == a.rows && cols == b.cols);
  return multiply<double>(*this, plain(a), plain(b));
}

void DMatrix::mult_vector(DVector& y, const DVector& x) const {
  multiply_vector(y, plain(*this), x, Update::replace);
}

void DMatrix::mult_vector_add(DVector& y, const DVector& x) const {
  multiply_vector(y, plain(*this), x, Update::add);
}

void DMatrix::mult_vector_sub(DVector& y, const DVector& x) const {
  multiply_vector(y, plain(*this), x, Update::subtract);
}

void DMatrix::mult_transposed_vector(DVector& y, const DVector& x) const {
  multiply_vector(y, transposed(*this), x, Update::replace);
}

void DMatrix::mult_transposed_vector_add(DVector& y, const DVector& x) const {
  multiply_vector(y, transposed(*this), x, Update::add);
}

void DMatrix::mult_transposed_vector_sub(DVector& y, const DVector& x) const {
  multiply_vector(y, transposed(*this), x, Update::subtract);
}

void DMatrix::mult_vectors(DVector2& y, const DVector2& x) const {
  multiply_rows(y, plain(*this), x);
}

void DMatrix::mult_transposed_vectors(DVector2& y, const DVector2& x) const {
  multiply_rows(y, transposed(*this), x);
}

MatrixWorkspace& current_matrix_workspace() {
  std::shared_ptr<void>& slot = thread_context().matrix_workspace;
  if (!slot) slot = std::make_shared<MatrixWorkspace>();
  return *static_cast<MatrixWorkspace*>(slot.get());
}

void release_current_matrix_workspace() { thread_context().matrix_workspace.reset(); }

void DMatrix2::resize_square(int count, int order) {
  resize(count);
  for (DMatrix& m : *this) shape(m, order, order);
}

void print_values(FILE* file, const double* values, int last, const char* title) {
  std::fputs(title, file);
  for (int k = 0; k <= last; ++k) std::fprintf(file, " %g", values[k]);
  std::fputc('\n', file);
}

void print_block4(FILE* file, const double* values, int last, const char* title) {
  std::fprintf(file, "%s\n", title);
  for (int r = 0; r <= last; ++r) print_values(file, values + 4 * r, last, "");
}

}  // namespace quorvex
