// The dense matrix of doubles: arithmetic, factorisations and eigensolvers.
#pragma once

#include <initializer_list>

#include "baselib/linalg/small_systems.h"
#include "baselib/vectors/vectors.h"

namespace quorvex {

struct MatrixWorkspace;

/// Stands in for a pivot that elimination has made zero.
inline constexpr double kTinyPivot = 1e-20;

/// Shapes that do not fit raise "MATRIX DIMENSION ERROR", and a product into one of its own
/// operands raises "MATRIX OVERWRITE". A singular or indefinite matrix is reported by the result.
class DMatrix : public Matrix<double, "DMatrix"> {
 public:
  using Matrix::Matrix;
  DMatrix() = default;
  /// From a list of rows.
  DMatrix(std::initializer_list<std::initializer_list<double>> values);

  DMatrix& mulc(double factor);
  DMatrix& negate();
  DMatrix& abs();
  DMatrix& scale_rows(const DVector& factors);
  DMatrix& scale_columns(const DVector& factors);
  /// Clears row and column i but for the diagonal element.
  DMatrix& isolate(int i, double diagonal);
  DMatrix& transpose();
  DMatrix& transpose_of(const DMatrix& other);
  DMatrix& symmetrize();
  /// The block's element (1, 1) goes to (r, c).
  DMatrix& put_submatrix(const DMatrix& block, int r, int c);
  DMatrix& add_submatrix(const DMatrix& block, int r, int c);
  /// The sum of squares of the first n elements of row i; of all when n < 1.
  double row_norm2(int i, int n = 0) const;
  /// The sum over t = 1..n of a(i, j0 + t) v[k0 + t].
  static double row_dot(const DMatrix& a, int i, int j0, const DVector& v, int k0, int n);
  double diagonal_product(double x = 1) const;

  // Operands of different shapes give the enclosing shape; a missing entry counts as zero.
  DMatrix& addw(const DMatrix& b, double w) { return set_sumw(*this, b, w); }
  DMatrix& add(const DMatrix& b) { return addw(b, 1); }
  DMatrix& sub(const DMatrix& b) { return addw(b, -1); }
  DMatrix& mul_elements(const DMatrix& b);
  DMatrix& div_elements(const DMatrix& b);
  /// this = a + w b
  DMatrix& set_sumw(const DMatrix& a, const DMatrix& b, double w);
  DMatrix& set_sum(const DMatrix& a, const DMatrix& b) { return set_sumw(a, b, 1); }
  /// The operands must have one shape.
  DMatrix& set_product_elements(const DMatrix& a, const DMatrix& b);

  DMatrix& mult(const DMatrix& a, const DMatrix& b);     ///< this = a b
  DMatrix& mult_tn(const DMatrix& a, const DMatrix& b);  ///< this = a' b
  DMatrix& mult_nt(const DMatrix& a, const DMatrix& b);  ///< this = a b', both of one shape
  DMatrix& gram(const DMatrix& a) { return mult_tn(a, a); }
  /// this = a b in plain double sums; this already has the shape of the product.
  DMatrix& mult_into(const DMatrix& a, const DMatrix& b);
  void mult_vector(DVector& y, const DVector& x) const;                 ///< y = A x
  void mult_vector_add(DVector& y, const DVector& x) const;             ///< y += A x
  void mult_vector_sub(DVector& y, const DVector& x) const;             ///< y -= A x
  void mult_transposed_vector(DVector& y, const DVector& x) const;      ///< y = A' x
  void mult_transposed_vector_add(DVector& y, const DVector& x) const;  ///< y += A' x
  void mult_transposed_vector_sub(DVector& y, const DVector& x) const;  ///< y -= A' x
  /// y = A x and y = A' x for matrices held row by row.
  void mult_vectors(DVector2& y, const DVector2& x) const;
  void mult_transposed_vectors(DVector2& y, const DVector2& x) const;

  /// Crout's LU in place. Returns the sign of the row permutation, or 0 for a zero row.
  /// A pivot that elimination makes zero is replaced by `kTinyPivot`.
  double lu_factor(DVector& scales, LVector& pivots);
  /// Scrambles b, which may be x.
  void lu_solve(DVector& x, DVector& b, const LVector& pivots) const;
  /// Factors in place and substitutes; false when `lu_factor` returns 0.
  bool solve(DVector& x, DVector& b, LVector& pivots);
  /// Becomes the factor L of b (or -b), mirrored, with reciprocals on the diagonal.
  /// False when a pivot was not positive.
  bool cholesky(const DMatrix& b, bool negate = false);
  void cholesky_forward(DVector& y, const DVector& b) const;  ///< L y = b; y is not resized.
  void cholesky_back(DVector& x, const DVector& y) const;     ///< L' x = y; x is not resized.
  /// Gauss-Jordan with full pivoting, in place; false when singular.
  bool invert(MatrixWorkspace& workspace);
  /// this = |a|^(-1/2^k) for a symmetric a; false for a zero eigenvalue.
  bool inverse_root(const DMatrix& a, int k, MatrixWorkspace& workspace);
  double determinant() const;

  // Cramer's rule on the leading block; false, with the outputs untouched, when it is singular.
  bool solve2(double& x1, double& x2, double b1, double b2) const;
  bool solve2_vector(DVector& x, const DVector& b) const { return solve2(x[1], x[2], b[1], b[2]); }
  bool solve2_array(double* x, const double* b) const { return solve2(x[0], x[1], b[0], b[1]); }
  bool solve3(double& x1, double& x2, double& x3, double b1, double b2, double b3) const;
  bool solve3_vector(DVector& x, const DVector& b) const {
    return solve3(x[1], x[2], x[3], b[1], b[2], b[3]);
  }
  bool solve3_point(DPoint3& x, const DPoint3& b) const {
    return solve3(x.x, x.y, x.z, b.x, b.y, b.z);
  }
  bool solve4_values(double& x1, double& x2, double& x3, double& x4, double b1, double b2,
                     double b3, double b4) const;
  bool solve4(DVector& x, const DVector& b) const {
    return solve4_values(x[1], x[2], x[3], x[4], b[1], b[2], b[3], b[4]);
  }

  // Symmetric eigenproblems; column j of a matrix of vectors belongs to value j.
  /// Cyclic Jacobi; destroys the upper triangle. Returns the number of rotations.
  int jacobi_eigen(DVector& values, DMatrix& vectors, MatrixWorkspace& workspace);
  /// Householder's reduction to diagonal d and subdiagonal e[2..n]; this becomes the transform.
  DMatrix& tridiagonalize(DVector& d, DVector& e);
  /// Orders the values by magnitude, and the columns of this alongside.
  DMatrix& sort_eigen(DVector& values);
  DMatrix& sort_complex_eigen(DVector& real, DVector& imaginary);
  /// Becomes the unit eigenvectors of a x = value b x for a definite b, by rising magnitude.
  bool sym_gen_eigen(DVector& values, const DMatrix& a, const DMatrix& b);
  /// The dominant eigenvalue, from the start a ranf() + b, or (b, -b, ...) when a is 0.
  double power_iteration(DVector& x, DVector& y, double a, double b, double tolerance) const;

  /// The QZ method of Moler and Stewart for this x = lambda b x; destroys both matrices.
  /// lambda = (alfr + i alfi) / beta. With `matz`, z receives the vectors (a complex pair as two
  /// columns, real part first), scaled to a largest modulus of 1. `ierr` is 0 on success.
  void qz(DMatrix& b, DVector& alfr, DVector& alfi, DVector& beta, bool matz, DMatrix& z,
          int& ierr);
  void qz_hessenberg(DMatrix& b, bool matz, DMatrix& z);
  void qz_iterate(DMatrix& b, bool matz, DMatrix& z, int& ierr);
  void qz_values(DMatrix& b, DVector& alfr, DVector& alfi, DVector& beta, bool matz, DMatrix& z);
};

/// QL with implicit shifts on the result of `tridiagonalize`; false when it does not converge.
bool tridiagonal_ql(DMatrix& z, DVector& d, DVector& e);

/// Scratch of one thread. The dense routines leave `w0`, `w1` and `m0` to their callers.
struct MatrixWorkspace {
  DVector w0, w1;
  LVector ipiv, indxr, indxc;
  DVector b, z, evals;
  DMatrix m0, V, acopy;
};

/// The calling thread's workspace, which lives until it is released or the thread ends.
MatrixWorkspace& current_matrix_workspace();
void release_current_matrix_workspace();

class DMatrix2 : public Nested<DMatrix, "DMatrix2"> {
 public:
  using Nested::Nested;

  /// `count` matrices of the given order.
  void resize_square(int count, int order);
};

using DMatrixV = PointerVector<DMatrix, "DMatrixV">;
/// Lends matrices by (rows, columns).
using matrixpool = WorkPool<DMatrix, "matrixpool">;

/// Debug prints of values[0..last], and of the leading block of an array with four columns.
void print_values(FILE* file, const double* values, int last, const char* title);
void print_block4(FILE* file, const double* values, int last, const char* title);

}  // namespace quorvex
