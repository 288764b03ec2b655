// Pools that lend work vectors or matrices to any number of threads.
#pragma once

#include "baselib/runtime/mutex.h"
#include "baselib/vectors/vector.h"

namespace quorvex {

/// A lent container keeps the values of its earlier use: the borrower fills it.
template <class V, ClassName Name>
class WorkPool {
 public:
  /// Gives its container back when it goes out of scope.
  class Lease {
   public:
    Lease() = default;
    Lease(WorkPool& pool, int length, int cap = 0)
        : pool_(&pool), item_(pool.get_work(length, cap)) {}
    Lease(Lease&& other) noexcept
        : pool_(other.pool_), item_(std::exchange(other.item_, nullptr)) {}
    Lease& operator=(Lease&& other) noexcept {
      std::swap(pool_, other.pool_);
      std::swap(item_, other.item_);
      return *this;
    }
    ~Lease() {
      if (item_) pool_->release_work(item_);
    }
    V& operator*() const { return *item_; }
    V* operator->() const { return item_; }
    V* get() const { return item_; }

   private:
    WorkPool* pool_ = nullptr;
    V* item_ = nullptr;
  };

  WorkPool() = default;
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;
  ~WorkPool() {
    for (const Slot& slot : slots_) delete slot.item;
  }

  /// The arguments are (length, capacity) for vectors and (rows, columns) for matrices.
  Lease lease(int length, int cap = 0) { return Lease(*this, length, cap); }
  /// Prefer `lease`, which also gives the container back when an exception passes.
  V* get_work(int length, int cap = 0) {
    Locker lock(mutex_, kLabel<Name, "::get_work">.text);
    int i = 1;
    while (i <= slots_.len && slots_[i].lent) ++i;
    if (i > slots_.len) slots_.push_empty();
    Slot& slot = slots_[i];
    if (!slot.item) slot.item = new V;
    slot.item->resize(length, cap);
    slot.lent = true;
    return slot.item;
  }
  /// Ignores a container that is not this pool's.
  void release_work(const V* item) {
    Locker lock(mutex_, kLabel<Name, "::get_work">.text);
    for (Slot& slot : slots_) {
      if (slot.item != item) continue;
      slot.lent = false;
      if constexpr (requires { item->rows; }) {
        slot.item->rows = 0;
      } else {
        slot.item->len = 0;
      }
      return;
    }
  }

 private:
  struct Slot {
    V* item;
    bool lent;
  };

  Vector<Slot, Name> slots_;
  Mutex mutex_;
};

}  // namespace quorvex
