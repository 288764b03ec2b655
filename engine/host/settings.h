// The user's settings, kept in the file "quorvex7.ini" of the user folder.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "baselib/runtime/bstring_ring.h"
#include "engine/host/front_end.h"

namespace quorvex {

struct Settings {
  static constexpr int kRecentCapacity = 20;
  using Rgb = std::array<int, 3>;

  bool atan2_notice_shown = false;
  bool transfermeshtime_notice_shown = false;
  bool consolidate_output = true;
  bool remember_window = true;
  bool autoloadmesh = true;
  bool autotransfer = true;
  int threads = 1;
  int default_order = 3;
  std::string last_folder;
  std::optional<EditorFont> editor_font;
  std::optional<std::array<Rgb, 4>> editor_colours;  ///< text, keyword, string, comment
  std::array<int, 4> window{};                       ///< x, y, width, height
  BStringRing recent_files{kRecentCapacity};
  int flags = 0;

  /// Makes `path` the newest entry, over the oldest when the list is full.
  void push_recent(std::string path, bool allow_duplicates = false);
  /// The recent files, oldest first: the order of the menu and of the file, which keeps no
  /// place of the newest and so is read back by pushing each in turn.
  std::vector<std::string> recent_paths() const;
  bool operator==(const Settings&) const = default;
};

/// Applies the chapters of a settings file. Returns 0, or the code of the first fault: a stray
/// character, or 0xffff for bad syntax. The chapters before a fault stay applied.
int parse_settings(std::string_view text, Settings& settings);
std::string settings_text(const Settings& settings);

/// The settings of the process. Any thread may use them.
namespace config {

Settings current();
/// Changes them in memory.
void change(const std::function<void(Settings&)>& edit);
/// Starts from the defaults and reads the file; a corrupt one is reported and written anew.
void read_config(const std::string& user_folder);
/// Does nothing before `read_config`, or when the program runs without a settings file.
void write_config();
/// For a notice that is given once per user: true the first time, which is recorded in the file.
bool first_notice(bool Settings::*shown);

}  // namespace config
}  // namespace quorvex
