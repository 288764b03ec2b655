// Whether the terms of the matrix stay the same from one assembly to the next.

#include <cmath>

#include "engine/assembly/assembly.h"

namespace quorvex {
namespace {

using enum Op;

bool whole_constant(const TreeNode* node) {
  return node && node->is_constant() && std::isfinite(node->value) &&
         node->value == std::trunc(node->value);
}

/// Whether the value of a term at a point of a cell depends on nothing but the cell, the point and
/// the weight of the time derivatives, and with `fields` also the field values of the set that it
/// is evaluated on. Anything not known to be such counts as changing.
bool mesh_alone(const TreeNode* node, bool fields = false) {
  if (!node) return true;
  switch (node->op) {
    case varble:
      if (!fields) return false;
      break;
    case powerop:
      // A fractional power of a negative number is tolerated a few times per evaluator lease, so
      // sets that share a lease would spend each other's allowance.
      if (fields && !whole_constant(node->leaf(2).get())) return false;
      break;
    // Leaves.
    case realzero:
    case realval:
    case xcoordop:
    case ycoordop:
    case zcoordop:
    case febasis:
    case dotwate:
    case cellsize:
    case celldx2:
    case celldy2:
    case celldz2: break;
    // Functions of their operands alone.
    case negateop:
    case intpower:
    case square:
    case sqrt:
    case abs:
    case acosop:
    case asinop:
    case atanop:
    case cosop:
    case coshop:
    case expop:
    case log10op:
    case logop:
    case recipop:
    case signop:
    case sinop:
    case sinhop:
    case tanop:
    case tanhop:
    case passive:
    case addop:
    case subop:
    case mulop:
    case divop:
    case muladdop:
    case mulmulop:
    case divdivop:
    case atan2op:
    case minop:
    case maxop:
    case integral:
    case bintegral:
    case deriv:
    case vdiv:
    case grad:
    case vcurl:
    case del2:
    case nullvector:
    case vector:
    case vdot:
    case vcross:
    case vmul:
    case vxcomp:
    case vycomp:
    case vzcomp:
    case tensor:
    case txxcomp:
    case txycomp:
    case txzcomp:
    case tyxcomp:
    case tyycomp:
    case tyzcomp:
    case tzxcomp:
    case tzycomp:
    case tzzcomp: break;
    case subref: return mesh_alone(node->target, fields);
    default: return false;
  }
  for (const Tree& leaf : node->leaves())
    if (!mesh_alone(leaf.get(), fields)) return false;
  return true;
}

bool all_mesh_alone(const TreeVector& list, bool fields = false) {
  for (const Tree& tree : list)
    if (!mesh_alone(tree.get(), fields)) return false;
  return true;
}

bool all_mesh_alone(const TreeVector2& table) {
  for (const TreeVector& row : table)
    if (!all_mesh_alone(row)) return false;
  return true;
}

bool all_zero(const TreeVector& list) {
  for (const Tree& tree : list)
    if (tree && tree->op != realzero) return false;
  return true;
}

}  // namespace

bool coupling::matrix_is_fixed(const PDEData& problem) {
  if (problem.controls.moving || problem.nglobals > 0 || problem.nconstraints > 0) return false;
  for (int i = 1; i <= problem.active_vars.size(); ++i) {
    if (problem.active_vars[i] > problem.nvars) return false;
    const EquationRecord& equation = problem.formulas.equations[problem.active_eqs[i]];
    if (equation.nonlinear || equation.upwinded || !all_zero(equation.upwind_velocity) ||
        !all_mesh_alone(equation.space_jacobian) || !all_mesh_alone(equation.time_jacobian))
      return false;
  }
  // The conditions that apply to the set, and those that do not: a few records, all checked.
  for (const BcRecord& record : *problem.domain->conditions) {
    switch (record.kind) {
      case BcKind::none:
      case BcKind::natural:
      case BcKind::value:
      case BcKind::point_value:
      case BcKind::point_load: break;
      default: return false;
    }
    if (!all_mesh_alone(record.bc_jacobian)) return false;
  }
  return true;
}

bool residual::sets_share_cells(const Assembly& assembly) {
  const PDEData& problem = assembly.problem;
  if (assembly.assemble_space_galerkin || assembly.assemble_time_galerkin) return false;
  if (problem.controls.moving || problem.nglobals > 0 || problem.nconstraints > 0 ||
      problem.formulas.draws_random || !problem.formulas.main_fits.empty())
    return false;
  for (int i = 1; i <= problem.active_vars.size(); ++i) {
    if (problem.active_vars[i] > problem.nvars) return false;
    const EquationRecord& equation = problem.formulas.equations[problem.active_eqs[i]];
    if (equation.upwinded || !all_zero(equation.upwind_velocity) ||
        !all_mesh_alone(equation.source, true))
      return false;
  }
  return true;
}

}  // namespace quorvex
