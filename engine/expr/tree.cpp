#include "engine/expr/tree.h"

#include <algorithm>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/thread_context.h"
#include "engine/expr/node_identity.h"
#include "engine/expr/tree_print.h"
#include "engine/expr/tree_walks.h"

namespace quorvex {

void TreeNode::add_qualifier(int direction) {
  const auto last = qualifiers.end() - 1;
  const auto slot = direction > 0 ? std::find(qualifiers.begin(), last, 0) : last;
  if (direction > 0 ? slot == last : *slot != 0) Exec_Error("TOO MANY DERIVATIVES");
  *slot = static_cast<std::int16_t>(direction > 0 ? direction : -direction);
}

void Parse_Error_node(TreeRef node, std::string_view message, std::string_view more1,
                      std::string_view more2) {
  if (!node) Parse_Error_unlocated(message, more1, more2);
  trees::dump_tree(node, thread_context().out, "Parse_Error");
  const auto located = [](const TreeNode& n) { return n.location.located(); };
  if (const TreeNode* found = trees::find_node(node, located))
    Parse_Error(found->location, message, more1, more2);
  cprint("Invalid Tree reference in Parse_Error (Relay to Exec_Error)\n");
  Exec_Error(std::string(message).append(more1).append(more2));
}

namespace trees {
namespace {

void require_node(const TreeNode* node) {
  if (!node) Exec_Error(format_text("Invalid Tree Address %p", static_cast<const void*>(node)));
}

bool is_chain_end(const TreeNode* chain) { return !chain || chain->op != Op::argchain; }

bool equal_arguments(const TreeNode* a, const TreeNode* b) {
  for (; !is_chain_end(a) && !is_chain_end(b); a = a->leaf(2).get(), b = b->leaf(2).get())
    if (!equal_trees(a->leaf(1), b->leaf(1))) return false;
  return is_chain_end(a) && is_chain_end(b);
}

/// Applies the node's operator to its other operand and each part of the operand on `side`.
Tree distribute(Tree node, int side) {
  require_node(node.get());
  Tree whole = std::move(node->leaf(side));
  const Tree other = std::move(node->leaf(3 - side));
  const bool is_sum = whole->group == OpGroup::binop;
  for (Tree& part : whole->leaves()) {
    if (!part) part = new_real(0, whole->location);
    Tree applied = copy_node(node);
    // The first term inherits the node's classes; the others those of their part.
    if (&part != &whole->leaf(1)) {
      applied->RHSClass = part->RHSClass;
      applied->Torder = part->Torder;
      applied->Xorder = part->Xorder;
    }
    if (!is_sum) applied->valueclass = part->valueclass;
    applied->leaf(side) = std::move(part);
    applied->leaf(3 - side) = copy_tree(other);
    part = std::move(applied);
  }
  whole->simplified_in = 0;
  return whole;
}

}  // namespace

Tree new_node(Op op, int index) {
  auto node = std::make_unique<TreeNode>();
  set_op(node, op_from_code(static_cast<int>(op)));
  node->index = index;
  return node;
}

Tree new_located_node(Op op, const TextLoc& location, int index) {
  Tree node = new_node(op, index);
  node->location = location;
  return node;
}

Tree new_real(double x, const TextLoc& location) {
  Tree node = new_located_node(Op::realzero, location);
  set_real(node, x);
  return node;
}

Tree new_unary(Tree operand, Op op) { return new_unary_value(std::move(operand), op, 0); }

Tree new_unary_value(Tree operand, Op op, int index) {
  Tree node = new_node(op, index);
  if (operand) {
    node->RHSClass = operand->RHSClass;
    node->valueclass = operand->valueclass;
    node->Torder = operand->Torder;
    node->Xorder = operand->Xorder;
    node->location = operand->location;
  }
  node->leaf(1) = std::move(operand);
  return node;
}

Tree new_binary(Op op, Tree left, Tree right) {
  Tree node = new_ternary(op, std::move(left), std::move(right), nullptr);
  node->nleaf = 2;
  return node;
}

Tree new_ternary(Op op, Tree first, Tree second, Tree third) {
  Tree node = new_node(op);
  node->nleaf = 3;
  node->slots = {std::move(first), std::move(second), std::move(third)};
  for (const Tree& leaf : node->slots)
    if (leaf && !node->location.located()) node->location = leaf->location;
  return node;
}

Tree coordinate_node(int direction) {
  Tree node = new_node(op_from_code(static_cast<int>(Op::xcoordop) + direction - 1));
  node->payload = "?XYZT"[direction];
  return node;
}

Tree vector_of_trees(Tree x, Tree y, Tree z) {
  Tree node = new_ternary(Op::vector, std::move(x), std::move(y), std::move(z));
  if (!node->leaf(3)) node->nleaf = 2;
  node->valueclass = ValueClass::Vector;
  return node;
}

Tree vector_of_reals(double x, double y, double z) {
  return vector_of_trees(new_real(x), new_real(y), new_real(z));
}

Tree point_node_at(double x, double y, double z, const TextLoc& location) {
  Tree node = vector_of_reals(x, y, z);
  set_op(node, Op::pointval);
  node->location = location;
  return node;
}

void set_op(MutableTreeRef node, Op op) {
  node->op = op;
  node->group = op_info(op).Group;
  node->nleaf = op_info(op).Leaves;
  node->simplified_in = 0;
}

double set_real(MutableTreeRef node, double x) {
  require_node(node);
  node->slots = {};
  set_op(node, x == 0 ? Op::realzero : Op::realval);
  node->value = x == 0 ? 0 : x;
  node->qualifiers = {};
  node->RHSClass = RhsClass::Constex;
  node->valueclass = ValueClass::Scalar;
  node->Torder = node->Xorder = 0;
  return x;
}

void destroy_leaves(MutableTreeRef node) { node->slots = {}; }

Tree copy_node(TreeRef node) {
  auto copy = std::make_unique<TreeNode>();
  static_cast<TreeNodeFields&>(*copy) = *node;
  copy->payload.clear();
  copy->frozen = copy->basis_free = false;
  copy->simplified_in = 0;
  return copy;
}

Tree copy_tree(TreeRef tree) {
  if (!tree) return nullptr;
  auto copy = std::make_unique<TreeNode>();
  static_cast<TreeNodeFields&>(*copy) = *tree;
  copy->basis_free = false;
  for (int n = 1; n <= tree->nleaf; ++n) copy->leaf(n) = copy_tree(tree->leaf(n));
  return copy;
}

int count_nodes(TreeRef tree) {
  if (!tree) return 0;
  int count = 1;
  for (const Tree& leaf : tree->leaves()) count += count_nodes(leaf);
  return count;
}

std::optional<NodeIdentity> identity(const TreeNode& node) {
  using enum Op;
  NodeIdentity id{node.op, node.nleaf, node.qualifiers};
  // clang-format off
  switch (node.op) {
    case oldvarble: case varpower: case varrayref: case garrayref: case lambdar: case lambdai:
    case tablentry: case resolfun: case partfun: case jelem: case celldx2: case celldy2:
    case celldz2: case unormx: case unormy: case unormz: case timerror: case randomf:
    case argchain: case subdef: case kkkrhs: case kkktime: case kkkord: case kkkxyz: case cubicf:
    case cubicg: case lastop:
      return std::nullopt;
    case realval: id.value = node.value; break;
    case treestring: id.text = node.payload; break;
    case subref: id.target = node.target; break;
    case varble: case vardot: case globalvar: case globaldot: case xferval: case nodexyz:
      id.index2 = node.index2;
      [[fallthrough]];
    case jump: case arrayref: case matrixref: case param: case stageparam: case febasis:
    case tableval: case fitfun: case SAVE: case LUMP: case valop: case spacerror: case fargop:
    case globalmin: case globalmax: case timemin: case timemax: case areaint: case volint:
    case surfint: case bdryint: case timeint: case deltat: case sumvar: case gminspot:
    case gmaxspot: case tminspot: case tmaxspot: case intpower: case besjop: case besyop:
    case besiop: case beskop: case expint: case fuzzop: case arrayix: case bxposop: case byposop:
    case bzposop: case integral: case bintegral: case matrixix: case movepoint: case function:
    case sumop:
      id.index = node.index;
      break;
    default: break;
  }
  // clang-format on
  return id;
}

bool equal_trees(TreeRef a, TreeRef b) {
  if (a.get() == b.get()) return true;
  if (!a || !b) return false;
  if (a->op != b->op)
    return (a->op == Op::subref && a->target == b) || (b->op == Op::subref && b->target == a);
  const auto id = identity(*a);
  if (!id || id != identity(*b)) return false;
  if (a->op == Op::function) return equal_arguments(a->leaf(1).get(), b->leaf(1).get());
  const auto equal = [](const Tree& x, const Tree& y) { return equal_trees(x, y); };
  if (std::equal(a->leaves().begin(), a->leaves().end(), b->leaves().begin(), equal)) return true;
  return op_info(a->op).Commute && equal(a->leaf(1), b->leaf(2)) && equal(a->leaf(2), b->leaf(1));
}

Tree keep_leaf(Tree node, int n) {
  require_node(node.get());
  if (n < 1 || n > node->nleaf) Parse_Error_node(node, "Illegal Leaf Selector");
  return std::move(node->leaf(n));
}

Tree distribute_over_right(Tree node) { return distribute(std::move(node), 2); }
Tree distribute_over_left(Tree node) { return distribute(std::move(node), 1); }

Tree sum_components(Tree node) {
  Tree sum = std::move(node->leaf(1));
  for (int n = 2; n <= node->nleaf; ++n)
    sum = new_binary(Op::addop, std::move(sum), std::move(node->leaf(n)));
  return sum;
}

std::string illegal_operator_message(const TreeNode& node, std::string_view where) {
  std::string message = format_text(
      "Expression Evaluator has encountered\nan ILLEGAL OPERATOR (%s)", op_info(node.op).TrapName);
  // A bare name in DEFINITIONS declares a parameter that regions define; one that a region where
  // it is used leaves without a value is the usual way to meet this, as with a unit after a number.
  // The placeholder carries the declared name, and the caller may know the region.
  if (node.op == Op::undef) {
    message += "\n";
    message += node.payload.empty() ? std::string("The name here") : node.payload;
    message += " is declared in DEFINITIONS without a value, and ";
    message += where.empty() ? std::string("a region where it is used")
                             : std::string(where) + ", where it is used,";
    message += " gives it none (a word after a number, as in L = 5 cm, declares the name CM).";
  }
  return message;
}

void illegal_operator(TreeRef node, std::string_view where) {
  require_node(node);
  const std::string message = illegal_operator_message(*node, where);
  print_to(thread_context().out, "%s\n", message.c_str());
  Parse_Error_node(node, message);
}

std::string scalar_required(ValueClass found) {
  std::string message = "A Scalar Value is required.";
  if (found == ValueClass::Complex)
    message += "\nThis value is complex: take its REAL or IMAG part, or CABS (the modulus).";
  else if (found == ValueClass::Vector)
    message += "\nThis value is a vector: take a component (XCOMP, YCOMP, ZCOMP) or its MAGNITUDE.";
  return message;
}

}  // namespace trees
}  // namespace quorvex
