// Reads a script into a problem.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "engine/problem/pde_data.h"

namespace quorvex {

struct ScriptInput {
  /// Includes and data files are also looked for in its folder.
  std::string path;
  /// Stands in for the file's contents.
  std::optional<std::string> text;
  /// Receives every line that is read, with its number.
  std::FILE* listing = nullptr;
};

/// Fills a problem into which nothing has been parsed yet; its controls and stage may be preset.
/// False when the script cannot be opened. The first fault is thrown as a script error, and what
/// was read before it stays. Several threads may parse at once, each into its own problem.
bool parse_script(PDEData& problem, const ScriptInput& input);

}  // namespace quorvex
