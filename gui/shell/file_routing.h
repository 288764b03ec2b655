// Opening a file by its extension: scripts, drawings and surface meshes become script pages,
// anything else a text page. The Open command and a drop share it, with their own messages.
#pragma once

#include <string>
#include <vector>

class wxWindow;

namespace quorvex::gui {

enum class OpenRoute { open_command, drop };

/// False when the file was not opened because of a failure or a refusal.
bool open_routed(const std::string& path, OpenRoute route);

/// Makes files dropped on `window` open as pages.
void accept_drops(wxWindow& window);

}  // namespace quorvex::gui
