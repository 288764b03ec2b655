#include "baselib/vectors/real_vector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <type_traits>

#include "baselib/runtime/numeric.h"
#include "baselib/runtime/thread_context.h"
#include "baselib/vectors/double_double.h"
#include "baselib/vectors/kernels.h"
#include "baselib/vectors/running_sums.h"

namespace quorvex {
namespace {

double root(double x) { return std::sqrt(x); }
DoubleDouble root(DoubleDouble x) { return dd_sqrt(x); }

/// Adds what `partial` gives for each worker's range, in the order of the workers.
template <class Sum, class Partial>
Sum reduce(ServiceThreadVector* pool, int n, const char* label, Partial partial) {
  const int workers = worker_count(pool);
  if (workers == 1) return partial(1, n);
  std::array<Sum, kMaxThreads> sums;
  run_kernel(pool, n, label,
             [&](int first, int last, int worker) { sums[worker - 1] = partial(first, last); });
  Sum total{};
  for (int w = 0; w < workers; ++w) total += sums[w];
  return total;
}

/// The sum of term(i) over first..last. A hardware type keeps four running sums and then adds
/// their total: an extended addition takes several cycles to give its result, and a single sum
/// would wait on each one. Double-double sums run in index order, which is part of their result.
template <class Wide, class Term>
Wide running_sum(std::ptrdiff_t first, std::ptrdiff_t last, Term term) {
  if constexpr (!std::is_floating_point_v<Wide>) {
    Wide sum{};
    for (std::ptrdiff_t i = first; i <= last; ++i) sum += term(i);
    return sum;
  } else {
    FourRunningSums<Wide> sums;
    sums.add(first, last, term);
    return sums.total();
  }
}

template <class Wide>
struct SquareSums {
  Wide result, step;

  void operator+=(const SquareSums& other) {
    result += other.result;
    step += other.step;
  }
};

}  // namespace

template <class T, ClassName Name>
auto RealVector<T, Name>::selfdot_range(int first, int last) const -> Result {
  const T* x = this->data;
  return Result(
      running_sum<Wide>(first, last, [x](std::ptrdiff_t i) { return Wide(x[i] * x[i]); }));
}

template <class T, ClassName Name>
auto RealVector<T, Name>::dot_range(const Base& other, int first, int last) const -> Result {
  const T *x = this->data, *y = other.data;
  return Result(
      running_sum<Wide>(first, last, [x, y](std::ptrdiff_t i) { return Wide(x[i]) * Wide(y[i]); }));
}

template <class T, ClassName Name>
auto RealVector<T, Name>::selfdot(int n, Pool* pool) const -> Result {
  if (worker_count(pool) == 1) return dot(*this, n);
  const char* label = kLabel<Name, "::selfdot">.text;
  if (n == 0) n = this->len;
  this->require(*this, n, label);
  return Result(reduce<Wide>(pool, n, label,
                             [&](int first, int last) { return selfdot_range(first, last); }));
}

template <class T, ClassName Name>
auto RealVector<T, Name>::dot(const Base& other, int n, Pool* pool) const -> Result {
  const char* label = kLabel<Name, "::dot">.text;
  if (n == 0) n = this->len;
  this->require(*this, n, label);
  this->require(other, n, label);
  return Result(reduce<Wide>(pool, n, label,
                             [&](int first, int last) { return dot_range(other, first, last); }));
}

template <class T, ClassName Name>
auto RealVector<T, Name>::total() const -> Result {
  Wide sum{};
  for (const T& x : *this) sum += Wide(x);
  return Result(sum);
}

template <class T, ClassName Name>
auto RealVector<T, Name>::max_abs(int n) const -> Result {
  if (n == 0) n = this->len;
  this->require(*this, n, kLabel<Name, "::max_abs">.text);
  T largest{};
  for (int i = 1; i <= n; ++i) {
    const T x = magnitude(this->data[i]);
    if (x <= largest) continue;
    if (std::isnan(double(x))) return x;
    largest = x;
  }
  return largest;
}

template <class T, ClassName Name>
auto RealVector<T, Name>::norm(int type, int n) const -> Result {
  constexpr int kMaximumNorm = 9;
  if (n == 0) n = this->len;
  if (n == 0 || type >= kMaximumNorm) return max_abs(n);
  this->require(*this, n, kLabel<Name, "::norm">.text);
  const auto mean = [&](auto power) {
    Wide sum{};
    for (int i = 1; i <= n; ++i) sum += power(Wide(magnitude(this->data[i])));
    return Result(sum / Wide(n));
  };
  const auto square = [](Wide x) { return x * x; };
  switch (type) {
    case 1: return mean([](Wide x) { return x; });
    case 2: return root(mean(square));
    case 4: return root(root(mean([&](Wide x) { return square(square(x)); })));
    case 8: return root(root(root(mean([&](Wide x) { return square(square(square(x))); }))));
  }
  return std::exp(std::log(double(mean([&](Wide x) { return ipow(double(x), type); }))) / type);
}

template <class T, ClassName Name>
void RealVector<T, Name>::extent_index(Extremes<T>& record, bool keep) const {
  constexpr Scalar kLargest = std::numeric_limits<Scalar>::max();
  if (!keep) record = {0, 0, kLargest, -kLargest};
  for (int i = 1; i <= this->len; ++i) {
    const T x = this->data[i];
    if (x < record.min) {
      record.min = x;
      record.min_index = i;
    }
    if (x > record.max) {
      record.max = x;
      record.max_index = i;
    }
  }
}

// Combinations: each element is formed in the wide type and rounded once.

template <class T, ClassName Name>
void RealVector<T, Name>::twosum_range(const Base& y, const Base& z, int first, int last,
                                       Scalar a) {
  for (std::ptrdiff_t i = first; i <= last; ++i)
    this->data[i] = T(Wide(y.data[i]) + Wide(z.data[i]) * Wide(a));
}

template <class T, ClassName Name>
void RealVector<T, Name>::twosum_norms_range(Wide* sum_result, Wide* sum_step, const Base& y,
                                             const Base& z, int first, int last, Scalar a) {
  SquareSums<Wide> sums{};
  for (std::ptrdiff_t i = first; i <= last; ++i) {
    const Wide step = Wide(z.data[i]) * Wide(a);
    const T value = this->data[i] = T(Wide(y.data[i]) + step);
    sums += {value * value, step * step};
  }
  *sum_result = sums.result;
  *sum_step = sums.step;
}

template <class T, ClassName Name>
void RealVector<T, Name>::twosum_range(const Base& y, const Base& z, int first, int last, Scalar a,
                                       Scalar b) {
  for (std::ptrdiff_t i = first; i <= last; ++i)
    this->data[i] = T(Wide(y.data[i]) * Wide(a) + Wide(z.data[i]) * Wide(b));
}

template <class T, ClassName Name>
void RealVector<T, Name>::threesum_range(const Base& x, const Base& y, const Base& z, int first,
                                         int last, Scalar a, Scalar b) {
  for (std::ptrdiff_t i = first; i <= last; ++i)
    this->data[i] = T(Wide(x.data[i]) + Wide(y.data[i]) * Wide(a) + Wide(z.data[i]) * Wide(b));
}

template <class T, ClassName Name>
void RealVector<T, Name>::threesum_range(const Base& x, const Base& y, const Base& z, int first,
                                         int last, Scalar a, Scalar b, Scalar c) {
  for (std::ptrdiff_t i = first; i <= last; ++i)
    this->data[i] =
        T(Wide(x.data[i]) * Wide(a) + Wide(y.data[i]) * Wide(b) + Wide(z.data[i]) * Wide(c));
}

template <class T, ClassName Name>
void RealVector<T, Name>::size_combination(const Base& x, const Base& y, const char* label) {
  size_combination(x, y, y, label);
}

template <class T, ClassName Name>
void RealVector<T, Name>::size_combination(const Base& x, const Base& y, const Base& z,
                                           const char* label) {
  if (y.len != x.len) length_error(x.len, y.len, label);
  if (z.len != x.len) length_error(x.len, z.len, label);
  if (this->len != x.len) this->resize(x.len, std::min(x.capacity(), y.capacity()));
}

template <class T, ClassName Name>
void RealVector<T, Name>::zaxpy(const Base& y, const Base& z, Pool* pool, Scalar a) {
  size_combination(y, z, kLabel<Name, "::twosum">.text);
  run_kernel(pool, this->len, kLabel<Name, "::zaxpy">.text,
             [&](int first, int last, int) { twosum_range(y, z, first, last, a); });
}

template <class T, ClassName Name>
void RealVector<T, Name>::zaxpy(Wide* norm_result, Wide* norm_step, const Base& y, const Base& z,
                                Pool* pool, Scalar a) {
  size_combination(y, z, kLabel<Name, "::twosum">.text);
  const auto partial = [&](int first, int last) {
    SquareSums<Wide> sums;
    twosum_norms_range(&sums.result, &sums.step, y, z, first, last, a);
    return sums;
  };
  const auto sums =
      reduce<SquareSums<Wide>>(pool, this->len, kLabel<Name, "::zaxpy">.text, partial);
  *norm_result = root(Result(sums.result));
  *norm_step = root(Result(sums.step));
}

template <class T, ClassName Name>
void RealVector<T, Name>::twosum(const Base& y, const Base& z, Pool* pool, Scalar a, Scalar b) {
  const char* label = kLabel<Name, "::twosum">.text;
  size_combination(y, z, label);
  run_kernel(pool, this->len, label,
             [&](int first, int last, int) { twosum_range(y, z, first, last, a, b); });
}

template <class T, ClassName Name>
void RealVector<T, Name>::threesum(const Base& x, const Base& y, const Base& z, Pool* pool,
                                   Scalar a, Scalar b) {
  const char* label = kLabel<Name, "::threesum">.text;
  size_combination(x, y, z, label);
  run_kernel(pool, this->len, label,
             [&](int first, int last, int) { threesum_range(x, y, z, first, last, a, b); });
}

template <class T, ClassName Name>
void RealVector<T, Name>::threesum(const Base& x, const Base& y, const Base& z, Pool* pool,
                                   Scalar a, Scalar b, Scalar c) {
  const char* label = kLabel<Name, "::threesum">.text;
  size_combination(x, y, z, label);
  run_kernel(pool, this->len, label,
             [&](int first, int last, int) { threesum_range(x, y, z, first, last, a, b, c); });
}

template class RealVector<float, "SVector">;
template class RealVector<double, "DVector">;
template class RealVector<DoubleDouble, "DDVector">;

}  // namespace quorvex
