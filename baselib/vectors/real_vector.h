// Vectors of real numbers: combinations, reductions, norms and interpolation.
#pragma once

#include "baselib/vectors/numeric_vector.h"

namespace quorvex {

/// `Wide` accumulates sums and combinations, `Result` is what a reduction returns, and `Scalar`
/// is the type of a combination's coefficients.
template <class T>
struct RealTraits {
  using Wide = T;
  using Result = T;
  using Scalar = double;
};
template <>
struct RealTraits<double> {
  using Wide = long double;
  using Result = double;
  using Scalar = double;
};
template <>
struct RealTraits<float> {
  using Wide = double;
  using Result = double;
  using Scalar = float;
};

/// Running extremes with their indices.
template <class T>
struct Extremes {
  int min_index = 0;
  int max_index = 0;
  T min{};
  T max{};
};

/// A count `n` of 0 stands for the length. A reduction on a pool is reproducible for a given
/// number of workers, and may differ in the last bits between such numbers.
template <class T, ClassName Name>
class RealVector : public NumericVector<T, Name> {
  using Base = NumericVector<T, Name>;

 public:
  using Pool = ServiceThreadVector;
  using Wide = typename RealTraits<T>::Wide;
  using Result = typename RealTraits<T>::Result;
  using Scalar = typename RealTraits<T>::Scalar;
  using Base::Base;

  Base& negate_serial() { return this->negate(); }
  Base& abs_serial() { return this->abs(); }
  Base& add_serial(const Base& other) { return this->add(other); }
  Base& sub_serial(const Base& other) { return this->sub(other); }
  Base& mul_serial(const Base& other) { return this->mul(other); }
  Base& div_serial(const Base& other) { return this->div(other); }
  Base& addw_serial(T w, const Base& other) { return this->addw(w, other); }
  Base& subw_serial(T w, const Base& other) { return this->subw(w, other); }
  Base& addc_serial(T c) { return this->addc(c); }
  Base& subc_serial(T c) { return this->subc(c); }
  Base& mulc_serial(T c) { return this->mulc(c); }
  Base& divc_serial(T c) { return this->divc(c); }
  Base& sum_serial(const Base& a, const Base& b) { return this->sum(a, b); }
  Base& diff_serial(const Base& a, const Base& b) { return this->diff(a, b); }
  Base& prod_serial(const Base& a, const Base& b) { return this->prod(a, b); }
  Base& quot_serial(const Base& a, const Base& b) { return this->quot(a, b); }
  Result selfdot_serial(int n = 0) const { return selfdot(n); }
  Result dot_serial(const Base& other, int n = 0) const { return dot(other, n); }

  Result selfdot(int n = 0, Pool* pool = nullptr) const;
  Result dot(const Base& other, int n = 0, Pool* pool = nullptr) const;
  Result total() const;
  /// NaN when an element is NaN.
  Result max_abs(int n = 0) const;
  Result mean_abs(int n = 0) const { return norm(1, n); }
  Result rms(int n = 0) const { return norm(2, n); }
  /// The power mean (sum |x|^type / n)^(1/type); the largest magnitude from type 9 on.
  Result norm(int type, int n = 0) const;
  /// Widens `record` by the elements; it is first reset unless `keep`.
  void extent_index(Extremes<T>& record, bool keep = false) const;

  // The operands of a combination have equal lengths, which the target takes; it may be one of
  // them.
  /// this = y + a z
  void zaxpy(const Base& y, const Base& z, Pool* pool, Scalar a);
  /// this = y + a z, with the Euclidean norms of the result and of a z.
  void zaxpy(Wide* norm_result, Wide* norm_step, const Base& y, const Base& z, Pool* pool,
             Scalar a);
  /// this = a y + b z
  void twosum(const Base& y, const Base& z, Pool* pool, Scalar a, Scalar b);
  /// this = x + a y + b z
  void threesum(const Base& x, const Base& y, const Base& z, Pool* pool, Scalar a, Scalar b);
  /// this = a x + b y + c z
  void threesum(const Base& x, const Base& y, const Base& z, Pool* pool, Scalar a, Scalar b,
                Scalar c);
  void twosum(const Base& y, const Base& z, Scalar a) { zaxpy(y, z, nullptr, a); }
  void twosum_norms(Wide* norm_result, Wide* norm_step, const Base& y, const Base& z, Scalar a) {
    zaxpy(norm_result, norm_step, y, z, nullptr, a);
  }
  void twosum(const Base& y, const Base& z, Scalar a, Scalar b) { twosum(y, z, nullptr, a, b); }
  void threesum(const Base& x, const Base& y, const Base& z, Scalar a, Scalar b) {
    threesum(x, y, z, nullptr, a, b);
  }
  void threesum(const Base& x, const Base& y, const Base& z, Scalar a, Scalar b, Scalar c) {
    threesum(x, y, z, nullptr, a, b, c);
  }

  Result selfdot_range(int first, int last) const;
  Result dot_range(const Base& other, int first, int last) const;
  void twosum_range(const Base& y, const Base& z, int first, int last, Scalar a);
  /// Gives the two sums of squares, not their roots.
  void twosum_norms_range(Wide* sum_result, Wide* sum_step, const Base& y, const Base& z, int first,
                          int last, Scalar a);
  void twosum_range(const Base& y, const Base& z, int first, int last, Scalar a, Scalar b);
  void threesum_range(const Base& x, const Base& y, const Base& z, int first, int last, Scalar a,
                      Scalar b);
  void threesum_range(const Base& x, const Base& y, const Base& z, int first, int last, Scalar a,
                      Scalar b, Scalar c);

 private:
  void size_combination(const Base& x, const Base& y, const char* label);
  void size_combination(const Base& x, const Base& y, const Base& z, const char* label);
};

class BStringVector;

class DVector : public RealVector<double, "DVector"> {
 public:
  using RealVector::RealVector;

  /// this = c * other; `other` may be this vector.
  DVector& assign_scaled(const DVector& other, double c);
  /// The reciprocal of zero is 1e300.
  DVector& set_reciprocal(const DVector& other);
  DVector& sqrt() { return assign_sqrt(*this); }
  DVector& sqrt_abs() { return assign_sqrt_abs(*this); }
  DVector& assign_sqrt(const DVector& other);
  DVector& assign_sqrt_abs(const DVector& other);
  /// Uniform deviates in [a, b) from the global generator.
  void random_fill(double a, double b);
  void set_subvector(const DVector& other, int at);
  void add_subvector(const DVector& other, int at);
  /// out[0] = smallest and out[1] = largest element.
  void extent(double* out) const;

  // This vector holds the ordinates over the ascending abscissae x; `hint` is that of `locate`.
  /// Linear, and constant beyond the ends.
  double interpolate(const DVector& x, int* hint, double t) const;
  /// Linear, and extending the end intervals.
  static double interpolate_linear(const DVector& y, const DVector& x, int* hint, double t);
  void parabolic_coefficients(DVector& a, DVector& b, const DVector& x) const;
  double parabolic_interpolate(const DVector& a, const DVector& b, const DVector& x, int* hint,
                               double t) const;
  /// The second derivatives y2 of the natural cubic spline.
  void spline_coefficients(DVector& y2, const DVector& x) const;
  double spline_interpolate(const DVector& y2, const DVector& x, int* hint, double t) const;
  double spline_slope(const DVector& y2, const DVector& x, int* hint, double t) const;
  double trapezoid(const DVector& x) const;
  /// Becomes the running integral of y over x.
  void cumulative_trapezoid(const DVector& y, const DVector& x);

  void print_labeled(FILE* file, int from, int to, const NVector& keys, const LVector& numbers,
                     const BStringVector& names, const char* title) const;
  void print_named(FILE* file, int from, int to, const NVector& keys, const BStringVector& names,
                   const char* title) const;
};

/// A `DVector` that is always a view: its lifecycle operations raise.
class DVectorRef : public DVector {
 public:
  DVectorRef() { attach(nullptr, 0); }
  /// A view of `count` values, `first` being element 1.
  DVectorRef(double* first, int count) { attach(first, count); }

  [[noreturn]] void create(int length, int cap = 0);
  [[noreturn]] void resize(int length, int cap = 0);
  [[noreturn]] void release();
};

class SVector : public RealVector<float, "SVector"> {
 public:
  using RealVector::RealVector;

  SVector& assign_double(const DVector& values);
};

}  // namespace quorvex
