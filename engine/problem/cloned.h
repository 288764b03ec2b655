// Tree members for records that are copied as a whole.
#pragma once

#include "engine/expr/tree_vector.h"

namespace quorvex {

/// A `Tree`, `TreeVector` or `TreeVector2` whose copy is deep.
template <class Owner>
struct Cloned : Owner {
  Cloned() = default;
  Cloned(Cloned&&) noexcept = default;
  Cloned& operator=(Cloned&&) noexcept = default;
  Cloned(const Cloned& other) : Owner() { *this = other; }

  Cloned& operator=(Owner&& trees) {
    Owner::operator=(std::move(trees));
    return *this;
  }
  Cloned& operator=(const Cloned& other) {
    if constexpr (std::is_same_v<Owner, Tree>) {
      Owner::operator=(trees::copy_tree(other.get()));
    } else {
      this->copy(other);
    }
    return *this;
  }
};

}  // namespace quorvex
