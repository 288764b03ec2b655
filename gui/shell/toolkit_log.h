// The toolkit's own warnings, which its libraries would print on the terminal.
#pragma once

namespace quorvex::gui {

/// Has the toolkit's libraries report errors, criticals and warnings through the program's debug
/// log, with the call chain of every thread. Installing it again changes nothing.
void install_toolkit_log();

}  // namespace quorvex::gui
