#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "baselib/runtime/recovery.h"
#include "baselib/runtime/text_ref.h"

namespace quorvex {
namespace platform {

int error_number();
std::string error_text();
/// Logs the label and shows the last line that lsof lists for this process.
void show_open_files(TextRef label);

// Folder names end in '/', unless they are empty because the folder is not known.

std::string get_cwd();
/// Ends the process when the program cannot find itself.
std::string exe_dir();
std::string home_dir();
/// Makes the folder `name` in the home folder, if it is not there yet.
std::string make_user_dir(TextRef name);
/// 0 on success.
int change_dir(TextRef path);

/// False, with the results untouched, when there is no such file.
bool stat_file(TextRef name, bool& owner_writable, bool& is_directory, std::int64_t& size);
/// It exists and is not a folder.
bool is_file(TextRef name);
/// It is a plain file, or a link to one. A device or a pipe may never end, or never begin, so
/// a reader of the files a user names takes only plain ones.
bool is_plain_file(TextRef name);

/// Whether a character waits on standard input; it stays there.
bool key_pressed();

}  // namespace platform

// Hooks for heap diagnostics and start-up, which have nothing to do on this platform.
inline void heap_dump(FILE* = nullptr, bool = false) {}
inline int heap_summary(FILE* = nullptr, TextRef = {}) { return 1; }
inline void startup_hook() {}

}  // namespace quorvex
