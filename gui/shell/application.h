// The whole of quorvex-gui.
#pragma once

namespace quorvex::gui {

/// Runs the window program; returns its exit status.
int run_window_program(int argc, char** argv);

}  // namespace quorvex::gui
