// The command line, which both programs read with the same switches.
#pragma once

#include <string>
#include <vector>

namespace quorvex {

struct LaunchOptions {
  std::string path;                 ///< the last argument that is no switch
  bool open_script = false;         ///< a file name, -R
  bool run_on_open = false;         ///< -R, -Q, -S; cleared by -E
  bool view_file = false;           ///< -V, or a name with a ".pg" extension
  int plot_version = 0;             ///< the digit of that extension
  bool dxf_mode = false;            ///< -D
  bool minimised = false;           ///< -M, -Q, -S
  bool exit_when_done = false;      ///< -X, -Q, -S
  bool no_dialogs = false;          ///< -S: questions take their default answer
  bool silent = false;              ///< -S: the engine asks nothing
  bool no_settings_file = false;    ///< -NI
  bool no_automesh = false;         ///< -N, -NM
  bool no_consolidate = false;      ///< -NC
  bool flush_logs = false;          ///< -F
  bool parse_only = false;          ///< -P
  bool parse_without_data = false;  ///< -U: parse only, and open no data file
  int untab_width = 0;              ///< -U
  int fault_rate = 0;               ///< -B: injected fatal signals per 256 chances
  int thread_count = 0;             ///< -T

  /// Whether every run ends after its parse, drawing nothing.
  bool ends_after_parse() const { return parse_only || parse_without_data; }
};

/// The options of this process. Written at start-up, before any job exists.
LaunchOptions& launch_options();

/// Applies `arguments` (without the program's name) to `options`, which hold the program's
/// defaults. An unknown switch is reported through the front end and skipped.
void get_params(LaunchOptions& options, const std::vector<std::string>& arguments);

/// Makes `options.path` absolute and, when it names no file, appends the extension that the
/// switches imply. Returns whether the result is an existing file.
bool complete_file_name(LaunchOptions& options);

}  // namespace quorvex
