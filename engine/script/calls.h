// Calls of built-in functions.
#pragma once

#include <string_view>

#include "engine/script/parse_pde.h"

namespace quorvex::script {

/// "name ( argument , ... )", with the arguments numbered from 1.
struct Call {
  Rhs v;
  /// A letter for each argument: 'e' an expression, 's' a string.
  std::string_view shape;

  const IDRecord& function() const { return *v[1].symbol; }
  Op op() const { return op_from_code(function().index); }
  const ParseValue& name() const { return v[1]; }
  const ParseValue& parenthesis() const { return v.last(); }

  int count() const { return static_cast<int>(shape.size()); }
  bool is_string(int k) const { return shape[k - 1] == 's'; }
  ParseValue& operator[](int k) const { return v[1 + 2 * k]; }
  Tree take(int k) const { return v.take(1 + 2 * k); }

  /// Reports that the function has no form of this shape.
  [[noreturn]] void refuse() const;
};

inline constexpr char kWrongArgumentCount[] = "Wrong Number of Arguments";

/// The reference to the FIT record of a function whose value is not local to a point: an integral,
/// an extremum, a projection or a boundary position. Null for any other function.
Tree nonlocal_call(ParsePde& parser, const Call& call);

}  // namespace quorvex::script
