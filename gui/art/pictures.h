// The program's own pictures, drawn in code.
#pragma once

#include <wx/bitmap.h>
#include <wx/icon.h>

#include <vector>

namespace quorvex::gui {

struct ToolPicture {
  wxBitmap normal;
  wxBitmap disabled;
};

/// 32 x 32.
wxIcon program_icon();
/// 18 x 18, in the order of the tool column: new, open, save, print, domain, run, stop, editor,
/// plots, help.
std::vector<ToolPicture> tool_pictures();
/// 18 x 18: script, running, idle, viewer.
std::vector<wxBitmap> tab_pictures();

}  // namespace quorvex::gui
