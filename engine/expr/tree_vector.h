// 1-based lists of owned trees, and lists of such lists.
#pragma once

#include <cassert>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/expr/tree.h"
#include "engine/expr/tree_print.h"

namespace quorvex {

/// Slots are null (or empty rows) until filled. Moving is cheap; `copy` makes the deep copy.
template <class Item>
class TreeList {
 public:
  TreeList() = default;
  explicit TreeList(int length) : items_(length) {}
  TreeList(TreeList&&) noexcept = default;
  TreeList& operator=(TreeList&&) noexcept = default;

  int size() const { return static_cast<int>(items_.size()); }
  bool empty() const { return items_.empty(); }
  bool has(int n) const { return n >= 1 && n <= size(); }
  Item& operator[](int n) {
    assert(has(n));
    return items_[n - 1];
  }
  const Item& operator[](int n) const {
    assert(has(n));
    return items_[n - 1];
  }
  /// The tree or row in slot n; null when the slot is empty or beyond the list.
  auto find(int n) const {
    if constexpr (kHoldsTrees) {
      return has(n) ? items_[n - 1].get() : nullptr;
    } else {
      return has(n) ? &items_[n - 1] : nullptr;
    }
  }
  /// Slot n, after growing the list to reach it.
  Item& reach(int n) {
    if (n > size()) resize(n);
    return (*this)[n];
  }
  Item& back() { return items_.back(); }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  /// Keeps the first `length` items.
  void resize(int length) { items_.resize(length); }
  /// Returns the new length.
  int push(Item item = {}) {
    items_.push_back(std::move(item));
    return size();
  }
  /// Stores nothing when n lies beyond the list.
  void replace(int n, Item item) {
    if (has(n)) items_[n - 1] = std::move(item);
  }
  void release() { items_ = std::vector<Item>(); }

  void copy(const TreeList& other) {
    std::vector<Item> copies(other.items_.size());
    for (std::size_t i = 0; i < copies.size(); ++i) {
      if constexpr (kHoldsTrees) {
        copies[i] = trees::copy_tree(other.items_[i]);
      } else {
        copies[i].copy(other.items_[i]);
      }
    }
    items_ = std::move(copies);
  }

  void print(std::FILE* file, const std::string& caption) const {
    if (!file) return;
    if constexpr (!kHoldsTrees) std::fprintf(file, "%s(%d)\n", caption.c_str(), size());
    for (int n = 1; n <= size(); ++n) {
      const std::string label = caption + "[" + std::to_string(n) + "]";
      if constexpr (kHoldsTrees) {
        trees::dump_tree((*this)[n], file, label);
      } else {
        std::fprintf(file, "%s(%d)\n", label.c_str(), (*this)[n].size());
        (*this)[n].print(file, label);
      }
    }
  }

 private:
  static constexpr bool kHoldsTrees = std::is_same_v<Item, Tree>;
  std::vector<Item> items_;
};

using TreeVector = TreeList<Tree>;
using TreeVector2 = TreeList<TreeVector>;
using TreeVector3 = TreeList<TreeVector2>;

}  // namespace quorvex
