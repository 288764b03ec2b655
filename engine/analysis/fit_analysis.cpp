// Completes the FIT records: their trees per compartment, and what they depend on.
#include <algorithm>

#include "engine/analysis/algebra.h"
#include "engine/analysis/steps.h"
#include "engine/expr/tree_walks.h"

namespace quorvex::analysis {
namespace {

using namespace algebra;

bool is_function_of_time(Op op) {
  return op == Op::timemin || op == Op::timemax || op == Op::timeint;
}

bool is_boundary_position(Op op) { return op >= Op::bxposop && op <= Op::bzposop; }

/// Whether the tree reads a function's argument, or the index of a SUM that stands outside it.
bool has_free_argument(TreeRef tree) {
  return trees::find_node(tree, [&](const TreeNode& node) {
    const auto binds = [&](const TreeNode& sum) {
      return sum.op == Op::sumop && sum.index == node.index;
    };
    return node.op == Op::fargop || (node.op == Op::sumvar && !trees::find_node(tree, binds));
  });
}

Tree scalar_argument(ProblemContext& context, TreeRef parsed) {
  Tree tree = finish(context, resolve(context, parsed, true));
  if (tree->valueclass == ValueClass::Scalar) return tree;
  if (tree->op == Op::nullvector) return trees::new_real(0, tree->location);
  if (tree->op == Op::vector) {
    const int dimension = context.problem.dimension;
    if (dimension == 1) return std::move(tree->leaf(1));
    if (dimension == 2 && is_zero(tree->leaf(1)) && is_zero(tree->leaf(2)))
      return or_zero(std::move(tree->leaf(3)));
  }
  // A complex value here is mostly a phasor of which one part or the modulus was meant.
  if (tree->valueclass == ValueClass::Complex)
    Parse_Error_node(parsed,
                     "Argument must be scalar\nThis value is complex: take its REAL, IMAG or "
                     "CABS (the modulus), as in VAL(CABS(a), x, y).");
  Parse_Error_node(parsed, "Argument must be scalar");
}

void build_trees(PDEData& problem, FitRecord& record) {
  if (is_boundary_position(record.op)) {
    ProblemContext context{problem};
    record.general_tree = Modifier::value_tree(context, record.expression);
    return;
  }
  const int regions = problem.domain->regions.size();
  TreeVector analysed(regions);
  record.second_trees.resize(regions);
  const auto analyse = [&](ProblemContext& context, TreeRef parsed) {
    Tree tree = scalar_argument(context, parsed);
    Modifier::find_fits(context, record.fit_dependencies, tree);
    record.level = std::max(record.level, tree->RHSClass);
    record.always |= trees::find_node(tree, [](const TreeNode& node) {
                       return node.op == Op::tcoordop || node.op == Op::deltat;
                     }) != nullptr;
    record.per_call |= has_free_argument(tree);
    return tree;
  };
  for (int c : compartments(problem)) {
    if (record.region_set.size() > 0 && !record.region_set[c]) continue;
    ProblemContext context{problem, c};
    analysed[c] = analyse(context, record.expression);
    record.tree_size = trees::count_nodes(analysed[c]);
    if (record.second_expression && record.op != Op::valop)
      record.second_trees[c] = analyse(context, record.second_expression);
  }
  if (is_function_of_time(record.op)) {
    ProblemContext context{problem};
    record.general_tree = analyse(context, record.expression);
    record.always = true;
  }
  record.region_trees = std::move(analysed);
}

}  // namespace

void build_fits(PDEData& problem) {
  TraceScope trace{"analysis::build_fits"};
  FitList& fits = problem.formulas.fits;
  heading("FIT DEFINITIONS");
  for (FitRecord& record : fits) {
    problem.formulas.parameters.mark_used(record.expression);
    problem.formulas.parameters.mark_used(record.second_expression);
    record.level = problem.controls.moving ? RhsClass::Varex : RhsClass::Constex;
    build_trees(problem, record);
  }
  ProblemContext context{problem};
  for (FitRecord& record : fits) {
    FitNumbers& used = record.fit_dependencies;
    fit::fit_closure(fits, used);
    if (std::count(used.begin(), used.end(), record.number))
      Parse_Error_node(record.expression, "Circular Reference\nA Definition Refers to Itself");
    for (int number : used) {
      record.level = std::max(record.level, fits[number].level);
      record.always |= fits[number].always;
    }
    for (const TreeVector* list : {&record.region_trees, &record.second_trees})
      for (const Tree& tree : *list)
        Modifier::find_variables(context, record.variable_dependencies, tree);
    if (!record.variable_dependencies.empty())
      record.level = std::max(record.level, RhsClass::Varex);
  }
}

void cse_fits(PDEData& problem) {
  for (FitRecord& record : problem.formulas.fits) {
    share(problem, record.region_trees);
    for (const Tree& tree : record.region_trees)
      if (tree && problem.controls.cse) record.shared_tree_size = trees::count_nodes(tree);
  }
}

}  // namespace quorvex::analysis
