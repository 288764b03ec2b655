// The windows of the program that every part of the shell reaches. Main thread only.
#pragma once

#include <string>

class wxWindow;

namespace quorvex::gui {

class MainWindow;
class PageStack;

/// Null before the main window is made and after it is destroyed.
MainWindow* main_window();
wxWindow* main_frame();
PageStack* notebook();
void set_shell_windows(MainWindow* window, PageStack* pages);

/// Hides the About splash when it is shown.
void hide_about();
void set_about(wxWindow* about);
wxWindow* about_box();

/// Where the program lives, with a trailing "/".
std::string& program_folder();

}  // namespace quorvex::gui
