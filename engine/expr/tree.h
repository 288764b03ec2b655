// Expression trees: the node, and the operations that build, copy, compare and reshape nodes.
//
// A `Tree` owns its node and, through it, all leaves. A function that takes a `Tree` by value
// consumes it and returns the new root: `tree = trees::keep_leaf(std::move(tree), 1)`.
// `TreeRef` and raw pointers borrow.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "baselib/runtime/text_loc.h"
#include "engine/expr/operators.h"

namespace quorvex {

struct TreeNode;
using Tree = std::unique_ptr<TreeNode>;
struct CompiledForms;

/// A plane curve known by the distance from it; what `cubicf` and `cubicg` nodes evaluate.
/// Several threads may call it at once.
class CurveField {
 public:
  virtual ~CurveField() = default;
  /// Signed distance from the curve, positive on its left.
  virtual double distance(double x, double y) const = 0;
  /// Unit tangent (x, y) at the point of the curve nearest to (x, y).
  virtual std::array<double, 2> tangent(double x, double y) const = 0;
};

/// Everything of a node but its leaves.
struct TreeNodeFields {
  Op op = Op::undef;  ///< change it with `trees::set_op`, which keeps `group` and `nleaf` in step
  OpGroup group = OpGroup::leafop;
  /// Leaves in use. Starts as the table's count; a builder may change it (a vector of two
  /// components, the index of a `varrayref`). Every walk trusts it, and a leaf in use may be null.
  std::uint8_t nleaf = 0;
  RhsClass RHSClass = RhsClass::NoRHSclass;
  ValueClass valueclass = ValueClass::Scalar;
  std::uint8_t Torder = 0;  ///< time derivatives of the variables in this subtree
  std::uint8_t Xorder = 0;  ///< space derivatives of the variables in this subtree
  bool frozen = false;      ///< the simplifier leaves this subtree alone
  /// The subtree is known to hold no basis function. Set by `trees::number_subexpressions` for the
  /// evaluator's benefit, and never copied.
  bool basis_free = false;
  /// The run of the simplifier that last found this subtree in simplest form.
  std::uint32_t simplified_in = 0;
  /// The operator's integer: number of the variable, parameter, table, FIT, transfer, function or
  /// shared subexpression; exponent; Bessel order; `Weighting`; component of `nodexyz`.
  int index = 0;
  /// The age of an `oldvarble`, the level of a `varpower`, the item of an `xferval`, the point
  /// parameter of a `nodexyz`, the element count of a `varrayref` or `garrayref`.
  int index2 = 0;
  /// Use `qualifier`. 1 to 3: derivative directions (0 none); 4: a variable number.
  std::array<std::int16_t, 4> qualifiers{};
  double value = 0;                   ///< the constant of a `realval`; 0 for a `realzero`
  TreeNode* target = nullptr;         ///< the node that a `subref` stands for
  const CurveField* curve = nullptr;  ///< of `cubicf` and `cubicg`; borrowed
  TextLoc location;
  std::string payload;  ///< the name shown in listings; the text of a `treestring`
};

/// Shapes: `ifthen`, `swageif` and `rampif` hold the alternatives in leaves 1 and 2 and the
/// condition in leaf 3; `sumop` its bounds in 1 and 2 and the summand in 3; `evalop` the expression
/// in 1 and the point in 2; `function` a chain of `argchain` nodes (argument, rest) in leaf 1;
/// `tensor` three row vectors.
struct TreeNode : TreeNodeFields {
  std::array<Tree, 3> slots;  ///< use `leaf` and `leaves`
  /// Of a finished root: the compiled weak forms, whose steps point into this tree. Set by
  /// `trees::compile_forms`, and never copied.
  std::shared_ptr<const CompiledForms> forms;

  /// Leaf 1, 2 or 3.
  Tree& leaf(int n) { return slots[n - 1]; }
  const Tree& leaf(int n) const { return slots[n - 1]; }
  /// Leaves 1 to `nleaf`.
  std::span<Tree> leaves() { return {slots.data(), nleaf}; }
  std::span<const Tree> leaves() const { return {slots.data(), nleaf}; }

  /// Qualifier 1 to 4.
  std::int16_t& qualifier(int n) { return qualifiers[n - 1]; }
  int qualifier(int n) const { return qualifiers[n - 1]; }
  /// Records one more derivative: a direction in the first free of qualifiers 1 to 3, a variable
  /// (direction -k) in qualifier 4. Raises "TOO MANY DERIVATIVES" when there is no room.
  void add_qualifier(int direction);

  bool is_constant() const { return op == Op::realzero || op == Op::realval; }
};

/// A borrowed, possibly null, node. As a parameter it accepts a `Tree`, a pointer or a node.
template <class Node>
class NodeRef {
 public:
  NodeRef(Node* node = nullptr) : node_(node) {}
  NodeRef(Node& node) : node_(&node) {}
  NodeRef(const Tree& tree) : node_(tree.get()) {}
  template <class Other>
  requires std::is_convertible_v<Other*, Node*> NodeRef(NodeRef<Other> other)
      : node_(other.get()) {}

  Node* get() const { return node_; }
  operator Node*() const { return node_; }
  Node* operator->() const { return node_; }
  Node& operator*() const { return *node_; }

 private:
  Node* node_;
};
using TreeRef = NodeRef<const TreeNode>;
using MutableTreeRef = NodeRef<TreeNode>;

/// The `index` of a `fargop` packs the function's parameter number and the argument's position.
inline constexpr int kTableFunction = 2047;  ///< the function number of a table's arguments
constexpr int pack_argument(int function, int position) { return function << 4 | position; }
constexpr int argument_function(int index) { return index >> 4; }
constexpr int argument_position(int index) { return index & 15; }

/// Prints the tree to the thread's output file and raises a script error at its location (or at
/// the first one among its leaves). Without any location the error is an internal one.
[[noreturn]] void Parse_Error_node(TreeRef node, std::string_view message,
                                   std::string_view more1 = {}, std::string_view more2 = {});

namespace trees {

Tree new_node(Op op, int index = 0);
Tree new_located_node(Op op, const TextLoc& location, int index = 0);
/// `realzero` for 0, else `realval`; classed as a constant.
Tree new_real(double x, const TextLoc& location = {});
/// A node over `operand` (which may be null), with the operand's classes, orders and location.
Tree new_unary(Tree operand, Op op);
Tree new_unary_value(Tree operand, Op op, int index);
/// An unclassified node over two or three operands, at the first location among them.
Tree new_binary(Op op, Tree left, Tree right);
Tree new_ternary(Op op, Tree first, Tree second, Tree third);
/// The coordinate leaf of direction 1 to 4, named "X", "Y", "Z" or "T".
Tree coordinate_node(int direction);
/// A `vector` of class Vector; it has two components when `z` is null.
Tree vector_of_trees(Tree x, Tree y, Tree z = nullptr);
Tree vector_of_reals(double x, double y, double z);
/// A `pointval` of three constants.
Tree point_node_at(double x, double y, double z, const TextLoc& location = {});

/// Sets `op`, `group` and `nleaf`; the leaves stay as they are.
void set_op(MutableTreeRef node, Op op);
/// Makes the node a scalar constant, destroying its leaves. Returns x.
double set_real(MutableTreeRef node, double x);
/// Destroys the leaves; the node keeps its `nleaf`.
void destroy_leaves(MutableTreeRef node);

/// The node without its leaves, payload and `frozen` flag.
Tree copy_node(TreeRef node);
/// A deep copy; null gives null. A copied `subref` still points into the source.
Tree copy_tree(TreeRef tree);
int count_nodes(TreeRef tree);

/// Structural equality; commutative operands may be swapped. Two null trees are equal; random
/// draws and a few leaves that have no identity never are.
bool equal_trees(TreeRef a, TreeRef b);

/// Leaf n alone; the node and its other leaves are destroyed.
Tree keep_leaf(Tree node, int n);
/// A op (B1 o B2 [o B3]) becomes (A op B1) o (A op B2) [o (A op B3)].
Tree distribute_over_right(Tree node);
/// (A1 o A2 [o A3]) op B becomes (A1 op B) o (A2 op B) [o (A3 op B)].
Tree distribute_over_left(Tree node);
/// The sum of the node's leaves.
Tree sum_components(Tree node);

inline const char* op_name(Op op) { return op_info(op).OpName; }
/// The text of the script error for an operator that cannot be handled where it stands. `where`
/// names the region in which a name without a value was met, when the caller knows it.
std::string illegal_operator_message(const TreeNode& node, std::string_view where = {});
[[noreturn]] void illegal_operator(TreeRef node, std::string_view where = {});
/// "A Scalar Value is required.", and for a complex or vector value the line that tells how to
/// take a scalar from it.
std::string scalar_required(ValueClass found);

}  // namespace trees

using trees::new_located_node;

}  // namespace quorvex
