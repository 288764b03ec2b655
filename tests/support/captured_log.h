#pragma once

#include <cstdio>
#include <string>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/thread_context.h"

namespace quorvex::testing_support {

/// A C stream whose contents can be read back.
class CapturedFile {
 public:
  CapturedFile() = default;
  CapturedFile(const CapturedFile&) = delete;
  ~CapturedFile() { std::fclose(file_); }

  operator FILE*() const { return file_; }
  std::string text() const {
    std::string all(std::ftell(file_), '\0');
    std::rewind(file_);
    all.resize(std::fread(all.data(), 1, all.size(), file_));
    std::fseek(file_, 0, SEEK_END);
    return all;
  }
  bool contains(const std::string& piece) const { return text().find(piece) != std::string::npos; }

 private:
  FILE* file_ = std::tmpfile();
};

/// Diverts the debug log and the calling thread's output file for a scope.
struct CapturedLog {
  CapturedLog() {
    set_debug_file(log, true);
    thread_context().out = out;
  }
  ~CapturedLog() {
    set_debug_file(previous_log, false);
    thread_context().out = previous_out;
  }

  CapturedFile log;
  CapturedFile out;
  FILE* previous_log = debug_file();
  FILE* previous_out = thread_context().out;
};

/// What the body throws; category `no_error` when it returns.
template <class Body>
RTException raised_by(Body body) {
  try {
    body();
  } catch (const RTException& e) {
    return e;
  }
  return {};
}

}  // namespace quorvex::testing_support
