// The windows of the program that every part of the shell reaches. Main thread only.
#pragma once

#include "gui/base/top_windows.h"

namespace quorvex::gui {

class MainWindow;
class PageStack;

/// Null before the main window is made and after it is destroyed.
MainWindow* main_window();
PageStack* notebook();
/// Also makes `window` the main frame.
void set_shell_windows(MainWindow* window, PageStack* pages);

}  // namespace quorvex::gui
