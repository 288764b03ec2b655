#pragma once

#include <cstdio>

#include "baselib/runtime/text_ref.h"

namespace quorvex {

/// printf to the process debug log, after the prefix "[T n] ". Any thread may call it.
[[gnu::format(printf, 1, 2)]] void cprint(const char* format, ...);
[[gnu::format(printf, 1, 2)]] void cprint_noflush(const char* format, ...);

/// The log is standard output until a file is installed; null silences it.
void set_debug_file(FILE* file, bool flush);
FILE* debug_file();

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
