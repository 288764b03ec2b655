#pragma once

#include <atomic>
#include <cstdio>
#include <memory>

namespace quorvex {

/// The labels of a thread's active calls. Labels are string literals and are compared by address.
/// Only the owner pushes and pops; any thread may take a `print_chain`.
class TraceStack {
 public:
  static constexpr int kMaxDepth = 8192;
  static constexpr int kTextLimit = 1024;

  TraceStack();
  TraceStack(const TraceStack& source);

  int depth() const { return depth_.load(std::memory_order_relaxed); }
  /// Drops the entries above an earlier depth.
  void cut_to(int depth) { depth_.store(depth, std::memory_order_relaxed); }

  /// Returns the depth before the push.
  int push(const char* label) {
    const int below = depth();
    if (below == kMaxDepth) [[unlikely]]
      overflow();
    items_[below].store(label, std::memory_order_relaxed);
    cut_to(below + 1);
    // A signal handler on this thread must see the label.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return below;
  }
  /// Raises when `label` is not the newest entry, which then stays.
  void pop(const char* label);
  /// Makes `label` the newest entry if it is on the stack.
  void unwind_to(const char* label);

  /// Entry i, counted from the newest at 0; null, or "(null)", beyond the oldest.
  const char* label_at(int i) const;
  const char* name_at(int i) const;

  // The texts live in one buffer that the next call overwrites. None of them allocates.

  /// The newest n labels on one line.
  const char* chain(int n);
  /// Up to n + 1 lines, recursion folded into one.
  const char* traceback_n(int n);
  const char* traceback() { return traceback_n(10); }
  void dump_n(FILE* file, int n);
  void dump(FILE* file) { dump_n(file, 10); }
  void print_chain(FILE* file, int n) const;

 private:
  [[noreturn]] static void overflow();
  [[noreturn]] void leave_error(const char* label) const;
  bool never_used() const { return items_[0].load(std::memory_order_relaxed) == nullptr; }
  void write_chain(char* text, int n) const;

  std::unique_ptr<std::atomic<const char*>[]> items_;
  std::atomic<int> depth_ = 0;
  char text_[kTextLimit] = {};
};

}  // namespace quorvex
