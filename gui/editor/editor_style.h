// The font and colours that every editor shows: the colours from the settings, the font as the
// settings reader and the preferences give it.
#pragma once

#include <wx/colour.h>
#include <wx/font.h>

#include <array>
#include <optional>

#include "engine/host/front_end.h"

namespace quorvex::gui {

/// Text, keyword, string, comment.
using EditorColours = std::array<wxColour, 4>;

EditorColours default_editor_colours();
/// The custom colours of the settings, or the defaults.
EditorColours editor_colours();
/// The system font at normal weight, 10 points.
wxFont default_editor_font();
/// The custom font of every editor, or the default. Main thread.
wxFont editor_font();
/// The custom font as chosen, which the settings file keeps though this machine may show another
/// in its place; none for the default. Any thread.
std::optional<EditorFont> editor_font_choice();
/// Any thread; the editors take it when their styles are set again.
void set_editor_font(const std::optional<EditorFont>& font);

wxFont to_font(const EditorFont& font);
EditorFont from_font(const wxFont& font);
/// "Bold Italic Face 12": weight and style words are empty when normal.
wxString font_description(const wxFont& font);

}  // namespace quorvex::gui
