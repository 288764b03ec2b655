// Running compiled forms: the same values, in the same order, as walking their trees.
#include "engine/expr/evaluator_scopes.h"

namespace quorvex {

using Code = ScalarStep::Code;

void Evaluator::begin_program_pass(const FormProgram& form) {
  ++program_pass_;
  if (std::ssize(field_slots_) < form.field_slots) field_slots_.resize(form.field_slots);
}

double Evaluator::run(const FormProgram& form, const ScalarProgram& program) {
  std::array<double, FormProgram::kMaxDepth> stack;
  int top = -1;
  for (int s = program.begin; s < program.end; ++s) {
    const ScalarStep& step = form.steps[s];
    const TreeNode& node = *step.node;
    // clang-format off
    switch (step.code) {
      case Code::constant: stack[++top] = step.value; break;
      case Code::x: stack[++top] = current_point->point.x; break;
      case Code::y: stack[++top] = current_point->point.y; break;
      case Code::z: stack[++top] = current_point->point.z; break;
      case Code::time: stack[++top] = time; break;
      case Code::field: stack[++top] = cached_field(node, field_slots_[step.field_slot]); break;
      case Code::negate: stack[top] = -stack[top]; break;
      case Code::square: stack[top] = stack[top] * stack[top]; break;
      case Code::add: --top; stack[top] = stack[top] + stack[top + 1]; break;
      case Code::subtract: --top; stack[top] = stack[top] - stack[top + 1]; break;
      case Code::multiply: --top; stack[top] = stack[top] * stack[top + 1]; break;
      case Code::divide: --top; stack[top] = quotient(node, stack[top], stack[top + 1]); break;
      case Code::unary: stack[top] = eval_unary(node, stack[top]); break;
      case Code::binary: --top; stack[top] = eval_binary(node, stack[top], stack[top + 1]); break;
      case Code::define: {
        Shared& slot = shared(node.index);
        slot.array.clear();
        slot.value.x = stack[top];
        break;
      }
      case Code::reference: stack[++top] = shared(node.index).value.x; break;
      case Code::tree: stack[++top] = scalar(node); break;
    }
    // clang-format on
  }
  return stack[0];
}

void Evaluator::program_test_array(BasisArray& out, const FormProgram& form) {
  out.assign(point_basis_count, 0);
  for (const FormProgram::Term& term : form.terms) {
    if (term.use == FormProgram::Use::constant) {
      const double value = term.node->value;
      for (double& entry : out) entry += term.sign * value;
      continue;
    }
    const double factor = term.sign * run(form, term.coefficient);
    const BasisArray& tests = test_values(*term.node);
    // The integrand is the caller's own array, never one of the point's test functions.
    double* __restrict entry = out.begin();
    const double* __restrict test = tests.begin();
    for (int j = 0, n = tests.size(); j < n; ++j) entry[j] += factor * test[j];
  }
}

void Evaluator::program_trial(BasisArray& out, const FormProgram& form,
                              const FormProgram::Term& term) {
  if (term.trial == FormProgram::Trial::tree) return eval_basis_array(out, term.node->leaf(1));
  const std::span<const FormProgram::Factor> factors{form.factors.data() + term.factors.begin,
                                                     form.factors.data() + term.factors.end};
  std::array<double, FormProgram::kMaxFactors> values;
  // Left factors from the outside in, then the basis, then right factors from the inside out.
  for (int k = std::ssize(factors) - 1; k >= 0; --k)
    if (factors[k].before && !factors[k].negate) values[k] = run(form, factors[k].value);
  basis_values(out, *term.basis);
  for (int k = 0; k < std::ssize(factors); ++k)
    if (!factors[k].before && !factors[k].negate) values[k] = run(form, factors[k].value);
  for (int k = 0; k < std::ssize(factors); ++k) {
    const double factor = factors[k].negate ? -1 : values[k];
    for (double& value : out) value *= factor;
  }
}

}  // namespace quorvex
