// The VARIABLES and GLOBAL VARIABLES sections.
#pragma once

#include <vector>

#include "engine/script/parse_pde.h"

namespace quorvex::script {

/// Turns the name of a variable array into that of its element `index`, and returns the element.
/// Null, with nothing changed, for any other name.
IDRecord* indexed_var(ParsePde& parser, ParseValue& name, const ParseValue& index);

/// One scalar variable behind a name, and the operator that takes its part of a value.
struct VariablePart {
  int variable;
  Op selector;  ///< `undef` where the name is that variable itself

  /// A copy of the value, under the selector.
  Tree part_of(TreeRef value) const;
};

/// The parts of a plain, global, COMPLEX or VECTOR variable; any other name is a script error.
std::vector<VariablePart> variable_parts(const ParseValue& name);

/// Refuses a value that is not of the variable's class: a number for a plain variable, a complex
/// value for a COMPLEX one, a vector for a VECTOR one. Names of other kinds pass.
void require_value_class(ParsePde& parser, const ParseValue& name, MutableTreeRef value);

}  // namespace quorvex::script
