// How the classes of operands combine. Private to this folder.
#pragma once

#include <algorithm>

#include "engine/expr/tree.h"

namespace quorvex {

/// The higher class, except that unclassified absorbs everything and that only a product of a
/// variable and the eigenvalue is an eigenvalue term.
constexpr RhsClass merge_rhs(RhsClass a, RhsClass b, bool product = false) {
  const auto [low, high] = std::minmax(a, b);
  if (low == RhsClass::NoRHSclass) return low;
  return !product && low == RhsClass::Varex ? low : high;
}

/// The class of a sum, difference, product or quotient; Undefined for a pair without meaning.
constexpr ValueClass arithmetic_class(Op op, ValueClass left, ValueClass right) {
  if (left > ValueClass::Deleted || right > ValueClass::Deleted) return ValueClass::Scalar;
  if (left == ValueClass::Deleted || right == ValueClass::Deleted) return ValueClass::Undefined;
  // Rows: the left operand; columns: the right one; both in the order of kLetters.
  constexpr std::string_view kLetters = "SVCAMT";
  constexpr const char* kSum[] = {"SVCAM.", "VV....", "C.C...", "A..A..", "M...M.", "....TT"};
  constexpr const char* kProduct[] = {"SVCAMT", "VT....", "C.C.MT", "A..A..", "M..AM.", "T.T..."};
  constexpr const char* kQuotient[] = {"S.CAM.", "V.V.V.", "C.C...", "A..AA.", "M...M.", "T....."};
  const auto* table = op == Op::mulop ? kProduct : op == Op::divop ? kQuotient : kSum;
  const auto code = kLetters.find(table[static_cast<int>(left)][static_cast<int>(right)]);
  return code == kLetters.npos ? ValueClass::Undefined : static_cast<ValueClass>(code);
}

/// Row and column (1 to 3) of one of the nine tensor component operators.
constexpr std::pair<int, int> tensor_entry(Op op) {
  const int offset = static_cast<int>(op) - static_cast<int>(Op::txxcomp);
  return {offset / 3 + 1, offset % 3 + 1};
}
constexpr bool is_tensor_component(Op op) { return op >= Op::txxcomp && op <= Op::tzzcomp; }
/// 1 to 3 for `vxcomp`, `vycomp` and `vzcomp`.
constexpr int vector_component(Op op) {
  return static_cast<int>(op) - static_cast<int>(Op::vxcomp) + 1;
}

}  // namespace quorvex
