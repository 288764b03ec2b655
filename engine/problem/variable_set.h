// Keyed sets of variable numbers, such as the variables that a condition fixes at a coefficient.
#pragma once

#include <cstdint>
#include <vector>

namespace quorvex {

/// Sets count from 1; each holds numbers from 0 to the width.
class VariableSetVector {
 public:
  VariableSetVector() = default;
  VariableSetVector(int count, int width) { resize(count, width); }

  int size() const { return static_cast<int>(keys_.size()) - 1; }
  int width() const { return width_; }
  int key(int set) const { return keys_[set]; }

  /// Keeps the members that still fit. New sets are empty and have their own number as key.
  void resize(int count, int width);
  /// Appends an empty set and returns its number.
  int push(int key);
  /// Empties every set and gives it its own number as key.
  void fill_index();

  void set(int set, int variable);
  bool test(int set, int variable) const { return bits_[word(set, variable)] & mask(variable); }
  /// The least member above `variable`; 0 when there is none.
  int next(int set, int variable) const;
  bool has_members(int set) const { return test(set, 0) || next(set, 0) > 0; }

 private:
  static std::uint32_t mask(int variable) { return 1u << (variable % 32); }
  std::size_t word(int set, int variable) const {
    return static_cast<std::size_t>(set) * (width_ / 32 + 1) + variable / 32;
  }

  int width_ = 0;
  std::vector<int> keys_{0};
  std::vector<std::uint32_t> bits_{0};
};

}  // namespace quorvex
