// The "Timing:" lines of the exchange, which go to the thread's output while DEBUG TIMING is on.
#pragma once

#include <cstdint>
#include <cstdio>

#include "baselib/runtime/date_time.h"
#include "baselib/runtime/thread_context.h"

namespace quorvex {

class TimingLines {
 public:
  /// "Timing: <label> Time= <ms> ms" for the time since the previous lap, or since the start.
  void lap(const char* label) { line(label, last_); }
  /// The same for the time since the start.
  void total(const char* label) { line(label, start_); }

 private:
  void line(const char* label, std::uint32_t since) {
    const std::uint32_t now = elapsed_ms(0);
    if (timing_flag)
      std::fprintf(thread_context().out, "Timing: %s Time= %u ms\n", label, now - since);
    last_ = now;
  }

  std::uint32_t start_ = elapsed_ms(0), last_ = start_;
};

}  // namespace quorvex
