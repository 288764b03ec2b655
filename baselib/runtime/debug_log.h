#pragma once

#include <cstdio>

#include "baselib/runtime/text_ref.h"

namespace quorvex {

/// printf to the process debug log, after the prefix "[T n] ". Any thread may call it.
[[gnu::format(printf, 1, 2)]] void cprint(const char* format, ...);
[[gnu::format(printf, 1, 2)]] void cprint_noflush(const char* format, ...);

/// The log is standard output until a file is installed; null silences it.
void set_debug_file(FILE* file, bool flush);
/// The log, or null while the calling thread's lines to it are dropped.
FILE* debug_file();

/// Whether the calling thread's lines to the debug log are dropped.
bool debug_log_muted();
void mute_debug_log(bool muted);

/// Drops the calling thread's lines to the debug log while it lives: what a caller tries and
/// then discards, such as a trial that cannot be evaluated, must not read as the run's failure
/// where that log is the console. The worker pool mutes the threads that serve a muted call.
class DebugLogMute {
 public:
  DebugLogMute() : was_(debug_log_muted()) { mute_debug_log(true); }
  DebugLogMute(const DebugLogMute&) = delete;
  DebugLogMute& operator=(const DebugLogMute&) = delete;
  ~DebugLogMute() { mute_debug_log(was_); }

 private:
  bool was_;
};

/// What new job threads start with as their output files.
void set_default_output(FILE* file);
FILE* default_output();

/// fprintf that accepts a null file.
[[gnu::format(printf, 2, 3)]] void print_to(FILE* file, const char* format, ...);

/// Opens a text file for writing; gives standard output when that fails.
FILE* open_write_or_stdout(TextRef name);
/// Closes a file; null is ignored and the standard streams are only flushed.
void close_file(FILE* file);

}  // namespace quorvex
