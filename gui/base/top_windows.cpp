#include "gui/base/top_windows.h"

#include <wx/window.h>

namespace quorvex::gui {
namespace {

wxWindow* the_frame = nullptr;
wxWindow* the_about = nullptr;

}  // namespace

wxWindow* main_frame() { return the_frame; }

void set_main_frame(wxWindow* frame) { the_frame = frame; }

void hide_about() {
  if (the_about && the_about->IsShown()) the_about->Hide();
}

void set_about(wxWindow* about) { the_about = about; }

wxWindow* about_box() { return the_about; }

std::string& program_folder() {
  static std::string folder;
  return folder;
}

}  // namespace quorvex::gui
