#include "engine/host/run_log.h"

#include <cerrno>
#include <cstdarg>
#include <ctime>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/identity.h"
#include "engine/host/launch_options.h"

namespace quorvex {

void RunLog::open(const std::string& path) {
  close();
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file && errno == EACCES)
    Fatal_Error("Problem folder is not writable.\n Copy your script to a writable folder");
  if (!file) Fatal_Error("Can't Open Log File " + path);
  file_.reset(file, [](std::FILE* open_file) { std::fclose(open_file); });
  restart_clock();
  write(title_line().str() + "\n(Times listed are wall-clock times, not charged CPU).\n");
  flush();
}

void RunLog::restart_clock() { start_seconds_ = std::time(nullptr); }

void RunLog::write(const std::string& text) { print("%s", text.c_str()); }

void RunLog::print(const char* format, ...) {
  if (!file_) return;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(file(), format, arguments);
  va_end(arguments);
  if (launch_options().flush_logs) flush();
}

void RunLog::log_elapsed_time(const std::string& text) {
  const int seconds = start_seconds_ ? static_cast<int>(std::time(nullptr) - start_seconds_) : 0;
  print(" +%02d:%02d:%02d| %s", seconds / 3600, seconds / 60 % 60, seconds % 60, text.c_str());
}

void RunLog::log_report(const std::string& text) {
  log_elapsed_time(text);
  flush();
}

bool RunLog::flush() { return !file_ || (std::fflush(file()) == 0 && !std::ferror(file())); }

}  // namespace quorvex
