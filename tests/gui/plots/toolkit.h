// Starts the window toolkit for the tests that paint, when there is a display to paint on.
#pragma once

#include <wx/app.h>
#include <wx/image.h>

#include <cstdlib>

#include "engine/host/launch_options.h"

namespace quorvex::gui {

/// Starts the toolkit once; false without a display.
inline bool toolkit_ready() {
  static const bool ready = [] {
    if (!std::getenv("DISPLAY")) return false;
    static char name[] = "gui_test";
    static char* arguments[] = {name, nullptr};
    int count = 1;
    if (!wxTheApp) wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(count, arguments)) return false;
    wxInitAllImageHandlers();
    launch_options().no_dialogs = true;  // failures are reported in the log only
    return true;
  }();
  return ready;
}

#define NEED_TOOLKIT() \
  if (!toolkit_ready()) GTEST_SKIP() << "no display"

}  // namespace quorvex::gui
