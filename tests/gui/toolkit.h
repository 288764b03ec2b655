// Starts the window toolkit once for every test of the program that needs it.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>

#include <cstdlib>

#include "engine/host/launch_options.h"

namespace quorvex::gui {

/// False when there is no display to start the toolkit on.
inline bool toolkit_ready() {
  static const bool ready = [] {
    if (!std::getenv("DISPLAY")) return false;
    static char name[] = "gui_test";
    static char* arguments[] = {name, nullptr};
    int count = 1;
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(count, arguments)) return false;
    wxInitAllImageHandlers();
    launch_options().no_dialogs = true;  // failures are reported in the log only
    return true;
  }();
  return ready;
}

}  // namespace quorvex::gui

#define NEED_TOOLKIT() \
  if (!toolkit_ready()) GTEST_SKIP() << "no display"
