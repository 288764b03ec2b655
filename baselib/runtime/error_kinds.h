// Tells the errors that a caller may recover from apart from those that must end the run.
#pragma once

#include "baselib/runtime/errors.h"

namespace quorvex {

/// Whether the error is a fault of the program itself: raised by `trap`, `uncle` or `Exec_Error`,
/// or thrown with the category `stop_exec` by other code. A `Fatal_Error`, a script error, a stop,
/// an interrupt and a system error are not.
bool is_internal_error(const RTException& error);

}  // namespace quorvex
