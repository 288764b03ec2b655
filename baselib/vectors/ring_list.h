// A ring of the most recent integers.
#pragma once

#include "baselib/vectors/vector.h"

namespace quorvex {

/// Pushing into a full ring drops the oldest item.
class LClist {
 public:
  explicit LClist(int capacity = 0) { resize(capacity); }

  void create(int capacity) { resize(capacity); }
  void destroy() { resize(0); }
  /// Discards the items.
  void resize(int capacity);
  int capacity() const { return items_.len; }
  int count() const { return count_; }

  void push(int item);
  void push2(int a, int b) {
    push(a);
    push(b);
  }
  void push3(int a, int b, int c) {
    push2(a, b);
    push(c);
  }
  /// The newest and the oldest item; 0 when empty.
  int pop_back();
  int pop_front();
  /// Moves the items of `other` here, oldest first.
  void append_from(LClist& other);
  /// The ordinal of the first equal item, 1 being the oldest; 0 when absent.
  int find(int item) const;
  void print(FILE* file, const char* title, int width) const;

 private:
  int position(int ordinal) const { return (dropped_ + ordinal - 1) % capacity() + 1; }

  Vector<int, "LClist"> items_;
  int dropped_ = 0;  ///< Positions before the oldest item.
  int count_ = 0;
};

}  // namespace quorvex
