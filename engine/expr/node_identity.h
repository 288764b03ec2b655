// What makes two nodes the same, apart from their leaves. Private to this folder.
#pragma once

#include <optional>

#include "engine/expr/tree.h"

namespace quorvex::trees {

struct NodeIdentity {
  Op op;
  int nleaf = 0;
  std::array<std::int16_t, 4> qualifiers{};
  int index = 0, index2 = 0;
  double value = 0;
  std::string_view text;
  const TreeNode* target = nullptr;

  bool operator==(const NodeIdentity&) const = default;
};

/// Nothing for a node that equals no other. The `index` counts only where it has a meaning: the
/// parser leaves other numbers in it.
std::optional<NodeIdentity> identity(const TreeNode& node);

}  // namespace quorvex::trees
