// The font and colours that every editor shows, from the settings.
#pragma once

#include <wx/colour.h>
#include <wx/font.h>

#include <array>

#include "engine/host/front_end.h"

namespace quorvex::gui {

/// Text, keyword, string, comment.
using EditorColours = std::array<wxColour, 4>;

EditorColours default_editor_colours();
/// The custom colours of the settings, or the defaults.
EditorColours editor_colours();
/// The system font at normal weight, 10 points.
wxFont default_editor_font();
/// The custom font of the settings, or the default.
wxFont editor_font();

wxFont to_font(const EditorFont& font);
EditorFont from_font(const wxFont& font);
/// "Bold Italic Face 12": weight and style words are empty when normal.
wxString font_description(const wxFont& font);

}  // namespace quorvex::gui
