// Running compiled forms: the same values, in the same order, as walking their trees.
#include <span>
#include <utility>

#include "engine/expr/evaluator_scopes.h"

namespace quorvex {

using Code = ScalarStep::Code;

namespace {

/// The test functions of a constant term, which adds its value to every entry: a value times 1 is
/// the value itself.
constexpr auto kOnes = [] {
  std::array<double, kMaxBasisFunctions> ones{};
  ones.fill(1);
  return ones;
}();

/// entry[j] += weight * (0 + factor[0] tests[0][j] + factor[1] tests[1][j] + ...) for j < n, with
/// the terms' count known, so that the entries go through together.
template <int Terms, class Part>
void add_weighted_sums(double* __restrict entry, const Part* parts, int n, double weight) {
  double factor[Terms];
  const double* __restrict tests[Terms];
  for (int k = 0; k < Terms; ++k) {
    factor[k] = parts[k].factor;
    tests[k] = parts[k].tests;
  }
  for (int j = 0; j < n; ++j) {
    double sum = 0;
    for (int k = 0; k < Terms; ++k) sum += factor[k] * tests[k][j];
    entry[j] += weight * sum;
  }
}

/// sums[p] = 0 + rows[p][0]·coefs[0] + rows[p][1]·coefs[1] + … for p < count: each in the order of
/// `local_value`, four rows at a time so that their additions overlap.
void sum_side_by_side(double* sums, const double* const* rows, int count, const double* coefs,
                      int n) {
  int p = 0;
  for (; p + 4 <= count; p += 4) {
    const double *a = rows[p], *b = rows[p + 1], *c = rows[p + 2], *d = rows[p + 3];
    double sa = 0, sb = 0, sc = 0, sd = 0;
    for (int i = 0; i < n; ++i) {
      const double coef = coefs[i];
      sa += a[i] * coef;
      sb += b[i] * coef;
      sc += c[i] * coef;
      sd += d[i] * coef;
    }
    sums[p] = sa;
    sums[p + 1] = sb;
    sums[p + 2] = sc;
    sums[p + 3] = sd;
  }
  for (; p + 2 <= count; p += 2) {
    const double *a = rows[p], *b = rows[p + 1];
    double sa = 0, sb = 0;
    for (int i = 0; i < n; ++i) {
      sa += a[i] * coefs[i];
      sb += b[i] * coefs[i];
    }
    sums[p] = sa;
    sums[p + 1] = sb;
  }
  for (; p < count; ++p) {
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += rows[p][i] * coefs[i];
    sums[p] = sum;
  }
}

}  // namespace

/// `field_value` with what holds for the whole cell looked up once, at the first point, in the
/// same order, so the same errors arise at the same point.
double Evaluator::cached_field(const TreeNode& node, FieldSlot& slot) {
  const int variable = node.index;
  if (slot.pass != program_pass_ || slot.node != &node) [[unlikely]]
    find_field(node, slot);
  if (!slot.readable) {
    const bool active = current_point->side != 0 || current_point->corner != 0 || slot.exists;
    if (slot.row->size() <= 1 || !active) return 0;
  }
  if (slot.along.time) {
    // What `interpolate` does at every point, with the gather done once for the cell.
    if (!std::exchange(slot.rates_gathered, true)) {
      const auto& numbers = current_point->element->COF;
      slot.rates.resize_for_overwrite(numbers.size());
      for (int i = 1; i <= numbers.size(); ++i) slot.rates[i] = (*slot.row)[numbers[i]];
    }
    return local_value(*current_point, slot.rates, slot.along.space);
  }
  load_element_values();
  return local_value(*current_point, element.values[variable], slot.along.space);
}

void Evaluator::begin_program_pass(const FormProgram& form) {
  ++program_pass_;
  if (std::ssize(field_slots_) < form.field_slots) field_slots_.resize(form.field_slots);
  if (test_parts_.size() < form.terms.size()) test_parts_.resize(form.terms.size());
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

double Evaluator::program_value(const FormProgram& form, const ScalarProgram& program) {
  const ScalarStep& first = form.steps[program.begin];
  const int length = program.end - program.begin;
  if (first.code == Code::field) {
    if (length == 1) return cached_field(*first.node, field_slots_[first.field_slot]);
    if (length == 2 && form.steps[program.begin + 1].code == Code::negate)
      return -cached_field(*first.node, field_slots_[first.field_slot]);
  }
  return run(form, program);
}

void Evaluator::add_program_tests(BasisArray& out, double weight, const FormProgram& form) {
  add_point_tests<false>(out, weight, form, {}, 0);
}

template <bool Given>
[[gnu::always_inline]] inline void Evaluator::add_point_tests(BasisArray& out, double weight,
                                                              const FormProgram& form,
                                                              std::span<double* const> factors,
                                                              int index) {
  const int n = out.size();
  const std::span<TestPart> parts{test_parts_.data(), form.terms.size()};
  bool full = true;  // every term has a test function for every entry
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const FormProgram::Term& term = form.terms[k];
    if (term.use == FormProgram::Use::constant) {
      parts[k] = {term.sign * term.node->value, kOnes.data(), kMaxBasisFunctions};
      continue;
    }
    double factor;
    if constexpr (Given)
      factor = factors[k][index];
    else
      factor = term.sign * program_value(form, term.coefficient);
    const BasisArray& tests = test_values(*term.node);
    parts[k] = {factor, tests.begin(), tests.size()};
    full = full && tests.size() >= n;
  }
  // The integrand is the caller's own array, never one of the point's test functions.
  double* __restrict entry = out.begin();
  if (full) {
    switch (parts.size()) {
      case 1: return add_weighted_sums<1>(entry, parts.data(), n, weight);
      case 2: return add_weighted_sums<2>(entry, parts.data(), n, weight);
      case 3: return add_weighted_sums<3>(entry, parts.data(), n, weight);
      case 4: return add_weighted_sums<4>(entry, parts.data(), n, weight);
      default: break;
    }
  }
  for (int j = 0; j < n; ++j) {
    double sum = 0;
    for (const TestPart& part : parts)
      if (j < part.count) sum += part.factor * part.tests[j];
    entry[j] += weight * sum;
  }
}

bool Evaluator::field_factors(const FormProgram& form, std::span<double* const> factors) {
  const int points = cell_points.size();
  for (std::size_t k = 0; k < form.terms.size(); ++k) {
    const FormProgram::Term& term = form.terms[k];
    if (term.use == FormProgram::Use::constant) continue;
    const ScalarStep& step = form.steps[term.coefficient.begin];
    const FieldSlot& slot = field_slots_[step.field_slot];
    // What the first point found holds for the others; a field the cell lacks, or a second
    // derivative, keeps to the point-by-point reading.
    if (slot.pass != program_pass_ || slot.node != step.node || !slot.readable ||
        slot.along.space[1] != 0)
      return false;
  }
  load_element_values();
  for (std::size_t k = 0; k < form.terms.size(); ++k) {
    const FormProgram::Term& term = form.terms[k];
    if (term.use == FormProgram::Use::constant) continue;
    const ScalarStep& step = form.steps[term.coefficient.begin];
    const FieldSlot& slot = field_slots_[step.field_slot];
    const double* coefs =
        slot.along.time ? slot.rates.begin() : element.values[step.node->index].begin();
    const int direction = slot.along.space[0];
    std::array<const double*, kMostFieldPoints> shapes;
    int n = -1;
    for (int p = 2; p <= points; ++p) {
      Locator& at = cell_points[p];
      if (direction == 0 && !at.basis_valid) at.eval_basis();
      const BasisArray& row = direction == 0 ? at.values : at.gradient(direction);
      if (n >= 0 && row.size() != n) return false;
      n = row.size();
      shapes[p - 1] = row.begin();
    }
    std::array<double, kMostFieldPoints> sums;
    sum_side_by_side(sums.data() + 1, shapes.data() + 1, points - 1, coefs, n);
    const bool negated = term.coefficient.end - term.coefficient.begin == 2;
    for (int p = 1; p < points; ++p) factors[k][p] = term.sign * (negated ? -sums[p] : sums[p]);
  }
  return true;
}

void Evaluator::integrate_field_form(BasisArray& out, TreeRef tree, const FormProgram& form) {
  const int points = cell_points.size();
  std::array<std::array<double, kMostFieldPoints>, kMostFieldTerms> values;
  std::array<double*, kMostFieldTerms> factors;
  for (std::size_t k = 0; k < form.terms.size(); ++k) factors[k] = values[k].data();
  const std::span<double* const> terms{factors.data(), form.terms.size()};

  const Context context(*this, tree);
  const Override<Locator*> restore(current_point, current_point);
  // The first point finds each field as the walk would, with its errors, in the terms' order.
  current_point = &cell_points[1];
  add_program_tests(out, cell_points[1].weight, form);
  const bool together = field_factors(form, terms);
  for (int p = 2; p <= points; ++p) {
    current_point = &cell_points[p];
    if (together)
      add_point_tests<true>(out, cell_points[p].weight, form, terms, p - 1);
    else
      add_program_tests(out, cell_points[p].weight, form);
  }
}

void Evaluator::program_test_array(BasisArray& out, const FormProgram& form) {
  out.assign(point_basis_count, 0);
  for (const FormProgram::Term& term : form.terms) {
    if (term.use == FormProgram::Use::constant) {
      const double value = term.node->value;
      for (double& entry : out) entry += term.sign * value;
      continue;
    }
    const double factor = term.sign * program_value(form, term.coefficient);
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
