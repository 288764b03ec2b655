// Vectors of double-double numbers.
#pragma once

#include "baselib/vectors/double_double.h"
#include "baselib/vectors/pointer_vector.h"
#include "baselib/vectors/work_pool.h"

namespace quorvex {

class DDVector : public RealVector<DoubleDouble, "DDVector"> {
 public:
  using RealVector::RealVector;

  void assign_doubles(const DVector& values);
  void to_doubles(DVector& out) const;
  void normalize();
  void mul_doubles(const DVector& factors) { prod_mixed(*this, factors); }
  /// Element-wise products, at the length of the first operand.
  void prod_mixed(const DVector& a, const DDVector& b);
  void prod_mixed(const DDVector& a, const DVector& b);
  /// The products are rounded to double.
  void prod_doubles(const DVector& a, const DVector& b);

 private:
  template <class Product>
  void set_products(const auto& a, const auto& b);
};

using DDVector2 = NumericNested<DDVector, DoubleDouble, "DDVector2">;
using DDVectorV = PointerVector<DDVector, "DDVectorV">;
using DDVectorPool = WorkPool<DDVector, "DDVectorPool">;

}  // namespace quorvex
