// The windows that every window of the program may reach: the main frame and the About splash.
// Main thread only.
#pragma once

#include <string>

class wxWindow;

namespace quorvex::gui {

/// Null before the main window is made and after it is destroyed.
wxWindow* main_frame();
void set_main_frame(wxWindow* frame);

/// Hides the About splash when it is shown.
void hide_about();
void set_about(wxWindow* about);
wxWindow* about_box();

/// Where the program lives, with a trailing "/".
std::string& program_folder();

}  // namespace quorvex::gui
