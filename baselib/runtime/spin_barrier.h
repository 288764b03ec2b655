// A barrier for the workers of one pool call that meet many times in a few milliseconds.
#pragma once

#include <sched.h>

#include <atomic>

namespace quorvex {

/// Holds each of `count` threads until all have arrived, as often as needed. A wait lasts about
/// a microsecond, far less than a sleep and a wake-up cost, so the threads spin (giving way now
/// and then to any thread with work, should there be more threads than cores).
class SpinBarrier {
 public:
  explicit SpinBarrier(int count) : count_(count), waiting_(count) {}

  /// Everything a thread wrote before arriving is seen by every thread after it leaves. A thread
  /// that fails never arrives, so the others stop waiting, and return false, once give_up() holds.
  template <class GiveUp>
  bool arrive_and_wait(GiveUp give_up) {
    const unsigned round = round_.load(std::memory_order_acquire);
    if (waiting_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      waiting_.store(count_, std::memory_order_relaxed);
      round_.store(round + 1, std::memory_order_release);
      return true;
    }
    for (int spins = 1; round_.load(std::memory_order_acquire) == round; ++spins) {
      if (give_up()) return false;
      if (spins % kSpinsPerYield == 0) sched_yield();
    }
    return true;
  }

 private:
  static constexpr int kSpinsPerYield = 256;

  const int count_;
  alignas(64) std::atomic<int> waiting_;
  alignas(64) std::atomic<unsigned> round_ = 0;
};

}  // namespace quorvex
