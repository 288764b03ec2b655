// The script's functions of numbers, shared by constant folding and by the evaluation of scalars,
// arrays and basis arrays. Each of those reports an argument outside the domain in its own words.
#pragma once

#include <cmath>

#include "engine/expr/operators.h"

namespace quorvex::scalar_functions {

inline constexpr double kTiny = 1e-300;
inline constexpr double kExpLimit = 690.7755279;  ///< ln 1e300
inline constexpr double kLn10 = 2.302585092994046;
/// SWAGE blends by kSwageScale * atan(kSwageRate * x), which has slope 1 at 0 and is 1/2 at 5.
inline constexpr double kSwageScale = 0.332375833;
inline constexpr double kSwageRate = 3.00864232;
/// The edges of UPULSE are softened over this share of its width.
inline constexpr double kPulseEdge = 0.01;

/// Whether the operator is a pure function of one number, or of two. Inline, as every function
/// value at every rule point asks.
inline bool is_unary(Op op) {
  return op >= Op::negateop && op <= Op::fuzzop && op != Op::upfactor && op != Op::randomf &&
         op != Op::arrayix;
}
inline bool is_binary(Op op) {
  return op >= Op::addop && op <= Op::gammai && op != Op::muladdop && op != Op::mulmulop &&
         op != Op::divdivop;
}

/// False where a function of one number has no value. A negative root counts as having one.
inline bool in_domain(Op op, double x) {
  using enum Op;
  // clang-format off
  switch (op) {
    case acosop: case asinop: return !(std::abs(x) > 1.00001);
    case expop: return !(x > kExpLimit);
    case logop: case log10op: return !(x < 0);
    case recipop: return x != 0;
    case gamma: case eifun: case expint: return x > 0;
    default: return true;
  }
  // clang-format on
}

/// `index` is the node's: an exponent, an order or a variant. The root of a negative number is
/// the negated root of its magnitude.
double unary(Op op, int index, double x);

/// Quotients and powers are those of the C library; `gammai` needs a > 0.
double binary(Op op, double a, double b);

}  // namespace quorvex::scalar_functions
