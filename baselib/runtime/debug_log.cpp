#include "baselib/runtime/debug_log.h"

#include <cstdarg>

#include "baselib/runtime/mutex.h"
#include "baselib/runtime/thread_context.h"

namespace quorvex {
namespace {

constinit Mutex log_mutex;
constinit std::atomic<bool> flush_log = false;
constinit thread_local bool log_muted = false;

std::atomic<FILE*>& log_slot() {
  static std::atomic<FILE*> file = stdout;
  return file;
}

std::atomic<FILE*>& default_output_slot() {
  static std::atomic<FILE*> file = stdout;
  return file;
}

void write_log(bool flush, const char* format, va_list args) {
  // The lock fails when a signal handler interrupts this very function; it must still write.
  const bool locked = log_mutex.lock("cprint");
  if (FILE* file = debug_file()) {
    std::fprintf(file, "[T %d] ", thread_number());
    std::vfprintf(file, format, args);
    if (flush) std::fflush(file);
  }
  if (locked) log_mutex.unlock();
}

}  // namespace

std::string format_text(const char* format, ...) {
  char small[256];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (length < 0) return {};
  if (length < static_cast<int>(sizeof small)) return std::string(small, length);
  std::string text(length, '\0');
  va_start(args, format);
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  return text;
}

void cprint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  write_log(flush_log, format, args);
  va_end(args);
}

void cprint_noflush(const char* format, ...) {
  va_list args;
  va_start(args, format);
  write_log(false, format, args);
  va_end(args);
}

void print_to(FILE* file, const char* format, ...) {
  if (!file) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(file, format, args);
  va_end(args);
}

void set_debug_file(FILE* file, bool flush) {
  Locker lock{log_mutex, "set_debug_file"};
  log_slot() = file;
  flush_log = flush;
}

FILE* debug_file() { return log_muted ? nullptr : log_slot().load(); }
bool debug_log_muted() { return log_muted; }
void mute_debug_log(bool muted) { log_muted = muted; }
void set_default_output(FILE* file) { default_output_slot() = file; }
FILE* default_output() { return default_output_slot(); }

FILE* open_write_or_stdout(TextRef name) {
  FILE* file = std::fopen(name.str().c_str(), "we");
  return file ? file : stdout;
}

void close_file(FILE* file) {
  if (file == stdout || file == stderr)
    std::fflush(file);
  else if (file)
    std::fclose(file);
}

}  // namespace quorvex
