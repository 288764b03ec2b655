// The box that asks how a picture is exported: format, size and pen.
#pragma once

#include <string>

class wxWindow;

namespace quorvex::gui {

/// Shows the box modally over `parent`, starting from the program's export settings, which keep
/// the choices. True for OK. `aspect` is the picture's width over its height.
bool ask_export(wxWindow* parent, const std::string& title, double aspect);

}  // namespace quorvex::gui
