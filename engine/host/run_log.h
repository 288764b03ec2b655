// The run log, which tells a user how a run went.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace quorvex {

/// Writing does nothing while the log is closed. Texts bring their own line breaks.
class RunLog {
 public:
  /// Starts a new file with the program's identity; a fatal error when it cannot be made.
  void open(const std::string& path);
  /// Writes to another job's log, as a batch slave does.
  void share(const RunLog& master) { file_ = master.file_; }
  void close() { file_.reset(); }
  /// Null while closed.
  std::FILE* file() const { return file_.get(); }

  /// Elapsed times count from here.
  void restart_clock();

  void write(const std::string& text);
  [[gnu::format(printf, 2, 3)]] void print(const char* format, ...);
  /// Writes " +hh:mm:ss| " and the text.
  void log_elapsed_time(const std::string& text = {});
  /// The same, flushed.
  void log_report(const std::string& text);
  /// False when anything written so far did not reach the file.
  bool flush();

 private:
  std::shared_ptr<std::FILE> file_;
  long long start_seconds_ = 0;
};

}  // namespace quorvex
