#include "gui/status/status_fonts.h"

#include <wx/settings.h>

namespace quorvex::gui {
namespace {

wxFont system_font() { return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT); }

wxFont normal_at(int points) {
  wxFont font = system_font();
  font.SetPointSize(points);
  font.SetWeight(wxFONTWEIGHT_NORMAL);
  return font;
}

}  // namespace

// Never freed: the toolkit may already be gone when static objects are destroyed.
const wxFont& status_font() {
  static const wxFont* font = new wxFont(system_font().Bold());
  return *font;
}

const wxFont& tiny_font() {
  static const wxFont* font = new wxFont(normal_at(6));
  return *font;
}

const wxFont& legend_font() {
  static const wxFont* font = new wxFont(normal_at(8));
  return *font;
}

}  // namespace quorvex::gui
