#include "baselib/runtime/trace.h"
#include "engine/assembly/cell_loop.h"

namespace quorvex {
namespace {

/// The largest inflow of the velocity through the exterior value conditions of a compartment.
double strongest_inflow(const PDEData& problem, const BcTables& tables, Evaluator& evaluator,
                        const EquationRecord& equation, int region) {
  const CompMesh& mesh = problem.mesh;
  const bool on_line = mesh.dimension == 1;
  Locator& at = evaluator.element.locator;
  double strongest = 0;
  for (const auto& [entity, conditions] : on_line ? tables.pbc_nodes : tables.vbc_sides) {
    const bool exterior = on_line ? mesh.NODECELLS[entity].size() == 1 : !mesh.SIDECELLS[entity][2];
    const bool valued = std::any_of(conditions.begin(), conditions.end(), [&](const auto& entry) {
      return entry.variable == equation.variable &&
             (*problem.domain->conditions)[entry.record].kind ==
                 (on_line ? BcKind::point_value : BcKind::value);
    });
    if (!exterior || !valued) continue;
    const int cell = on_line ? mesh.NODECELLS[entity][1] : mesh.SIDECELLS[entity][1];
    if (mesh.CELLREG[cell] != region) continue;

    mesh.load_cell(evaluator.element, cell);
    evaluator.load_element_values();
    const int k = on_line ? 3 - mesh.node_position(cell, entity) : mesh.side_position(cell, entity);
    at.move_to(on_line               ? line_centroid
               : mesh.dimension == 2 ? side_midpoints[k]
                                     : face_centroids[k]);
    DPoint3 velocity;
    evaluator.eval_vector_in_context(velocity, equation.upwind_velocity.find(region));
    at.side = k;
    at.side_normal();
    const double inflow = -dot(at.normal, velocity);
    if (std::abs(inflow) > std::abs(strongest)) strongest = inflow;
  }
  return strongest;
}

/// A number with the sign of the equation, or 0 when the cell's compartment does not show it.
double evidence(const PDEData& problem, const BcTables& tables, Evaluator& evaluator,
                const EquationRecord& equation, int cell) {
  const int region = problem.mesh.CELLREG[cell];
  problem.mesh.load_cell(evaluator.element, cell);
  evaluator.load_element_values();
  if (const TreeNode* tree = nonzero_tree(equation.time_jacobian, region, equation.variable)) {
    DMatrix block;
    evaluator.cell_quadrature();
    evaluator.cell_jacobian(block, tree);
    if (block(1, 1) != 0) return block(1, 1);
  }
  if (const TreeNode* tree = equation.upwind_diffusivity.find(region)) {
    DPoint3 diffusivity;
    evaluator.element.locator.move_to_centroid();
    evaluator.eval_vector_in_context(diffusivity, tree);
    for (int axis = 1; axis <= 3; ++axis)
      if (diffusivity[axis] != 0) return -diffusivity[axis];
  }
  if (!equation.upwind_velocity.find(region)) return 0;
  return strongest_inflow(problem, tables, evaluator, equation, region);
}

}  // namespace

void residual::equation_signs(PDEData& problem, const BcTables& tables, Evaluator& evaluator) {
  TraceScope trace{"residual::equation_signs"};
  const CompMesh& mesh = problem.mesh;
  LVector first_cells(problem.domain->regions.size());
  for (int cell = mesh.cells(); cell >= 1; --cell)
    if (mesh.cell_live(cell)) first_cells[mesh.CELLREG[cell]] = cell;

  in_stage("EQUATION_SIGNS", evaluator, [&] {
    for (int number : problem.active_eqs) {
      EquationRecord& equation = problem.formulas.equations[number];
      if (equation.kind != EquationKind::field) continue;
      for (int cell : first_cells) {
        if (equation.sign != 0) break;
        if (cell == 0 || !exists_in(problem, equation.variable, mesh.CELLREG[cell])) continue;
        const double x = evidence(problem, tables, evaluator, equation, cell);
        equation.sign = (x > 0) - (x < 0);
      }
    }
  });
}

}  // namespace quorvex
