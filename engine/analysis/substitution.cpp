// Replaces references to definitions by the definitions themselves.
#include <algorithm>
#include <vector>

#include "engine/analysis/algebra.h"
#include "engine/analysis/modifier.h"

namespace quorvex::Modifier {
namespace {

using namespace algebra;

class Substitution {
 public:
  Substitution(ProblemContext& context, std::span<const IDRecord* const> symbols)
      : context_(context), parameters_(context.problem.formulas.parameters), symbols_(symbols) {}

  Tree substitute(Tree node) {
    if (!node) return node;
    if (const int position = intercepted(*node)) {
      Tree argument =
          new_located_node(Op::fargop, node->location, pack_argument(kTableFunction, position));
      argument->payload = node->payload;
      return argument;
    }
    for (Tree& leaf : node->leaves()) leaf = substitute(std::move(leaf));
    switch (node->op) {
      case Op::param:
      case Op::stageparam: return parameter(std::move(node));
      case Op::arrayix:
      case Op::matrixix: return element(std::move(node));
      case Op::function: return call(std::move(node));
      default: return node;
    }
  }

 private:
  /// The position of the last symbol that names the node; 0 for none.
  int intercepted(const TreeNode& node) const {
    for (int i = static_cast<int>(symbols_.size()); i >= 1; --i)
      if (symbols_[i - 1] && names(*symbols_[i - 1], node)) return i;
    return 0;
  }

  static bool names(const IDRecord& symbol, const TreeNode& node) {
    switch (symbol.kind) {
      case IdKind::parameter:
      case IdKind::staged_parameter:
        return (node.op == Op::param || node.op == Op::stageparam) && node.index == symbol.index;
      case IdKind::variable: return node.op == Op::varble && node.index == symbol.index;
      case IdKind::coordinate:
        return static_cast<int>(node.op) == static_cast<int>(Op::xcoordop) + symbol.index - 1;
      default: return false;
    }
  }

  /// The substituted definition at the place of the node; the node itself without a definition.
  Tree replace(Tree node, const TreeNode* definition) {
    if (!definition) return node;
    Tree result = copy(definition);
    if (node->location.located()) result->location = node->location;
    return substitute(std::move(result));
  }

  Tree parameter(Tree node) {
    const int number = node->op == Op::stageparam
                           ? parameters_.staged_number(node->index, context_.stage)
                           : node->index;
    if (parameters_[number].optimisation_variable) return node;
    const Tree& declared = parameters_[number].definition;
    Tree result = replace(std::move(node), parameters_.get_param(number, context_.region));
    // A complex or vector value can fold to a plain number in some region; it keeps its class.
    if (!declared || !result->is_constant()) return result;
    if (declared->valueclass == ValueClass::Vector && is_zero(result))
      return new_located_node(Op::nullvector, result->location);
    if (declared->valueclass != ValueClass::Complex) return result;
    return trees::new_binary(Op::complexval, std::move(result), trees::new_real(0));
  }

  /// An index that is out of range may stand in a branch that is never taken, so it is left to the
  /// evaluation to report.
  Tree element(Tree node) {
    std::array<int, 2> index{};
    for (int n = 1; n <= node->nleaf; ++n) {
      Tree& leaf = node->leaf(n) = treesimp::simplify(context_, std::move(node->leaf(n)));
      if (leaf && leaf->is_constant()) index[n - 1] = std::clamp(leaf->value, 0.0, 1e9);
    }
    if (index[0] == 0) return node;
    const int number = node->index;
    const ParameterRecord& record = parameters_[number];
    const TreeNode* found = nullptr;
    if (node->op == Op::arrayix) {
      found = (record.element_defined ? record.elements
                                      : lock_array_param(context_.problem, number, context_.region))
                  .find(index[0]);
    } else {
      const TreeVector2& rows = record.element_defined
                                    ? record.matrix_rows
                                    : lock_matrix_param(context_.problem, number, context_.region);
      if (const TreeVector* row = rows.find(index[0])) found = row->find(index[1]);
    }
    return replace(std::move(node), found);
  }

  Tree call(Tree node) {
    const TreeNode* body = parameters_.get_param(node->index, context_.region);
    if (!body) Exec_Error("Missing FPARAM definition");
    // A FIT record that reads an argument needs the evaluator's frame.
    if (uses_per_call_fit(context_, body)) return node;
    std::vector<const TreeNode*> arguments;
    for (const TreeNode* link = node->leaf(1).get(); link && link->op == Op::argchain;
         link = link->leaf(2).get())
      arguments.push_back(link->leaf(1).get());
    Tree result = substitute(copy(body));
    result->location = node->location;
    bind(result, node->index, arguments);
    // An index may have become constant only now.
    return substitute(std::move(result));
  }

  static void bind(Tree& tree, int function, const std::vector<const TreeNode*>& arguments) {
    if (!tree) return;
    if (tree->op == Op::fargop && argument_function(tree->index) == function) {
      const std::size_t position = argument_position(tree->index);
      if (position >= 1 && position <= arguments.size()) tree = copy(arguments[position - 1]);
      return;
    }
    for (Tree& leaf : tree->leaves()) bind(leaf, function, arguments);
  }

  ProblemContext& context_;
  Parameter& parameters_;
  std::span<const IDRecord* const> symbols_;
};

void fill_arguments(Tree& tree, TreeRef first, TreeRef second) {
  if (!tree) return;
  if (tree->op == Op::fargop && argument_function(tree->index) == kTableFunction) {
    const int position = argument_position(tree->index);
    const TreeNode* value = position == 1 ? first.get() : position == 2 ? second.get() : nullptr;
    if (!value) Parse_Error_node(tree, "Illegal argument index");
    tree = copy(value);
    return;
  }
  for (Tree& leaf : tree->leaves()) fill_arguments(leaf, first, second);
}

}  // namespace

Tree copy_params(ProblemContext& context, Tree tree) {
  return Substitution(context, {}).substitute(std::move(tree));
}

Tree intercept_params(ProblemContext& context, Tree tree,
                      std::span<const IDRecord* const> symbols) {
  return Substitution(context, symbols).substitute(std::move(tree));
}

Tree arg_substitute(ProblemContext& context, Tree tree, TreeRef first, TreeRef second) {
  fill_arguments(tree, first, second);
  return treesimp::simplify(context, std::move(tree));
}

Tree complex_branch(Tree tree) {
  if (!tree || (tree->op != Op::realpart && tree->op != Op::imagpart)) return tree;
  TreeNode& pair = *tree->leaf(1);
  if (pair.op != Op::complexval) return tree;
  return std::move(pair.leaf(tree->op == Op::realpart ? 1 : 2));
}

void motion_convert(const PDEData& problem, MutableTreeRef tree) {
  if (!tree) return;
  for (Tree& leaf : tree->leaves()) motion_convert(problem, leaf);
  if (tree->op < Op::xcoordop || tree->op > Op::zcoordop) return;
  const int axis = static_cast<int>(tree->op) - static_cast<int>(Op::xcoordop) + 1;
  if (const int mover = problem.mesh_motion_vars[axis]) {
    trees::set_op(tree, Op::varble);
    tree->index = mover;
    tree->payload = problem.variables[mover].name;
  }
}

}  // namespace quorvex::Modifier
