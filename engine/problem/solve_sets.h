// The groups in which a script's equations are solved, and the group now being solved.
#pragma once

#include <cstdio>
#include <string>

#include "baselib/runtime/text_loc.h"
#include "baselib/vectors/vectors.h"
#include "engine/problem/record_list.h"

namespace quorvex {

enum class SolveSetKind { equations = 1, then_group = 2, final_group = 4, initial = 8 };

struct SolveSet {
  SolveSetKind kind = SolveSetKind::equations;
  std::string name;
  NVector DoVars;
  NVector DoEqs;  ///< the equation solved for the variable at the same index
  BVector Tdep;   ///< 1 where that equation has a time derivative

  void add(int variable, int equation, bool time_dependent);
  void print(std::FILE* file) const;
};

/// The operations that select sets are those of `PDEData`.
struct EquationSets {
  static constexpr int kMaxSets = 9;

  RecordList<SolveSet> solve_sets;
  // Set numbers, in the script's order.
  NVector initial_sets;    ///< INITIAL EQUATIONS
  NVector solve_list;      ///< all the others
  NVector iteration_sets;  ///< between START_ITERATION and END_ITERATION
  NVector failed_sets;     ///< whose last linear solve did not converge

  NVector constraint_eqs;  ///< equation numbers of the CONSTRAINTS

  NVector active_vars;  ///< ascending
  NVector active_eqs;   ///< at the same index
  int active_set = 0;   ///< shown to the user: a set's number, 0 for none, negative for the final
  bool solving_initial = false;  ///< the initial equations are being solved

  /// Returns its number. One set too many is a script error at `where`.
  int new_solve_set(SolveSetKind kind, const TextLoc& where = {});
  /// The equation solved for a variable; 0 when the variable is not active.
  int equation_of(int variable) const;
  /// Whether the first set that holds the equation also holds the variable.
  bool set_has_pair(int equation, int variable) const;
};

}  // namespace quorvex
