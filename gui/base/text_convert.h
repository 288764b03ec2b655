// The one way between the engine's byte strings and the toolkit's strings.
#pragma once

#include <wx/string.h>

#include <string>

namespace quorvex::gui {

/// Reads `text` as UTF-8, or as Latin-1 when it is no valid UTF-8, so no byte is ever lost.
wxString to_wx(const std::string& text);
/// The UTF-8 bytes of `text`.
std::string to_bytes(const wxString& text);

}  // namespace quorvex::gui
