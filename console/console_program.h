#pragma once

#include <string>
#include <vector>

namespace quorvex {

/// The whole of quorvex-batch. Returns the exit status: 1 when the file is missing or any job
/// failed, else 0.
int run_console_program(const std::vector<std::string>& arguments);

}  // namespace quorvex
