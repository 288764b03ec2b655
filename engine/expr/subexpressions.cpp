#include "engine/expr/subexpressions.h"

#include <functional>
#include <unordered_map>
#include <utility>

#include "baselib/runtime/errors.h"
#include "engine/expr/form_program.h"
#include "engine/expr/node_identity.h"

namespace quorvex::trees {
namespace {

using enum Op;

/// Gives structurally equal subtrees one number (value numbering), then shares them.
class Sharing {
 public:
  explicit Sharing(TreeNode& root) {
    number(&root);
    share_alone(&root);
  }

 private:
  struct Shape {
    NodeIdentity identity;
    std::array<int, 3> leaves;
    bool operator==(const Shape&) const = default;
  };
  struct ShapeHash {
    std::size_t operator()(const Shape& shape) const {
      const NodeIdentity& id = shape.identity;
      std::size_t hash = std::hash<double>{}(id.value);
      for (int part : {static_cast<int>(id.op), id.index, +id.qualifiers[0], +id.qualifiers[1],
                       shape.leaves[0], shape.leaves[1], shape.leaves[2]})
        hash = hash * 1000003 + static_cast<std::size_t>(part);
      return hash;
    }
  };
  /// The subtrees that are certain to have been computed, by number.
  using Scope = std::unordered_map<int, TreeNode*>;

  int number(const TreeNode* node) {
    if (!node) return 0;
    std::array<int, 3> leaves{};
    for (int n = 1; n <= node->nleaf; ++n) leaves[n - 1] = number(node->leaf(n).get());
    if (op_info(node->op).Commute && leaves[0] > leaves[1]) std::swap(leaves[0], leaves[1]);
    int result = ++last_number_;
    // The integration loops look for integral nodes in place, so these are never the same.
    if (const auto id = identity(*node); id && node->group != OpGroup::integrop)
      result = shapes_.try_emplace({*id, leaves}, result).first->second;
    return numbers_[node] = result;
  }

  static bool is_shareable(const TreeNode& node) {
    if (node.is_constant() || node.op == subref || node.op == treestring) return false;
    if (node.op == vector || node.op == tensor || node.op == nullvector) return false;
    if (node.op == pointval || node.op == movepoint || node.op == complexval) return false;
    return node.valueclass == ValueClass::Scalar || node.valueclass == ValueClass::Complex;
  }

  /// Whether evaluating the node always evaluates all its leaves, in order and at its own point.
  static bool is_strict(const TreeNode& node) {
    if (!is_shareable(node)) return false;
    return node.op == subdef || node.group == OpGroup::unop || node.group == OpGroup::binop ||
           node.group == OpGroup::complexop;
  }

  void share_alone(TreeNode* root) {
    Scope scope;
    share(root, scope);
  }

  void share(TreeNode* node, Scope& scope) {
    if (!node) return;
    const int id = numbers_.at(node);
    const bool shareable = is_shareable(*node);
    if (const auto earlier = scope.find(id); shareable && earlier != scope.end()) {
      destroy_leaves(node);
      set_op(node, subref);
      node->target = earlier->second;
      node->index = 0;
      node->qualifiers = {};
      return;
    }
    const bool is_choice = node->op == ifthen || node->op == swageif || node->op == rampif;
    for (int n = 1; n <= node->nleaf; ++n) {
      if (is_strict(*node) || (is_choice && shareable && n == 3)) {
        share(node->leaf(n).get(), scope);
      } else {
        share_alone(node->leaf(n).get());
      }
    }
    if (shareable) scope.emplace(id, node);
  }

  std::unordered_map<Shape, int, ShapeHash> shapes_;
  std::unordered_map<const TreeNode*, int> numbers_;
  int last_number_ = 0;
};

/// The node moves down one level, so that references to its address now find the definition.
void make_definition(TreeNode& node, int number) {
  auto shared = std::make_unique<TreeNode>();
  static_cast<TreeNodeFields&>(*shared) = node;
  shared->slots = std::move(node.slots);
  set_op(node, subdef);
  node.leaf(1) = std::move(shared);
  node.index = number;
  node.qualifiers = {};
}

}  // namespace

void find_common_subexpressions(MutableTreeRef root) {
  if (root) Sharing{*root};
}

namespace {

void number_shared(MutableTreeRef tree, SubexpressionTable& table) {
  if (!tree) return;
  bool basis_free = tree->op != febasis && tree->group != OpGroup::integrop &&
                    (tree->op != valop || tree->qualifier(4) == 0);
  for (Tree& leaf : tree->leaves()) {
    number_shared(leaf, table);
    if (leaf && !leaf->basis_free) basis_free = false;
  }
  if (tree->op == subref) {
    if (!tree->target) Exec_Error("INVALID SUBREF");
    if (tree->target->op != subdef) make_definition(*tree->target, ++table.count);
    tree->index = tree->target->index;
    basis_free = tree->target->basis_free;
  }
  tree->basis_free = basis_free;
}

}  // namespace

void number_subexpressions(MutableTreeRef tree, SubexpressionTable& table) {
  if (!tree) return;
  number_shared(tree, table);
  compile_forms(*tree);
}

Tree copy_unshared(TreeRef tree) {
  if (!tree) return nullptr;
  if (tree->op == subdef) return copy_unshared(tree->leaf(1));
  if (tree->op == subref) return copy_unshared(tree->target);
  Tree copy = copy_node(tree);
  copy->payload = tree->payload;
  copy->frozen = tree->frozen;
  for (int n = 1; n <= tree->nleaf; ++n) copy->leaf(n) = copy_unshared(tree->leaf(n));
  return copy;
}

}  // namespace quorvex::trees
