// Searches that look through definitions.
#include <algorithm>
#include <functional>
#include <unordered_set>

#include "engine/analysis/modifier.h"
#include "engine/expr/tree_walks.h"

namespace quorvex::Modifier {
namespace {

/// Visits parents before leaves, and each definition or record once, so that cycles through FIT
/// records end and shared definitions cost nothing.
class Search {
 public:
  using Test = std::function<bool(const TreeNode&)>;

  /// Nodes that pass `skip` are not entered, nor tested.
  Search(ProblemContext& context, bool enter_fits, Test test, Test skip = {})
      : context_(context),
        formulas_(context.problem.formulas),
        enter_fits_(enter_fits),
        test_(std::move(test)),
        skip_(std::move(skip)) {}

  /// The first node that passes the test.
  const TreeNode* in(TreeRef node) {
    if (!node || (skip_ && skip_(*node))) return nullptr;
    if (test_(*node)) return node;
    if (const TreeNode* found = behind(*node)) return found;
    return in_all(node->leaves());
  }

 private:
  template <class List>
  const TreeNode* in_all(const List& list) {
    for (const Tree& tree : list)
      if (const TreeNode* found = in(tree)) return found;
    return nullptr;
  }

  const TreeNode* behind(const TreeNode& node) {
    switch (node.op) {
      case Op::stageparam:
        return in_parameter(formulas_.parameters.staged_number(node.index, context_.stage));
      case Op::param:
      case Op::function:
      case Op::arrayref:
      case Op::arrayix:
      case Op::matrixref:
      case Op::matrixix: return in_parameter(node.index);
      case Op::tableval:
        for (int code : formulas_.parameters.table(node.index).codes)
          if (code > kTableParameterBase)
            if (const TreeNode* found = in_parameter(code - kTableParameterBase)) return found;
        return nullptr;
      default: return enter_fits_ && fit::is_fit_reference(node.op) ? in_fit(node.index) : nullptr;
    }
  }

  const TreeNode* in_parameter(int number) {
    const ParameterRecord& record = formulas_.parameters[number];
    if (!visited_.insert(&record).second) return nullptr;
    const TreeNode* found = in(formulas_.parameters.get_param(number, context_.region));
    if (!found) found = in_all(record.elements);
    for (const TreeVector& row : record.matrix_rows)
      if (!found) found = in_all(row);
    return found;
  }

  const TreeNode* in_fit(int number) {
    const FitRecord& record = formulas_.fits[number];
    if (!visited_.insert(&record).second) return nullptr;
    return record.region_trees.empty() ? in(record.expression) : in_all(record.region_trees);
  }

  ProblemContext& context_;
  const Formulas& formulas_;
  bool enter_fits_;
  Test test_, skip_;
  std::unordered_set<const void*> visited_;
};

bool refers_to_parameter(const TreeNode& node) {
  return node.op == Op::param || node.op == Op::stageparam;
}

}  // namespace

const TreeNode* find_op(ProblemContext& context, TreeRef tree, Op op) {
  return Search(context, true, [op](const TreeNode& node) { return node.op == op; }).in(tree);
}

const TableRecord* find_table(ProblemContext& context, TreeRef tree) {
  const TreeNode* node = find_op(context, tree, Op::tableval);
  return node ? &context.problem.formulas.parameters.table(node->index) : nullptr;
}

void find_fits(ProblemContext& context, FitNumbers& list, TreeRef tree) {
  Search(context, false, [&](const TreeNode& node) {
    if (fit::is_fit_reference(node.op)) push_unique_nonzero(list, node.index);
    return false;
  }).in(tree);
}

bool uses_per_call_fit(ProblemContext& context, TreeRef tree) {
  const FitList& fits = context.problem.formulas.fits;
  if (fits.count() == 0) return false;
  return Search(context, true,
                [&](const TreeNode& node) {
                  if (!fit::is_fit_reference(node.op)) return false;
                  return trees::find_node(fits[node.index].expression, [](const TreeNode& inner) {
                           return inner.op == Op::fargop;
                         }) != nullptr;
                })
      .in(tree);
}

void find_quotients(ProblemContext& context, std::vector<const TreeNode*>& list, TreeRef tree) {
  const auto quotient = [&](const TreeNode& node) {
    if (node.op == Op::divop || (node.op == Op::intpower && node.index < 0) ||
        node.op == Op::recipop || (node.op == Op::powerop && trees::constant_exponent(node) < 0))
      if (std::find(list.begin(), list.end(), &node) == list.end()) list.push_back(&node);
    return false;
  };
  // An alternative may divide only where it is taken.
  const auto alternatives = [](const TreeNode& node) {
    return node.op == Op::ifthen || node.op == Op::swageif || node.op == Op::rampif;
  };
  Search(context, false, quotient, alternatives).in(tree);
}

void find_variables(ProblemContext& context, std::vector<int>& list, TreeRef tree) {
  Search(context, true, [&](const TreeNode& node) {
    if (node.op == Op::varrayref || node.op == Op::garrayref) {
      for (int i = 0; i < std::max(node.index2, 1); ++i) push_unique_nonzero(list, node.index + i);
    } else if (trees::is_variable_leaf(node)) {
      push_unique_nonzero(list, node.index);
    } else if (node.op == Op::tableval) {
      for (int code : context.problem.formulas.parameters.table(node.index).codes)
        if (code > kTableVariableBase && code < kTableParameterBase)
          push_unique_nonzero(list, code - kTableVariableBase);
    }
    return false;
  }).in(tree);
}

void find_parameters(ProblemContext& context, std::vector<int>& list, TreeRef tree) {
  Search(context, false, [&](const TreeNode& node) {
    if (node.op == Op::param) push_unique_nonzero(list, node.index);
    return false;
  }).in(tree);
}

bool find_regional_param(ProblemContext& context, TreeRef tree) {
  const Parameter& parameters = context.problem.formulas.parameters;
  return Search(context, false,
                [&](const TreeNode& node) {
                  return refers_to_parameter(node) && parameters[node.index].compartment_defined;
                })
      .in(tree);
}

int find_opix(ProblemContext& context, TreeRef tree) {
  const Parameter& parameters = context.problem.formulas.parameters;
  const TreeNode* found =
      Search(context, false, [&](const TreeNode& node) {
        return refers_to_parameter(node) && parameters[node.index].optimisation_variable;
      }).in(tree);
  return found ? found->index : 0;
}

}  // namespace quorvex::Modifier
