// Where on the mesh the boundary conditions of the domain act.
#pragma once

#include <vector>

#include "engine/problem/pde_data.h"

namespace quorvex {

/// A side, leg or node with its conditions.
struct ConditionSite {
  struct Condition {
    int variable = 0;
    int record = 0;  ///< in the domain's `conditions`
  };
  int entity = 0;
  std::vector<Condition> conditions;
};
using ConditionSites = std::vector<ConditionSite>;

/// Valid until the mesh, its basis or the conditions change.
struct BcTables {
  /// Conditions that prescribe the variable (vbc), and all others (nbc). Legs are listed only for
  /// a condition that no face at their edge carries.
  ConditionSites vbc_sides, nbc_sides, vbc_legs, nbc_legs;
  ConditionSites pbc_nodes;  ///< point values, loads, contacts and velocities at joints

  BitVector2 valued;  ///< [field variable][coefficient]: some condition prescribes it
  /// The same, giving the VALUE, POINT VALUE or POINT VELOCITY record; empty unless asked for.
  LVector2 vbc_of_dof;

  /// Coefficients that periodic maps tie together, reduced to (root, member, sign), and the roots
  /// that are tied to their own negative.
  FromToPairs periodic_pairs;
  LVector antiperiodic_zeros;
  /// [field variable]: coefficients that face each other across a jump which is not a contact for
  /// this variable, so that it stays continuous.
  Vector<FromToPairs> noncontact_pairs;
  /// Coefficients at which the mesh motion is held at zero, as the mesh cannot bend there.
  LVector rigid_coefs;
};

namespace residual {

/// Rebuilds the tables and the mesh's condition flags, and gives the periodic images of the
/// current solution their common mean. The mesh's coefficients must be numbered.
void tabulate_bcs(BcTables& tables, PDEData& problem, bool with_dof_table);

}  // namespace residual

/// Whether a variable is defined in a compartment; a global one is defined in all.
inline bool exists_in(const PDEData& problem, int variable, int region) {
  return variable > problem.nvars || problem.domain->var_in_region[variable][region];
}

}  // namespace quorvex
