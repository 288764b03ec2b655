// A thread of the program's own kind that runs one function, as an engine thread would.
#pragma once

#include <cstdio>
#include <functional>
#include <utility>

#include "baselib/runtime/thread.h"

namespace quorvex::testing_support {

class BodyThread : public BThread {
 public:
  explicit BodyThread(std::function<void()> body)
      : BThread(stdout, stdout), body_(std::move(body)) {}
  ~BodyThread() override { wait_finish(); }

 private:
  void run() override { body_(); }
  std::function<void()> body_;
};

}  // namespace quorvex::testing_support
