#include "baselib/vectors/ring_list.h"

#include "baselib/runtime/errors.h"

namespace quorvex {

void LClist::resize(int capacity) {
  if (capacity != items_.len) items_.create(capacity > 0 ? capacity : 0);
  dropped_ = count_ = 0;
}

void LClist::push(int item) {
  if (capacity() == 0) trap("Illegal LClist Not Allocated");
  if (count_ == capacity()) pop_front();
  items_[position(++count_)] = item;
}

int LClist::pop_back() { return count_ > 0 ? items_[position(count_--)] : 0; }

int LClist::pop_front() {
  if (count_ == 0) return 0;
  const int item = items_[position(1)];
  dropped_ = (dropped_ + 1) % capacity();
  --count_;
  return item;
}

void LClist::append_from(LClist& other) {
  for (int n = other.count(); n > 0; --n) push(other.pop_front());
}

int LClist::find(int item) const {
  for (int k = 1; k <= count_; ++k)
    if (items_[position(k)] == item) return k;
  return 0;
}

void LClist::print(FILE* file, const char* title, int width) const {
  std::fprintf(file, "\n        %s\n", title);
  for (int k = 1; k <= count_; ++k) std::fprintf(file, "%*d", width, items_[position(k)]);
}

}  // namespace quorvex
