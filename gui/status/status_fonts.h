// The fonts of the side panel, made on first use on the main thread and kept until the end.
#pragma once

#include <wx/font.h>

namespace quorvex::gui {

/// The system font in bold: the captions of the gauge and of the status plots.
const wxFont& status_font();
/// The system font at 6 points: the labels of the status plots' axes.
const wxFont& tiny_font();
/// The system font at 8 points: the status plots' legends.
const wxFont& legend_font();

}  // namespace quorvex::gui
