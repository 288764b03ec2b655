// The residuals and Jacobians of the boundary and point conditions.
#include "engine/analysis/algebra.h"
#include "engine/analysis/steps.h"
#include "engine/expr/tree_walks.h"

namespace quorvex::analysis {
namespace {

using namespace algebra;

constexpr int kEdgeLevel = 2;  ///< of a condition along an edge of a three-dimensional domain

/// Lists with each condition the compartments that it touches.
void collect_regions(PDEData& problem) {
  const domain& shape = *problem.domain;
  bcs& conditions = *shape.conditions;
  for (int v = 1; v <= problem.nvars; ++v) {
    for (int e = 1; e <= shape.edges.size(); ++e) {
      const int number = shape.edge_bc(e, v);
      if (number == 0) continue;
      BcRecord& record = conditions[number];
      if (problem.dimension == 1) Parse_Error_node(record.tree, "Use POINT conditions in 1D");
      const edge& line = shape.edges[e];
      record.regions.merge_nonzero(line.regions);
      for (int joint : {line.joint1, line.joint2})
        record.regions.merge_nonzero(shape.joints[joint].regions);
    }
    for (int f = 1; f <= shape.faces.size(); ++f)
      if (const int number = shape.face_bc(f, v))
        conditions[number].regions.push_unique_nonzero(shape.faces[f].below, shape.faces[f].above);
    for (int j = 1; j <= shape.joints.size(); ++j)
      if (const int number = shape.joint_bc(j, v))
        conditions[number].regions.merge_nonzero(shape.joints[j].regions);
  }
}

Tree on_boundary(Tree integrand) {
  if (is_zero(integrand)) return trees::new_real(0);
  return trees::new_unary_value(std::move(integrand), Op::bintegral, Unwated);
}

void build_condition(ProblemContext& context, BcRecord& record, int position) {
  PDEData& problem = context.problem;
  Formulas& formulas = problem.formulas;
  const BcKind kind = record.kind;
  const bool is_value = kind == BcKind::value || kind == BcKind::point_value;
  const bool is_velocity = kind == BcKind::velocity || kind == BcKind::point_velocity;
  const bool is_flux = kind == BcKind::natural || kind == BcKind::jump;

  Tree value = finish(context, resolve(context, record.tree, true));
  // An eigenvalue run takes its mass from the equations' sources alone; in a condition LAMBDA
  // would be read as the last pass's eigenvalue, and the modes would be those of another problem.
  if (problem.eigen_mode() &&
      trees::find_node(value, [](const TreeNode& node) { return node.op == Op::lambda; }))
    Parse_Error_node(record.tree, "LAMBDA cannot stand in a boundary condition.",
                     "\nThe eigenvalue terms are taken from the equations alone.");
  Modifier::find_fits(context, formulas.main_fits, value);
  Modifier::find_fits(context, formulas.bc_fits, value);
  if (problem.time_dependent && (is_value || is_velocity)) {
    Tree rate =
        is_value ? Differentiator::differ(context, copy(value), kTimeDirection) : copy(value);
    record.bc_value_rate[position] =
        on_boundary(context.prepare(or_zero(negation(std::move(rate)))));
  }

  Tree residual = copy(value);
  if (is_value || is_velocity) {
    Tree own =
        new_located_node(is_value ? Op::varble : Op::vardot, value->location, record.variable);
    own->payload = problem.variables[record.variable].name;
    residual = difference(std::move(own), std::move(residual));
  } else if (is_flux || kind == BcKind::point_load) {
    const bool has_normal = is_flux && record.level < kEdgeLevel;
    residual = product(std::move(residual), copy(has_normal ? problem.metrics.face_weight
                                                            : problem.metrics.div_weight[1]));
  }
  residual = context.prepare(or_zero(std::move(residual)));

  // The matrix couples the two sides of a contact through JUMP, and only there.
  const Op uncoupled = kind == BcKind::jump ? Op::varble : Op::jump;
  if (trees::find_node(value, [&](const TreeNode& node) { return node.op == uncoupled; }))
    formulas.set_nonlinear(record.variable);
  for (const EquationRecord& equation : formulas.equations)
    if (equation.variable == record.variable &&
        has_hidden_dependence(context, value, solved_with(problem, equation), true))
      formulas.set_nonlinear(record.variable);
  for (int u = 1; u <= problem.var_count(); ++u) {
    Tree slope = jacobian(context, residual, u);
    if (depends_on_variables(slope)) formulas.set_nonlinear(record.variable);
    record.bc_jacobian[position].push(is_flux ? on_boundary(std::move(slope)) : std::move(slope));
  }
  record.bc_residual[position] = is_flux ? on_boundary(std::move(residual)) : std::move(residual);
  record.bc_value[position] = std::move(value);
}

}  // namespace

void build_bcs(PDEData& problem) {
  TraceScope trace{"analysis::build_bcs"};
  bcs& conditions = *problem.domain->conditions;
  for (BcRecord& record : conditions) record.regions.clear();
  collect_regions(problem);
  for (BcRecord& record : conditions) {
    ParameterList used;
    problem.formulas.parameters.trace_params(record.tree, used);
    record.param_deps.assign_from_array(used.data(), static_cast<int>(used.size()));
    problem.formulas.parameters.mark_used(record.tree);
    const int positions = record.regions.size();
    for (TreeVector* list : {&record.bc_value, &record.bc_value_rate, &record.bc_residual})
      *list = TreeVector(positions);
    record.bc_jacobian = TreeVector2(positions);
    for (int k = 1; k <= positions; ++k) {
      if (problem.domain->regions[record.regions[k]].layervoid) continue;
      ProblemContext context{problem, record.regions[k]};
      build_condition(context, record, k);
    }
    share(problem, record.bc_residual);
    share(problem, record.bc_jacobian);
  }
  fit::fit_closure(problem.formulas.fits, problem.formulas.bc_fits);
}

}  // namespace quorvex::analysis
