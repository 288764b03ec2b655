// What plot panes offer through this folder: printing and the export box.
#pragma once

namespace quorvex::gui {

/// Called once at start-up, before any pane exists.
void offer_print_and_export();

}  // namespace quorvex::gui
