// Which coefficients are unknowns, and which of them are tied together.

#include "baselib/runtime/date_time.h"
#include "baselib/runtime/trace.h"
#include "engine/assembly/assembly.h"

namespace quorvex {
namespace {

/// Per field variable, the coefficients that it has; none when it is not being solved for.
std::vector<std::vector<bool>> active_coefficients(const PDEData& problem) {
  const CompMesh& mesh = problem.mesh;
  std::vector<std::vector<bool>> active(problem.nvars + 1,
                                        std::vector<bool>(mesh.coefficients() + 1));
  for (int variable : problem.active_vars) {
    if (variable > problem.nvars) continue;
    const int order = problem.variables[variable].order;
    for (int cell = 1; cell <= mesh.cells(); ++cell) {
      if (!mesh.cell_live(cell) || !exists_in(problem, variable, mesh.CELLREG[cell])) continue;
      for (int slot = 1; slot <= mesh.basis->Ndof; ++slot)
        if (mesh.basis->layout[slot].level() <= order)
          active[variable][mesh.cell_coefficient(cell, slot)] = true;
    }
  }
  return active;
}

/// Within each class the variables of one coefficient are adjacent.
Unknowns number_unknowns(const PDEData& problem, const BcTables& tables) {
  const int coefficients = problem.mesh.coefficients();
  const auto active = active_coefficients(problem);
  Unknowns unknowns;
  unknowns.unknown_map.resize_all(problem.nvars, coefficients);
  const auto number_class = [&](bool valued) {
    for (int coefficient = 1; coefficient <= coefficients; ++coefficient)
      for (int variable = 1; variable <= problem.nvars; ++variable) {
        if (!active[variable][coefficient] || tables.valued[variable].get(coefficient) != valued)
          continue;
        unknowns.unknown_map[variable][coefficient] = unknowns.coefficient_list.push(coefficient);
        unknowns.variable_list.push(variable);
      }
    return unknowns.coefficient_list.size();
  };
  unknowns.nI = number_class(false);
  unknowns.nM = number_class(true);
  unknowns.nB = unknowns.nM - unknowns.nI;
  unknowns.nG = problem.nglobals;
  unknowns.nK = problem.nconstraints;
  for (int variable = problem.nvars + 1; variable <= problem.unknown_count(); ++variable)
    unknowns.variable_list.push(variable);
  unknowns.nT = unknowns.variable_list.size();
  return unknowns;
}

/// Periodic and non-contact pairs are reduced together, since a jump may end on a periodic wall.
std::vector<Tie> tie_unknowns(const Unknowns& unknowns, const BcTables& tables) {
  // The root of a class is its lowest key. Reversing the order makes that a B unknown if the class
  // has one, so that a prescribed value passes to its images.
  const auto reversed = [&](int index) { return unknowns.nM + 1 - index; };
  FromToPairs pairs;
  for (int variable = 1; variable <= unknowns.unknown_map.size(); ++variable) {
    const LVector& index = unknowns.unknown_map[variable];
    const auto add = [&](int from, int to, int sign) {
      if (index[from] && index[to]) pairs.add(reversed(index[from]), reversed(index[to]), sign);
    };
    for (const auto& [from, to, sign] : tables.periodic_pairs) add(from, to, sign);
    for (int zero : tables.antiperiodic_zeros) add(zero, zero, -1);
    for (const auto& [from, to, sign] : tables.noncontact_pairs[variable]) add(from, to, sign);
  }
  const LVector zeros = pairs.reduce();
  std::vector<Tie> ties;
  for (const auto& [root, member, sign] : pairs)
    if (reversed(member) <= unknowns.nI) ties.push_back({reversed(root), reversed(member), sign});
  for (int zero : zeros)
    if (reversed(zero) <= unknowns.nI) ties.push_back({0, reversed(zero)});
  return ties;
}

SolverSettings solver_settings(const PDEData& problem, int unknowns) {
  constexpr int kAutomaticMethod = 9;
  const Controls& controls = problem.controls;
  SolverSettings settings{static_cast<const SolverControls&>(controls)};
  if (settings.method == kAutomaticMethod && settings.nonsymmetric)
    settings.method = static_cast<int>(fallback_method());
  settings.iteration_limit =
      controls.iterate > 0 ? controls.iterate : static_cast<int>(std::sqrt(unknowns)) + 2000;
  settings.tolerance = controls.xerrlim * controls.overshoot;
  settings.node_blocks = controls.blockmatrix || !problem.time_dependent;
  settings.want_modes = controls.debug.mxmodes;
  settings.want_condition = controls.debug.mxcond;
  return settings;
}

}  // namespace

void loading::map_master(Assembly& assembly) {
  TraceScope trace{"loading::map_master"};
  const int start = elapsed_ms(0);
  PDEData& problem = assembly.problem;
  MasterMatrix& master = assembly.master;
  residual::tabulate_bcs(assembly.tables, problem, false);
  Unknowns unknowns = number_unknowns(problem, assembly.tables);
  assembly.ties = tie_unknowns(unknowns, assembly.tables);
  master.settings = solver_settings(problem, unknowns.nT);
  master.mapped(std::move(unknowns), assembly.mapped_revision == problem.mesh.revision);
  assembly.mapped_revision = problem.mesh.revision;
  assembly.kept.valid = false;

  master.names.clear();
  for (const Variable& variable : problem.variables) master.names.push(variable.name.c_str());
  for (int k = 1; k <= problem.nconstraints; ++k) master.names.push(format_text("K%d", k).c_str());
  while (problem.constraint_values.size() < problem.nconstraints) problem.constraint_values.push(0);
  if (timing_flag)
    std::fprintf(thread_context().out, "Timing: Matrix Mapping=%d\n", elapsed_ms(start));
}

void loading::close_ties(const Assembly& assembly, DVector2& values) {
  const MasterMatrix& master = assembly.master;
  // A root is never a member, so the order of the ties does not matter.
  for (const Tie& tie : assembly.ties) {
    double& member = values[master.variable_list[tie.member]][master.coefficient_list[tie.member]];
    member =
        tie.root > 0
            ? tie.sign * values[master.variable_list[tie.root]][master.coefficient_list[tie.root]]
            : 0;
  }
}

void loading::link_matrix(PDEData& problem, SparseMatrix& matrix, LVector& local_list,
                          LVector& local_index, int selector) {
  TraceScope trace{"loading::link_matrix"};
  CompMesh& mesh = problem.mesh;
  mesh.build_coefficients();
  const auto for_each_selected = [&](const auto& visit) {
    for (int cell = 1; cell <= mesh.cells(); ++cell) {
      if (cell % 4096 == 0) problem.job.show_elapsed();
      const int key = selector > 0 ? mesh.CELLREG[cell] : selector < 0 ? -mesh.CELLMAT[cell] : 0;
      if (!mesh.cell_live(cell) || key != selector) continue;
      IndexList coefficients;
      for (int slot = 1; slot <= mesh.basis->Ndof; ++slot)
        coefficients.push(mesh.cell_coefficient(cell, slot));
      visit(coefficients);
    }
  };
  const auto enlist = [&](int coefficient) {
    if (local_index[coefficient] == 0) local_index[coefficient] = local_list.push(coefficient);
  };

  local_list.clear();
  local_index.create(mesh.coefficients());
  if (selector == 0) {
    for (int coefficient = 1; coefficient <= mesh.coefficients(); ++coefficient)
      enlist(coefficient);
  } else {
    for_each_selected(
        [&](const IndexList& list) { std::for_each(list.begin(), list.end(), enlist); });
  }
  matrix.resize(local_list.size(), local_list.size());
  matrix.clear();
  for_each_selected([&](const IndexList& list) {
    for (int a : list)
      for (int b : list) matrix.set(local_index[a], local_index[b], 0);
  });
}

}  // namespace quorvex
