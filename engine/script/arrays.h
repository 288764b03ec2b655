// Array and matrix definitions, lists of numbers, and the ranges that fills and tabulations run
// over.
#pragma once

#include <vector>

#include "engine/script/parse_pde.h"

namespace quorvex::script {

/// Each <coord.range> enters its name as the next argument of `kTableFunction`, and leaves its
/// values in `reals`.
struct RangeState {
  /// What the name of each range meant outside, null for nothing; for `Modifier::intercept_params`.
  std::vector<const IDRecord*> outer_names;
};

/// Opens the scope of the range names; `symtab::unnest` closes it.
void open_ranges(ParsePde& parser);

/// The elements of the named array, which must be constant.
std::vector<double> constant_elements(ParsePde& parser, const ParseValue& name);

/// The elements of an array or the rows of a matrix, whether it was given by them or by an
/// expression. Copies.
TreeVector array_elements(ParsePde& parser, int parameter);
TreeVector2 matrix_rows(ParsePde& parser, int parameter);

}  // namespace quorvex::script
