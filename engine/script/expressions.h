// Makers of the nodes that the actions put together.
#pragma once

#include "engine/expr/tree.h"

namespace quorvex::script {

/// An unclassified node with exactly these leaves.
template <class... Leaves>
Tree node_at(Op op, const TextLoc& span, Leaves... leaves) {
  Tree node = new_located_node(op, span);
  node->nleaf = 0;
  ((node->slots[node->nleaf++] = std::move(leaves)), ...);
  return node;
}

/// A `vector` or `pointval`. It always has three leaves; those not given are zero.
inline Tree triple_at(Op op, const TextLoc& span, Tree x, Tree y = nullptr, Tree z = nullptr) {
  Tree node = node_at(op, span, std::move(x), std::move(y), std::move(z));
  for (Tree& leaf : node->leaves())
    if (!leaf) leaf = trees::new_real(0, span);
  return node;
}

}  // namespace quorvex::script
