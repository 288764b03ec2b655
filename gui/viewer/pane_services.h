// What plot panes offer through this folder: printing and the export box.
#pragma once

#include <functional>
#include <optional>
#include <string>

class wxWindow;

namespace quorvex::gui {

/// The file name of the job whose page `window` is; nothing for any other window.
using JobNameOf = std::function<std::optional<std::string>(const wxWindow& window)>;

/// Called once at start-up, before any pane exists. A printed plot is named after the job whose
/// page holds its pane.
void offer_print_and_export(JobNameOf job_name_of);

}  // namespace quorvex::gui
