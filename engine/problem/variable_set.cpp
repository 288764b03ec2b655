#include "engine/problem/variable_set.h"

#include <algorithm>
#include <numeric>

#include "baselib/runtime/errors.h"

namespace quorvex {

void VariableSetVector::resize(int count, int width) {
  VariableSetVector resized;
  resized.width_ = std::max(width, 0);
  resized.bits_.resize(resized.word(1, 0));
  for (int n = 1; n <= count; ++n) {
    resized.push(n <= size() ? key(n) : n);
    if (n > size()) continue;
    for (int variable = 0; variable <= std::min(width_, width); ++variable)
      if (test(n, variable)) resized.set(n, variable);
  }
  *this = std::move(resized);
}

int VariableSetVector::push(int key) {
  keys_.push_back(key);
  bits_.resize(word(size() + 1, 0));
  return size();
}

void VariableSetVector::fill_index() {
  std::iota(keys_.begin(), keys_.end(), 0);
  std::fill(bits_.begin(), bits_.end(), 0);
}

void VariableSetVector::set(int set, int variable) {
  if (set < 0 || set > size() || variable < 0 || variable > width_)
    Exec_Error("Bad call to VariableSetVector::set");
  bits_[word(set, variable)] |= mask(variable);
}

int VariableSetVector::next(int set, int variable) const {
  while (++variable <= width_)
    if (test(set, variable)) return variable;
  return 0;
}

}  // namespace quorvex
