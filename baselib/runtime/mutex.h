#pragma once

#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <cstdio>

namespace quorvex {

/// A mutex that knows its holder's label. A relock by the holder fails instead of hanging, and
/// `run_protected` frees the mutexes that a faulting body held.
class Mutex {
 public:
  constexpr Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  bool lock(const char* label = "");
  bool trylock(const char* label = "");
  bool unlock(const char* label = "");

  /// For diagnostics only: null and -1 when free.
  const char* owner() const { return owner_.load(std::memory_order_relaxed); }
  int owner_thread() const { return owner_thread_.load(std::memory_order_relaxed); }
  void print_state(FILE* file);

  /// How many mutexes the calling thread holds, and the release of all but the first `count`.
  static int held_count();
  static void release_held(int count);

 private:
  void record_holder(const char* label);

  pthread_mutex_t mutex_ = PTHREAD_ERRORCHECK_MUTEX_INITIALIZER_NP;
  std::atomic<const char*> owner_ = nullptr;
  std::atomic<int> owner_thread_ = -1;
};

/// Holds a mutex for a scope; throws "Locker Error" when it cannot.
class Locker {
 public:
  Locker(Mutex& mutex, const char* label);
  ~Locker() { mutex_.unlock(); }
  Locker(const Locker&) = delete;
  Locker& operator=(const Locker&) = delete;

 private:
  Mutex& mutex_;
};

/// A counting semaphore that starts at 0. A waiter may destroy it as soon as it wakes.
class Semaphore {
 public:
  /// A post beyond `max` throws "Semaphore Overflow"; 0 means no limit.
  explicit Semaphore(int max = 0);
  ~Semaphore();
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  void wait(const char* label = "");
  bool try_wait();
  /// False when no post came within the time.
  bool wait_for(int milliseconds);
  void post(const char* label = "");

 private:
  bool taken(int result);

  sem_t semaphore_;
  const int max_;
  std::atomic<int> count_ = 0;  ///< Kept only under a limit.
};

void sleep_ms(int milliseconds);

}  // namespace quorvex
