// Names from outside files that a generated script puts between quotes.
#pragma once

#include <string>

namespace quorvex {

/// The name between the quote character it does not hold, "'" by preference; empty when it holds
/// both, or a line break, so that no name can end its quotes and add statements to a script.
inline std::string quoted_name(const std::string& name) {
  if (name.find_first_of("\r\n") != std::string::npos) return {};
  if (name.find('\'') == std::string::npos) return "'" + name + "'";
  if (name.find('"') == std::string::npos) return "\"" + name + "\"";
  return {};
}

}  // namespace quorvex
