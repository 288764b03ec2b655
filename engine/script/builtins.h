#pragma once

#include "engine/problem/id_record.h"

namespace quorvex::script {

/// The functions, differential operators and constants that every script knows. A script cannot
/// hide or redefine them.
IDTable builtin_names();

}  // namespace quorvex::script
