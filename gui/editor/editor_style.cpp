#include "gui/editor/editor_style.h"

#include <wx/settings.h>

#include <mutex>

#include "engine/host/settings.h"
#include "graphics/palette.h"
#include "gui/base/text_convert.h"

namespace quorvex::gui {
namespace {

/// Points; a larger size would not fit a line on any screen.
constexpr int kLargestFontSize = 1000;

std::mutex font_mutex;
std::optional<EditorFont> chosen_font;

wxColour named(const char* name) {
  const Rgb rgb = named_rgb(name);
  return {rgb.red, rgb.green, rgb.blue};
}

}  // namespace

EditorColours default_editor_colours() {
  return {named("black"), named("red3"), named("mediumblue"), named("darkgreen")};
}

EditorColours editor_colours() {
  const Settings settings = config::current();
  if (!settings.editor_colours) return default_editor_colours();
  EditorColours colours;
  for (int i = 0; i < 4; ++i) {
    const auto& [r, g, b] = (*settings.editor_colours)[i];
    colours[i] = wxColour(static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                          static_cast<unsigned char>(b));
  }
  return colours;
}

wxFont default_editor_font() {
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  font.SetWeight(wxFONTWEIGHT_NORMAL);
  font.SetPointSize(10);
  return font;
}

wxFont editor_font() {
  const std::optional<EditorFont> font = editor_font_choice();
  return font ? to_font(*font) : default_editor_font();
}

std::optional<EditorFont> editor_font_choice() {
  const std::lock_guard lock{font_mutex};
  return chosen_font;
}

void set_editor_font(const std::optional<EditorFont>& font) {
  const std::lock_guard lock{font_mutex};
  chosen_font = font;
}

wxFont to_font(const EditorFont& font) {
  wxFont made = default_editor_font();
  // The toolkit's weights run from 1 to 1000; beyond that, and for sizes no screen shows, a
  // settings file holds nothing that a font can take.
  if (font.size > 0 && font.size <= kLargestFontSize) made.SetPointSize(font.size);
  if (font.weight > 0 && font.weight <= 1000) made.SetNumericWeight(font.weight);
  made.SetStyle(font.italic ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
  // A face that this machine lacks leaves the toolkit's font unusable; the rest of the choice
  // still holds.
  wxFont faced = made;
  if (!font.face.empty() && faced.SetFaceName(to_wx(font.face))) return faced;
  return made;
}

EditorFont from_font(const wxFont& font) {
  return {.size = font.GetPointSize(),
          .weight = font.GetNumericWeight(),
          .italic = font.GetStyle() == wxFONTSTYLE_ITALIC,
          .face = to_bytes(font.GetFaceName())};
}

wxString font_description(const wxFont& font) {
  const int weight = font.GetNumericWeight();
  const wxString weight_word = weight < 400 ? "Light" : weight > 500 ? "Bold" : "";
  const wxString style_word = font.GetStyle() == wxFONTSTYLE_SLANT    ? "Slant"
                              : font.GetStyle() == wxFONTSTYLE_ITALIC ? "Italic"
                                                                      : "";
  return wxString::Format("%s %s %s %d", weight_word, style_word, font.GetFaceName(),
                          font.GetPointSize());
}

}  // namespace quorvex::gui
