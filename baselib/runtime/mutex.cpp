#include "baselib/runtime/mutex.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/thread_context.h"

namespace quorvex {
namespace {

/// The mutexes that this thread holds, oldest first. Locks never nest nearly this deep.
constexpr int kMaxHeld = 64;
constinit thread_local Mutex* held[kMaxHeld] = {};
constinit thread_local int held_length = 0;

constexpr long kNanosPerMs = 1'000'000;

}  // namespace

void Mutex::record_holder(const char* label) {
  if (held_length < kMaxHeld) held[held_length++] = this;
  owner_.store(label, std::memory_order_relaxed);
  owner_thread_.store(thread_number(), std::memory_order_relaxed);
}

bool Mutex::lock(const char* label) {
  if (pthread_mutex_lock(&mutex_) != 0) return false;
  record_holder(label);
  return true;
}

bool Mutex::trylock(const char* label) {
  if (pthread_mutex_trylock(&mutex_) != 0) return false;
  record_holder(label);
  return true;
}

bool Mutex::unlock(const char*) {
  const int others = static_cast<int>(std::remove(held, held + held_length, this) - held);
  if (others < held_length) {
    held_length = others;
    owner_.store(nullptr, std::memory_order_relaxed);
    owner_thread_.store(-1, std::memory_order_relaxed);
  }
  pthread_mutex_unlock(&mutex_);
  return true;
}

void Mutex::print_state(FILE* file) {
  print_to(file, "[T %d] TryLock %p is ", thread_number(), static_cast<void*>(this));
  const char* holder = owner();
  if (trylock(holder)) {
    print_to(file, "Free\n");
    unlock();
  } else {
    print_to(file, "Held by %s\n", holder ? holder : "");
  }
}

int Mutex::held_count() { return held_length; }

void Mutex::release_held(int count) {
  while (held_length > count) held[held_length - 1]->unlock();
}

Locker::Locker(Mutex& mutex, const char* label) : mutex_(mutex) {
  if (mutex.lock(label)) return;
  const char* holder = mutex.owner();
  cprint("Locker %p FAILS to lock Mutex %p owner %s\n", static_cast<void*>(this),
         static_cast<void*>(&mutex), holder ? holder : "");
  throw RTException("Locker Error", stop_exec);
}

Semaphore::Semaphore(int max) : max_(max) { sem_init(&semaphore_, 0, 0); }
Semaphore::~Semaphore() { sem_destroy(&semaphore_); }

bool Semaphore::taken(int result) {
  if (result == 0) {
    if (max_ > 0) --count_;
    return true;
  }
  if (errno == EINTR || errno == EAGAIN || errno == ETIMEDOUT) return false;
  throw RTException("Semaphore Error", stop_exec);
}

void Semaphore::wait(const char*) {
  while (!taken(sem_wait(&semaphore_))) continue;
}

bool Semaphore::try_wait() { return taken(sem_trywait(&semaphore_)); }

bool Semaphore::wait_for(int milliseconds) {
  timespec until;
  clock_gettime(CLOCK_REALTIME, &until);
  const long nanos = until.tv_nsec + std::max(milliseconds, 0) * kNanosPerMs;
  until.tv_sec += nanos / (1000 * kNanosPerMs);
  until.tv_nsec = nanos % (1000 * kNanosPerMs);
  while (!taken(sem_timedwait(&semaphore_, &until)))
    if (errno != EINTR) return false;
  return true;
}

void Semaphore::post(const char*) {
  const bool full = max_ > 0 && ++count_ > max_;
  if (full) --count_;
  if (full || sem_post(&semaphore_) != 0) throw RTException("Semaphore Overflow", stop_exec);
}

void sleep_ms(int milliseconds) {
  timespec left{milliseconds / 1000, milliseconds % 1000 * kNanosPerMs};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) continue;
}

}  // namespace quorvex
