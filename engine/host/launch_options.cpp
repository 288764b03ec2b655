#include "engine/host/launch_options.h"

#include <cctype>
#include <charconv>
#include <filesystem>
#include <vector>

#include "baselib/runtime/bstring.h"
#include "engine/host/front_end.h"

namespace quorvex {
namespace {

namespace fs = std::filesystem;

std::string extension_of(const std::string& path) {
  return lower_case(fs::path(path).extension().string());
}

bool is_file(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error) && !fs::is_directory(path, error);
}

void take_file_name(LaunchOptions& options, const std::string& name) {
  options.path = name;
  options.open_script = true;
  const std::string extension = extension_of(name);
  if (!extension.starts_with(".pg")) return;
  options.view_file = true;
  options.plot_version = extension[3] - '0';
}

/// `text` is the switch in upper case, without its minus sign.
bool take_switch(LaunchOptions& o, const std::string& text) {
  int number = 0;
  if (std::isdigit(static_cast<unsigned char>(text[1])))
    std::from_chars(&text[1], text.data() + text.size(), number);
  switch (text[0]) {
    // clang-format off
    case 'B': o.fault_rate = number; return true;
    case 'D': return o.dxf_mode = true;
    case 'E': o.run_on_open = false; return true;
    case 'F': return o.flush_logs = true;
    case 'M': return o.minimised = true;
    case 'P': o.parse_only |= text.size() == 1; return true;
    case 'S': o.no_dialogs = o.silent = true; [[fallthrough]];
    case 'Q': return o.minimised = o.run_on_open = o.exit_when_done = true;
    case 'R': return o.open_script = o.run_on_open = true;
    case 'T': o.thread_count = number; return true;
    case 'U': o.untab_width = number > 0 ? number : 4; return o.parse_without_data = true;
    case 'V': return o.view_file = true;
    case 'X': return o.exit_when_done = true;
    // clang-format on
    case 'N':
      if (text[1] == '\0' || text[1] == 'M') return o.no_automesh = true;
      if (text[1] == 'C') return o.no_consolidate = true;
      if (text[1] == 'I') return o.no_settings_file = true;
  }
  return false;
}

}  // namespace

LaunchOptions& launch_options() {
  static LaunchOptions options;
  return options;
}

void get_params(LaunchOptions& options, const std::vector<std::string>& arguments) {
  std::vector<std::string> invalid;
  for (const std::string& argument : arguments) {
    if (!argument.starts_with('-')) {
      take_file_name(options, argument);
    } else if (argument.size() > 1 && !take_switch(options, upper_case(argument.substr(1)))) {
      invalid.push_back(argument);
    }
  }
  // Told once every switch is read, so that a -S after a bad switch still keeps the box away.
  for (const std::string& argument : invalid)
    front_end().errordlg("", "Invalid Switch\n" + argument +
                                 " is no switch of this program: the help page Command lines "
                                 "(Help/index.html beside it) lists them.");
}

bool complete_file_name(LaunchOptions& options) {
  std::string& path = options.path;
  if (path.empty()) return false;
  std::error_code error;
  if (const fs::path whole = fs::absolute(path, error); !error) path = whole.string();

  const std::string extension = extension_of(path);
  if (is_file(path)) {
    if (extension != ".pde") options.open_script = false;
    return true;
  }
  if (options.dxf_mode) {
    if (extension != ".dxf") path += ".dxf";
  } else if (options.view_file) {
    if (options.plot_version == 0) path += ".pg7";
  } else if (options.open_script && extension != ".pde") {
    path += ".pde";
  }
  return is_file(path);
}

}  // namespace quorvex
