// Flattening a finished weak form into terms and scalar programs.
#include "engine/expr/form_program.h"

#include <algorithm>

namespace quorvex {

using enum Op;
using Code = ScalarStep::Code;

namespace {

/// The operators whose step repeats the walk's own arithmetic, so a constant operand folds.
bool folds(Code code) {
  return code == Code::negate || code == Code::add || code == Code::subtract ||
         code == Code::multiply || code == Code::square;
}

/// Whether the step hands a tree to the tree evaluator: an element of an ARRAY or MATRIX
/// parameter is a tree of its own.
bool walks_tree(const ScalarStep& step) {
  return step.code == Code::tree || (step.code == Code::unary && step.node->op == arrayix) ||
         (step.code == Code::binary && step.node->op == matrixix);
}

double fold(Code code, double a, double b) {
  switch (code) {
    case Code::negate: return -a;
    case Code::add: return a + b;
    case Code::subtract: return a - b;
    case Code::multiply: return a * b;
    default: return a * a;
  }
}

}  // namespace

std::unique_ptr<FormProgram> FormProgram::residual(const TreeNode& tree) {
  auto form = std::make_unique<FormProgram>();
  if (!form->add_terms(tree, 1, false) || form->depth > kMaxDepth) return nullptr;
  form->fields_only = std::all_of(form->terms.begin(), form->terms.end(), [&](const Term& term) {
    const ScalarProgram& program = term.coefficient;
    const int length = program.end - program.begin;
    return term.use == Use::constant ||
           (length >= 1 && form->steps[program.begin].code == Code::field &&
            (length == 1 || (length == 2 && form->steps[program.begin + 1].code == Code::negate)));
  });
  return form;
}

std::unique_ptr<FormProgram> FormProgram::jacobian(const TreeNode& tree) {
  auto form = std::make_unique<FormProgram>();
  if (!form->add_terms(tree, 1, true) || form->depth > kMaxDepth) return nullptr;
  return form;
}

std::unique_ptr<FormProgram> FormProgram::value(const TreeNode& tree) {
  auto form = std::make_unique<FormProgram>();
  ScalarProgram program;
  if (!form->compile(&tree, program)) return nullptr;
  return form;
}

/// Follows the walk over a signed sum: the signs multiply down, one factor of ±1 a level.
bool FormProgram::add_terms(const TreeNode& node, double sign, bool jacobian) {
  const auto walk = [&](int n, double factor) {
    return !node.leaf(n) || add_terms(*node.leaf(n), factor * sign, jacobian);
  };
  switch (node.op) {
    case realzero: return true;
    case negateop: return walk(1, -1);
    case passive: return walk(1, 1);
    case addop: return walk(1, 1) && walk(2, 1);
    case subop: return walk(1, 1) && walk(2, -1);
    default: break;
  }
  Term term{.node = &node, .sign = sign};
  if (node.op == realval || (jacobian && node.op == bintegral)) {
    term.use = jacobian ? Use::skip : Use::constant;
  } else if (node.op != integral) {
    return false;
  } else if (!jacobian) {
    if (!compile(node.leaf(1), term.coefficient)) return false;
  } else {
    const std::size_t first = factors.size();
    if (node.leaf(1) && add_trial(*node.leaf(1), term) &&
        factors.size() - first <= static_cast<std::size_t>(kMaxFactors)) {
      term.trial = Trial::basis;
      term.factors = {static_cast<int>(first), static_cast<int>(factors.size())};
    } else {
      factors.resize(first);
      term.basis = nullptr;
    }
  }
  terms.push_back(term);
  return true;
}

/// A basis-function leaf under negations and products with basis-free factors, as the basis-array
/// walk takes them: a factor on the left is computed before the basis functions, one on the right
/// after; either way the products go from the leaf outwards.
bool FormProgram::add_trial(const TreeNode& node, Term& term) {
  if (node.op == febasis) {
    term.basis = &node;
    return true;
  }
  if (node.basis_free || node.nleaf < 1 || !node.leaf(1)) return false;
  if (node.op == negateop) {
    if (!add_trial(*node.leaf(1), term)) return false;
    factors.push_back({.negate = true});
    return true;
  }
  if (node.op != mulop || !node.leaf(2)) return false;
  if (node.leaf(1)->basis_free) {
    Factor factor{.before = true};
    if (!compile(node.leaf(1), factor.value) || !add_trial(*node.leaf(2), term)) return false;
    factors.push_back(factor);
    return true;
  }
  if (!node.leaf(2)->basis_free || !add_trial(*node.leaf(1), term)) return false;
  Factor factor;
  if (!compile(node.leaf(2), factor.value)) return false;
  factors.push_back(factor);
  return true;
}

bool FormProgram::compile(TreeRef tree, ScalarProgram& program) {
  program.begin = static_cast<int>(steps.size());
  depth = std::max(depth, emit(tree));
  program.end = static_cast<int>(steps.size());
  steps_only = steps_only && std::none_of(steps.begin() + program.begin, steps.end(), walks_tree);
  return depth <= kMaxDepth;
}

/// Appends the steps of one subtree; returns the stack entries they need.
int FormProgram::emit(TreeRef tree) {
  const auto push = [&](Code code, double value = 0) {
    steps.push_back({.code = code, .node = tree.get(), .value = value});
    return 1;
  };
  if (!tree) return push(Code::constant, 0);
  const TreeNode& node = *tree;
  if (node.valueclass != ValueClass::Scalar) return push(Code::tree);

  const auto unary = [&](Code code) {
    const std::size_t start = steps.size();
    const int need = emit(node.leaf(1));
    if (folds(code) && steps.size() == start + 1 && steps.back().code == Code::constant) {
      steps.back().value = fold(code, steps.back().value, 0);
      steps.back().node = &node;
      return need;
    }
    push(code);
    return need;
  };
  const auto binary = [&](Code code) {
    const std::size_t start = steps.size();
    const int left = emit(node.leaf(1));
    const std::size_t middle = steps.size();
    const int right = emit(node.leaf(2));
    if (folds(code) && middle == start + 1 && steps.size() == start + 2 &&
        steps[start].code == Code::constant && steps[middle].code == Code::constant) {
      const double value = fold(code, steps[start].value, steps[middle].value);
      steps.resize(start);
      return push(Code::constant, value);
    }
    push(code);
    return std::max(left, right + 1);
  };

  // The cases of the scalar walk, in its order: what it computes inline, then by operator group.
  switch (node.op) {
    case realzero: return push(Code::constant, 0);
    case realval: return push(Code::constant, node.value);
    case xcoordop: return push(Code::x);
    case ycoordop: return push(Code::y);
    case zcoordop: return push(Code::z);
    case tcoordop: return push(Code::time);
    case varble:
    case vardot:
      if (field_slots == kMaxFields) return push(Code::tree);
      steps.push_back({.code = Code::field, .field_slot = field_slots++, .node = &node});
      return 1;
    case negateop: return unary(Code::negate);
    case square: return unary(Code::square);
    case addop: return binary(Code::add);
    case subop: return binary(Code::subtract);
    case mulop: return binary(Code::multiply);
    case divop: return binary(Code::divide);
    case subref: return push(Code::reference);
    case subdef: return unary(Code::define);
    case integral:
    case bintegral: return push(Code::tree);
    default: break;
  }
  switch (node.group) {
    case OpGroup::unop: return unary(Code::unary);
    case OpGroup::binop: return binary(Code::binary);
    default: return push(Code::tree);
  }
}

void trees::compile_forms(TreeNode& root) {
  auto forms = std::make_shared<CompiledForms>();
  forms->residual = FormProgram::residual(root);
  forms->jacobian = FormProgram::jacobian(root);
  if (root.valueclass == ValueClass::Scalar) forms->value = FormProgram::value(root);
  root.forms = forms->residual || forms->jacobian || forms->value ? std::move(forms) : nullptr;
}

}  // namespace quorvex
