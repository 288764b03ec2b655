#include "gui/shell/shell_windows.h"

#include <wx/frame.h>

#include "gui/shell/main_window.h"

namespace quorvex::gui {
namespace {

MainWindow* the_window = nullptr;
PageStack* the_pages = nullptr;

}  // namespace

MainWindow* main_window() { return the_window; }
PageStack* notebook() { return the_pages; }

void set_shell_windows(MainWindow* window, PageStack* pages) {
  the_window = window;
  the_pages = pages;
  set_main_frame(window);
}

}  // namespace quorvex::gui
