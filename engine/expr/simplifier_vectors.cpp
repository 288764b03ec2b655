// The simplifier's rules that turn vector and tensor operators into operations on components.
#include "baselib/runtime/errors.h"
#include "engine/expr/class_rules.h"
#include "engine/expr/simplifier_rules.h"

namespace quorvex {

using enum Op;
using trees::copy_tree;

Tree Simplifier::componentwise(TreeNode& node, Op op) const {
  const Tree right = std::move(node.leaf(2));
  int n = 0;
  return map_parts(std::move(node.leaf(1)),
                   [&](Tree part) { return make(op, std::move(part), take(right, ++n)); });
}

/// Brings a `vector` or `tensor` node to the root, where the operators above it allow that.
void Simplifier::make_explicit(Tree& tree, Op form) {
  if (!tree || tree->frozen) return;
  const Op op = tree->op;
  if (op == param) {
    if (!open_parameters || context.source.is_optimisation_variable(tree->index)) return;
    Tree definition = copy_tree(context.source.get_param(tree->index, context.region));
    const bool was_changed = changed;
    make_explicit(definition, form);
    simplify(definition);
    changed = was_changed;
    if (definition && (definition->op == form || definition->op == nullvector))
      tree = std::move(definition);
    return;
  }
  const bool selects = form == vector && op >= vxcomp && op <= vzcomp;
  if (tree->group != OpGroup::unop && tree->group != OpGroup::binop && op != ifthen && !selects)
    return;

  for (Tree& leaf : tree->leaves()) {
    const TreeNode* before = leaf.get();
    make_explicit(leaf, form);
    if (leaf && (leaf.get() != before || leaf->simplified_in != run_ || leaf->op == form))
      tree->simplified_in = 0;
  }
  if ((op == mulop || op == divop) && tree->leaf(1) && tree->leaf(2)) {
    // The simplifier leaves products with parameters alone; by now these are known to be scalars.
    const bool left = tree->leaf(1)->op == form;
    const bool right = tree->leaf(2)->op == form;
    const Op other = tree->leaf(left ? 2 : 1)->op;
    const bool by_parameter = other == param || other == stageparam || other == fargop;
    if (left != right && by_parameter && (left || op == mulop) &&
        is_scalar(tree->leaf(left ? 2 : 1)))
      distribute(tree, left ? 1 : 2);
  }
  simplify(tree);
}

/// Whether the tree is, or can be made, a `tensor` whose entries can be read.
bool Simplifier::has_explicit_rows(Tree& tree) {
  tensorize(tree);
  if (tree->op != tensor) return false;
  for (Tree& row : tree->leaves()) {
    vectorize(row);
    if (row && row->op != vector && !is_null_vector(row)) return false;
  }
  return true;
}

/// A copy; what a short or null row lacks is zero.
Tree Simplifier::entry(const TreeNode& whole, int row, int column) const {
  const Tree& line = whole.leaf(row);
  if (row > whole.nleaf || !line || column > line->nleaf || !line->leaf(column)) return real(0);
  return copy_tree(line->leaf(column));
}

Tree Simplifier::transposed(const TreeNode& whole) const {
  const auto column = [&](int j) {
    return make(vector, entry(whole, 1, j), entry(whole, 2, j), entry(whole, 3, j));
  };
  return make(tensor, column(1), column(2), column(3));
}

bool Simplifier::vector_functions(Tree& node) {
  const Op op = node->op;
  if (node->nleaf == 0) return false;
  if (op == vector || op == tensor) {
    for (const Tree& part : node->leaves())
      if (part->op != realzero) return false;
    return become(node, make(nullvector));
  }
  if (op == mulmulop) {
    for (const Tree& operand : node->leaves())
      if (operand->op != tensor && operand->valueclass != ValueClass::Tensor) return false;
    trees::set_op(node, vdot);
    return true;
  }
  if (op == vdot || op == vcross || op == vmul) return v_products(node);

  Tree& x = node->leaf(1);
  if (op == transposop) {
    if (x->op != tensor && x->valueclass != ValueClass::Tensor) return false;
    return has_explicit_rows(x) && become(node, transposed(*x));
  }
  if (is_tensor_component(op)) {
    const auto [row, column] = tensor_entry(op);
    if (has_explicit_rows(x)) return become(node, entry(*x, row, column));
    return is_null_vector(x) && become(node, real(0));
  }
  if (op == vncomp || op == vtcomp)
    return is_null_vector(x) ? become(node, real(0)) : negation_out(node);

  vectorize(x);
  if (is_null_vector(x)) return become(node, real(0));
  if (op == vecleng || op == vecleng2) return length(node);
  if (x->op != vector && x->op != tensor) return false;
  const int n = vector_component(op);
  return become(node, n <= x->nleaf && x->leaf(n) ? take(x, n) : real(0));
}

bool Simplifier::length(Tree& node) {
  Tree& x = node->leaf(1);
  if (x->op == negateop) return become(x, take(x, 1));
  if (x->op != vector) return false;
  Tree sum = real(0);
  for (Tree& component : x->leaves()) {
    if (!is_scalar(component)) Parse_Error_node(component, "Vector components must be scalar");
    sum = make(addop, std::move(sum), make(square, std::move(component)));
  }
  return become(node, node->op == vecleng ? make(sqrt, std::move(sum)) : std::move(sum));
}

bool Simplifier::vector_sums(Tree& node) {
  const Tree& a = node->leaf(1);
  Tree& b = node->leaf(2);
  if (a->op == tensor && b->op != tensor) tensorize(b);
  if (a->op != b->op || (a->op != vector && a->op != tensor)) return false;
  if (a->nleaf != b->nleaf) {
    Parse_Error_node(node, a->op == vector ? "Incompatible vector dimensions"
                                           : "Incompatible tensor dimensions");
  }
  return become(node, componentwise(*node, node->op));
}

/// A `mulop` with a vector or tensor operand.
bool Simplifier::vector_products(Tree& node) {
  const Tree& a = node->leaf(1);
  const Tree& b = node->leaf(2);
  if (a->op == vector && b->op == vector) {
    const auto row = [&](int i) {
      if (i > a->nleaf) return make(nullvector);
      return map_parts(copy_tree(b), [&](Tree part) {
        return make(mulop, copy_tree(a->leaf(i)), std::move(part));
      });
    };
    return become(node, make(tensor, row(1), row(2), row(3)));
  }
  for (int side : {1, 2}) {
    const Op whole = node->leaf(side)->op;
    const Op other = node->leaf(3 - side)->op;
    // A gradient or curl is a vector that has yet to be expanded, not a factor of each component.
    if ((whole == vector || whole == tensor) && other != grad && other != vcurl)
      return distribute(node, side);
  }
  return false;
}

bool Simplifier::v_products(Tree& node) {
  const Op op = node->op;
  const Tree& a = node->leaf(1);
  const Tree& b = node->leaf(2);
  if (is_null_vector(a) || is_null_vector(b)) {
    const bool scalar = op == vdot && a->op != tensor && b->op != tensor;
    return become(node, scalar ? real(0) : make(nullvector));
  }
  if (a->op == tensor || b->op == tensor) return tensor_dot(node);
  if (a->op != vector || b->op != vector || a->nleaf != b->nleaf) return false;
  if (op == vmul) return become(node, componentwise(*node, mulop));

  const auto times = [&](int i, int j) {
    return make(mulop, copy_tree(a->leaf(i)), copy_tree(b->leaf(j)));
  };
  if (op == vdot) {
    Tree sum = times(1, 1);
    for (int n = 2; n <= a->nleaf; ++n) sum = make(addop, times(n, n), std::move(sum));
    return become(node, std::move(sum));
  }
  const auto minor = [&](int i, int j) { return make(subop, times(i, j), times(j, i)); };
  if (a->nleaf == 2) return become(node, minor(1, 2));
  return a->nleaf == 3 && become(node, make(vector, minor(2, 3), minor(3, 1), minor(1, 2)));
}

/// T.v, v.T and the matrix product of two tensors.
bool Simplifier::tensor_dot(Tree& node) {
  Tree& a = node->leaf(1);
  Tree& b = node->leaf(2);
  for (const Tree& operand : node->leaves())
    if (operand->op != vector && operand->op != tensor) return false;
  if (node->op != vdot) {
    Parse_Error_node(node, format_text("%s <cross> %s is not implemented.", trees::op_name(a->op),
                                       trees::op_name(b->op)));
  }
  const auto rows_dot = [&](const Tree& rows, const Tree& v) {
    const auto dot = [&](int i) {
      return i > rows->nleaf ? real(0) : make(vdot, copy_tree(v), copy_tree(rows->leaf(i)));
    };
    return make(vector, dot(1), dot(2), dot(3));
  };
  if (b->op == vector) return become(node, rows_dot(a, b));
  if (!has_explicit_rows(b)) return false;
  const Tree columns = transposed(*b);
  if (a->op == vector) return become(node, rows_dot(columns, a));
  return become(node, map_parts(std::move(a), [&](Tree row) { return rows_dot(columns, row); }));
}

}  // namespace quorvex
