#include "engine/problem/solve_sets.h"

#include <algorithm>
#include <map>

#include "baselib/runtime/debug_log.h"
#include "engine/problem/pde_data.h"

namespace quorvex {
namespace {

bool holds(const NVector& list, int number) {
  return std::find(list.begin(), list.end(), number) != list.end();
}

/// Makes the chosen equations of the listed sets active; returns whether any is nonlinear.
bool activate(PDEData& problem, const NVector& list, bool time_dependent_only) {
  std::map<int, int> equation_of;
  bool nonlinear = false;
  for (int number : list) {
    const SolveSet& set = problem.solve_sets[number];
    for (int i = 1; i <= set.DoVars.size(); ++i) {
      const EquationRecord& equation = problem.formulas.equations[set.DoEqs[i]];
      if (time_dependent_only && !equation.time_dependent) continue;
      equation_of[set.DoVars[i]] = set.DoEqs[i];
      nonlinear |= equation.nonlinear;
    }
  }
  problem.active_vars.resize(0);
  problem.active_eqs.resize(0);
  for (const auto& [variable, equation] : equation_of) {
    problem.active_vars.push(variable);
    problem.active_eqs.push(equation);
  }
  return nonlinear || problem.controls.nonlinear;
}

}  // namespace

void SolveSet::add(int variable, int equation, bool time_dependent) {
  DoVars.push(variable);
  DoEqs.push(equation);
  Tdep.push(time_dependent);
}

void SolveSet::print(std::FILE* file) const {
  if (!file) return;
  print_to(file, "SolveSet %p %s Vars=%d type=%d\n", static_cast<const void*>(this), name.c_str(),
           DoVars.size(), static_cast<int>(kind));
  DoVars.print(file, "DoVars", 7, 10);
  DoEqs.print(file, "DoEqs", 7, 10);
  Tdep.print(file, "Tdep", 4, 10);
}

int EquationSets::new_solve_set(SolveSetKind kind, const TextLoc& where) {
  if (solve_sets.size() == kMaxSets) Parse_Error(where, "Too many equation sets (the limit is 9)");
  return solve_sets.push(SolveSet{.kind = kind});
}

int EquationSets::equation_of(int variable) const {
  for (int i = 1; i <= active_vars.size(); ++i)
    if (active_vars[i] == variable) return active_eqs[i];
  return 0;
}

bool EquationSets::set_has_pair(int equation, int variable) const {
  for (const SolveSet& set : solve_sets)
    if (holds(set.DoEqs, equation)) return holds(set.DoVars, variable);
  return false;
}

bool PDEData::select_solve_set(bool& nonlinear, int set) {
  NVector list;
  list.push(set);
  return select_solve_sets(nonlinear, list) > 0;
}

bool PDEData::select_final_set(bool& nonlinear, const NVector& list) {
  for (int set : list)
    if (solve_sets[set].kind == SolveSetKind::final_group) return select_solve_set(nonlinear, set);
  return false;
}

int PDEData::select_solve_sets(bool& nonlinear, const NVector& list) {
  nonlinear = activate(*this, list, false);
  return active_vars.size();
}

int PDEData::select_time_sets(bool& nonlinear, const NVector& list) {
  nonlinear = activate(*this, list, true);
  return active_vars.size();
}

void PDEData::log_failed_sets(const std::string& solver_label) const {
  if (failed_sets.empty()) return;
  job.log.print(" %s=(%d", solver_label.c_str(), failed_sets[1]);
  for (int i = 2; i <= failed_sets.size(); ++i) job.log.print(",%d", failed_sets[i]);
  job.log.write(")");
}

}  // namespace quorvex
