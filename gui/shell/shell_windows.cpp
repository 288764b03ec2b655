#include "gui/shell/shell_windows.h"

#include <wx/frame.h>

#include "gui/shell/main_window.h"

namespace quorvex::gui {
namespace {

MainWindow* the_window = nullptr;
PageStack* the_pages = nullptr;
wxWindow* the_about = nullptr;

}  // namespace

MainWindow* main_window() { return the_window; }
wxWindow* main_frame() { return the_window; }
PageStack* notebook() { return the_pages; }

void set_shell_windows(MainWindow* window, PageStack* pages) {
  the_window = window;
  the_pages = pages;
}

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
