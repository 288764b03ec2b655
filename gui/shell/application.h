// The whole of quorvex-gui.
#pragma once

#include <functional>

namespace quorvex::gui {

/// Runs an event loop under a recovery point. A fatal signal prints its trace; an exception that
/// leaves the loop is told in a box, or on the error stream under -S. Either gives status 1.
int run_event_loop(const std::function<void()>& loop);

/// Runs the window program; returns its exit status.
int run_window_program(int argc, char** argv);

}  // namespace quorvex::gui
