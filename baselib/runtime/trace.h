#pragma once

#include "baselib/runtime/thread_context.h"

namespace quorvex {

/// Keeps a label, a literal such as "SparseMatrix::multiply", on the thread's trace stack.
class TraceScope {
 public:
  explicit TraceScope(const char* label)
      : stack_(thread_context().trace), depth_(stack_.push(label)) {}
  ~TraceScope() { stack_.cut_to(depth_); }
  TraceScope(const TraceScope&) = delete;
  TraceScope& operator=(const TraceScope&) = delete;

 private:
  TraceStack& stack_;
  int depth_;
};

}  // namespace quorvex
