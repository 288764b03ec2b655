#include "engine/script/constants.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/analysis/modifier.h"
#include "engine/expr/tree_walks.h"

namespace quorvex::script {
namespace {

/// The first node that satisfies the predicate, in the tree or in a record that it refers to and
/// that is computed anew at each call. Definitions are not entered: they have no free names.
const TreeNode* find_local(const FitList& fits, TreeRef tree,
                           const std::function<bool(const TreeNode&)>& predicate) {
  return trees::find_node(tree, [&](const TreeNode& node) {
    if (predicate(node)) return true;
    const bool refers = fit::is_fit_reference(node.op) || node.op == Op::bxposop ||
                        node.op == Op::byposop || node.op == Op::bzposop;
    return refers && fits[node.index].per_call &&
           (find_local(fits, fits[node.index].expression, predicate) ||
            find_local(fits, fits[node.index].second_expression, predicate));
  });
}

}  // namespace

Tree prepare(ParsePde& parser, Tree tree) { return parser.context().prepare(std::move(tree)); }

bool uses_argument(const ParsePde& parser, TreeRef tree) {
  return find_local(parser.problem.formulas.fits, tree,
                    [](const TreeNode& node) { return node.op == Op::fargop; });
}

bool has_free_name(const ParsePde& parser, TreeRef tree) {
  return find_local(parser.problem.formulas.fits, tree, [&](const TreeNode& node) {
    if (node.op != Op::sumvar) return node.op == Op::fargop;
    // A sum's variable is a visible name until the sum is complete.
    const IDRecord* name = parser.problem.symbols.find(node.payload);
    return name && name->kind == IdKind::sum_variable && name->index == node.index;
  });
}

std::optional<double> if_constant(ParsePde& parser, TreeRef tree) {
  if (!tree || has_free_name(parser, tree)) return std::nullopt;
  return parser.context().if_constant(tree);
}

double constize(ParsePde& parser, TreeRef tree, const TextLoc& span) {
  if (tree && tree->is_constant()) return tree->value;
  const std::optional<double> value = if_constant(parser, tree);
  if (!value) span.Parse_Error(kConstantRequired);
  return *value;
}

int to_int(double x, const TextLoc& span) {
  if (!(std::abs(x) <= std::numeric_limits<int>::max())) span.Parse_Error("Value is out of range");
  return static_cast<int>(x);
}

double stageize(ParsePde& parser, TreeRef tree, const TextLoc& span) {
  ProblemContext context = parser.context();
  if (Modifier::find_op(context, tree, Op::stageval) ||
      Modifier::find_op(context, tree, Op::stageparam) || Modifier::find_opix(context, tree))
    parser.problem.controls.stagegrid = true;
  // A search that MINIMIZE names later varies them too (see `optimize_variable`).
  std::vector<int> read;
  Modifier::find_parameters(context, read, tree);
  for (int parameter : read) parser.parameters()[parameter].shapes_domain = true;
  return constize(parser, tree, span);
}

void check_step(double start, double step, double end, const TextLoc& span) {
  const double largest = std::max(std::abs(start), std::abs(end));
  if (!std::isfinite(start + step + end) || (step != 0 && largest + std::abs(step) == largest))
    span.Parse_Error("The Increment never reaches the end of the range");
}

}  // namespace quorvex::script
