// String expressions. Their value is the `text` of a parse value.
#pragma once

#include <string>

#include "engine/script/parse_pde.h"

namespace quorvex::script {

/// What "$NAME" adds to the name of an included file: the stage number, a parameter's value as an
/// integer, or a named string; nothing for any other name.
std::string include_name_text(ParsePde& parser, const ParseValue& name);

}  // namespace quorvex::script
