#include "engine/script/equations.h"

#include "baselib/runtime/thread_context.h"
#include "engine/analysis/modifier.h"
#include "engine/script/constants.h"
#include "engine/script/coordinates.h"
#include "engine/script/expressions.h"
#include "engine/script/variables.h"

namespace quorvex::script {
namespace {

// Initial values. The `code` of an item is 1 when it was written dt(name).

void startinitial(ParsePde& parser, Rhs) {
  build_coords(parser);
  parser.section = Section::initial_values;
}

void initial(ParsePde& parser, Rhs v) {
  const bool derivative = v[1].code != 0;
  // A real start would reach the evaluator's Real() and Imag() of a number. A plain or VECTOR
  // variable's start is taken as it stands.
  if (v[1].kind() == IdKind::complex_variable) require_value_class(parser, v[1], v[3].tree);
  for (const VariablePart& part : variable_parts(v[1])) {
    parser.problem.formulas.set_initial(part.variable, part.part_of(v[3].tree), derivative);
    parser.problem.variables[part.variable].has_initial_derivative |= derivative;
  }
}

void dtinit(ParsePde&, Rhs v) {
  const IDRecord& function = *v[1].symbol;
  if (op_from_code(function.index) != Op::deriv || function.qualifier1 != kTimeDirection ||
      v[3].code != 0)
    v[1].fail("Illegal Function reference");
  v.promote(3);
  v[1].code = 1;
}

void indexedinitial(ParsePde& parser, Rhs v) {
  if (v[1].kind() != IdKind::variable_array) v[1].fail(kVariableRequired);
  indexed_var(parser, v[1], v[3]);
}

void initialambda(ParsePde& parser, Rhs v) {
  trees::dump_tree(v[3].tree, parser.problem.job.debug_file(), " Tree");
  parser.problem.formulas.initial_lambda = v.take(3);
}

// Solve sets.

void open_set(ParsePde& parser, SolveSetKind kind, const TextLoc& span) {
  EquationState& state = parser.state<EquationState>();
  PDEData& problem = parser.problem;
  state.solve_set = problem.new_solve_set(kind, span);
  state.has_time_derivative = false;
  // A THEN group belongs to the section that it continues.
  const bool initial = parser.section == Section::initial_equations;
  (initial ? problem.initial_sets : problem.solve_list).push(state.solve_set);
}

void start_section(ParsePde& parser, Section section, SolveSetKind kind, const TextLoc& span) {
  build_coords(parser);
  parser.section = section;
  open_set(parser, kind, span);
  parser.state<EquationState>().has_equation.assign(parser.problem.var_count() + 1, false);
}

template <bool Lagrangian>
void starteq(ParsePde& parser, Rhs v) {
  start_section(parser, Section::equations, SolveSetKind::equations, v[1].span);
  parser.problem.lagrangian = Lagrangian;
}

void startiniteq(ParsePde& parser, Rhs v) {
  start_section(parser, Section::initial_equations, SolveSetKind::initial, v[1].span);
}

void require_equations(ParsePde& parser, const ParseValue& keyword) {
  if (parser.problem.solve_sets[parser.state<EquationState>().solve_set].DoEqs.len == 0)
    keyword.fail("Empty Equation List");
}

void startiteration(ParsePde& parser, Rhs) {
  EquationState& state = parser.state<EquationState>();
  state.in_iteration = true;
  parser.problem.iteration_sets.push(state.solve_set);
}

void enditeration(ParsePde& parser, Rhs) { parser.state<EquationState>().in_iteration = false; }

void groupeq(ParsePde& parser, Rhs v) {
  require_equations(parser, v[2]);
  if (parser.problem.eigen_mode())
    v[2].fail("'THEN' equations are illegal\nin eigenvalue problems");
  open_set(parser, SolveSetKind::then_group, v[2].span);
  if (parser.state<EquationState>().in_iteration) startiteration(parser, v);
}

void finalgroup(ParsePde& parser, Rhs v) {
  require_equations(parser, v[2]);
  open_set(parser, SolveSetKind::final_group, v[2].span);
}

// Equations.

/// Turns the first GRAD(variable) into GRAD(dt(variable)).
bool differentiate_gradient(TreeNode& node, int variable) {
  if (node.op == Op::grad && node.leaf(1)->op == Op::varble && node.leaf(1)->index == variable) {
    node.leaf(1) = node_at(Op::deriv, node.location, std::move(node.leaf(1)));
    node.leaf(1)->qualifier(1) = kTimeDirection;
    return true;
  }
  for (Tree& leaf : node.leaves())
    if (leaf && differentiate_gradient(*leaf, variable)) return true;
  return false;
}

/// A diffusion equation for a coordinate that moves the mesh diffuses the mesh velocity.
void mover_velocity(ParsePde& parser, TreeNode& equation, int variable) {
  ProblemContext context = parser.context();
  if (Modifier::find_op(context, equation, Op::vdiv)) differentiate_gradient(equation, variable);
}

void file_equation(ParsePde& parser, int number, Tree tree, const ParseValue& tag) {
  EquationState& state = parser.state<EquationState>();
  Variable& variable = parser.problem.variables[number];
  if (state.has_equation[number] && !state.in_iteration)
    tag.fail("This Variable already has an associated Equation");
  if (variable.mesh_coordinate != 0) mover_velocity(parser, *tree, number);

  EquationVector& equations = parser.problem.formulas.equations;
  EquationRecord& equation = equations[equations.new_equation(
      variable.is_global() ? EquationKind::global : EquationKind::field)];
  equation.raw_equation = std::move(tree);
  equation.variable = number;
  equation.solve_set = state.solve_set;
  equation.time_dependent = state.has_time_derivative;
  variable.has_time_derivative |= state.has_time_derivative;
  state.has_equation[number] = true;
  parser.problem.equation_count = equations.count();
  parser.problem.solve_sets[state.solve_set].add(number, equation.number, equation.time_dependent);
}

/// The left side minus the right side, which are the last two values.
Tree residual_of(Rhs v) {
  return node_at(Op::subop, v.last().span, v.take(v.size() - 1), v.take(v.size()));
}

void untagged_equation(ParsePde& parser, Rhs v) {
  EquationState& state = parser.state<EquationState>();
  if (parser.problem.var_count() != 1)
    v[1].fail(
        "Each equation must identify its primary variable\n with the prefix 'variable_name :'");
  if (state.has_equation[1]) v[1].fail("Too Many Equations");
  file_equation(parser, 1, residual_of(v), v[1]);
  state.has_time_derivative = false;
}

void tagged_equation(ParsePde& parser, Rhs v) {
  const std::vector<VariablePart> parts = variable_parts(v[1]);
  const Tree residual = residual_of(v);
  ProblemContext context = parser.context();
  if (v[1].kind() == IdKind::vector_variable &&
      Classifier::classify_value(context, residual) != ValueClass::Vector)
    v[3].fail("Using a scalar equation to define a vector variable");
  for (const VariablePart& part : parts)
    file_equation(parser, part.variable, part.part_of(residual), v[1]);
  parser.state<EquationState>().has_time_derivative = false;
}

void eqtag2(ParsePde& parser, Rhs v) {
  if (!indexed_var(parser, v[1], v[3])) v[1].fail("Variable Array name required");
}

void secondequal(ParsePde&, Rhs v) {
  v[2].fail("Second Equal Sign\nDid you omit an equation tag?");
}

void eqnum(ParsePde& parser, Rhs v) {
  if (parser.section == Section::initial_equations) return;
  for (int n = 1; n <= parser.problem.var_count(); ++n)
    if (!parser.state<EquationState>().has_equation[n])
      v[1].fail("Variable " + parser.problem.variables[n].name +
                " is not associated with any Equation.");
}

// Constraints and refinement criteria.

bool integrals_only(const TreeNode& node) {
  if (node.op == Op::addop || node.op == Op::subop)
    return integrals_only(*node.leaf(1)) && integrals_only(*node.leaf(2));
  return node.op == Op::areaint || node.op == Op::volint || node.op == Op::surfint ||
         node.op == Op::bdryint;
}

void startconstraint(ParsePde& parser, Rhs) { parser.section = Section::constraints; }

void constraint(ParsePde& parser, Rhs v) {
  const ParseValue& left = v[v.size() - 1];
  if (!integrals_only(*left.tree)) left.fail("Only Integrals may be constrained");
  PDEData& problem = parser.problem;
  const int number = problem.formulas.equations.new_equation(EquationKind::constraint);
  problem.formulas.equations.set_equation(number, residual_of(v));
  problem.constraint_eqs.push(number);
  ++problem.nconstraints;
}

/// ( expression [, second] )
int criterion(ParsePde& parser, Rhs v, Op op) {
  Tree second = v.size() > 3 ? prepare(parser, v.take(3)) : nullptr;
  return fit::make_fit(parser.problem.formulas.fits, v.take(2), std::move(second), op);
}

void resolver(ParsePde& parser, Rhs v) {
  push_unique_nonzero(parser.problem.formulas.resolve_list, criterion(parser, v, Op::resolfun));
}

void frontdef(ParsePde& parser, Rhs v) {
  push_unique_nonzero(parser.problem.formulas.front_list, criterion(parser, v, Op::undef));
}

}  // namespace

Bindings equation_actions() {
  return {{Action::startinitial, startinitial},
          {Action::initial, initial},
          {Action::dtinit, dtinit},
          {Action::indexedinitial, indexedinitial},
          {Action::initialambda, initialambda},
          {Action::starteq, starteq<false>},
          {Action::starteuleq, starteq<false>},
          {Action::startlageq, starteq<true>},
          {Action::startiniteq, startiniteq},
          {Action::groupeq, groupeq},
          {Action::finalgroup, finalgroup},
          {Action::startiteration, startiteration},
          {Action::enditeration, enditeration},
          {Action::equation, untagged_equation},
          {Action::equation2, tagged_equation},
          {Action::equation_list_next, keep},
          {Action::equation_list_next_comma, keep},
          {Action::eqtag1, keep},
          {Action::eqtag2, eqtag2},
          {Action::secondequal, secondequal},
          {Action::eqnum, eqnum},
          {Action::eqnum1, eqnum},
          {Action::startconstraint, startconstraint},
          {Action::constraint1, constraint},
          {Action::constraint2, constraint},
          {Action::resolve1, resolver},
          {Action::resolvewt, resolver},
          {Action::frontdef, frontdef}};
}

}  // namespace quorvex::script
