// The equations and constraints of a script, as parsed and as analysed.
#pragma once

#include <deque>
#include <vector>

#include "baselib/vectors/bit_vector.h"
#include "engine/expr/tree_vector.h"

namespace quorvex {

enum class EquationKind { field = 0, global = 1, constraint = 2 };

/// What the analysis makes of an equation; rebuilt from scratch each time that it runs.
///
/// A field equation is solved as `galerkin` + `time_galerkin` + boundary loads = `source`. Read the
/// lists with `find`: a slot that is null or beyond its list counts as zero, as does a `realzero`.
struct EquationForms {
  bool nonlinear = false;
  /// Of a field equation: its source, the eigenvalue terms at eigenvalue 1 in an eigenvalue run, is
  /// linear in the set's variables, with no part free of them, as the analysis can prove.
  bool linear_eigen_terms = false;
  bool pointwise = false;  ///< POINTEQS is on and there are no space derivatives
  bool upwinded = false;   ///< some compartment has an `upwind_velocity`
  /// The direction of the principal term, +1 or -1; 0 until the assembly has found it.
  double sign = 0;

  // Field equations: [compartment].
  TreeVector space_part;  ///< the variable terms without time derivatives, in strong form
  TreeVector source;      ///< in an eigenvalue problem the eigenvalue terms, at eigenvalue 1
  TreeVector galerkin;
  TreeVector surface_galerkin;  ///< what integration by parts leaves; only listed
  TreeVector time_galerkin;
  TreeVector mesh_motion_term;    ///< already subtracted from `galerkin`
  TreeVector upwind_residual;     ///< the terms of order 0 and 1
  TreeVector upwind_diffusivity;  ///< vector: coefficients of the own second derivatives
  TreeVector upwind_velocity;     ///< vector: coefficients of the own first derivatives

  // [compartment][variable]. Of a constraint or a global equation `space_jacobian` holds the
  // derivatives of its integrals, to be evaluated as basis arrays in `volume_regions`.
  TreeVector2 space_jacobian;
  TreeVector2 surface_jacobian;
  TreeVector2 time_jacobian;  ///< holds the factor `dotwate`
  TreeVector2 mesh_motion_jacobian;
  TreeVector2 mesh_motion_time_jacobian;
  TreeVector2 upwind_jacobian;

  // Global equations and constraints: scalars. The residual is the sum of the first two.
  Tree space_galerkin_global;
  Tree time_galerkin_global;
  Tree eigen_galerkin_global;  ///< in an eigenvalue problem the eigenvalue terms, at eigenvalue 1
  TreeVector global_space_jacobian;  ///< [variable number - number of field variables]
  TreeVector global_time_jacobian;   ///< the same

  // What the integrals of a global equation or a constraint range over.
  BitVector volume_regions;
  BitVector surface_regions;
  BitVector faces;
  BitVector edges;

  /// Node counts before subexpressions were shared, for the listing. Variable 1 is at 0.
  struct Sizes {
    int source = 0, galerkin = 0, surface = 0;
    std::vector<int> jacobian, surface_jacobian;
  };
  std::vector<Sizes> sizes;  ///< [compartment]

  std::vector<int> param_deps;     ///< the parameters it refers to, with their dependencies
  std::vector<int> space_coupled;  ///< variables with a `space_jacobian` that is not zero
  std::vector<int> time_coupled;   ///< the same for `time_jacobian`
};

struct EquationRecord : EquationForms {
  int number = 0;
  EquationKind kind = EquationKind::field;
  int variable = 0;  ///< that it defines; 0 for a constraint
  int solve_set = 0;
  bool time_dependent = false;  ///< it has time terms; raised by the parser and the analysis
  Tree raw_equation;            ///< left side minus right side
};

/// Equations count from 1, and their records never move.
class EquationVector {
 public:
  int count() const { return static_cast<int>(records_.size()); }
  EquationRecord& operator[](int number) { return records_[number - 1]; }
  const EquationRecord& operator[](int number) const { return records_[number - 1]; }
  auto begin() { return records_.begin(); }
  auto end() { return records_.end(); }
  auto begin() const { return records_.begin(); }
  auto end() const { return records_.end(); }

  int new_equation(EquationKind kind) {
    EquationRecord& record = records_.emplace_back();
    record.kind = kind;
    return record.number = count();
  }
  void set_equation(int number, Tree tree) { (*this)[number].raw_equation = std::move(tree); }

 private:
  std::deque<EquationRecord> records_;
};

/// The tree of a [compartment][variable] list; null where it is absent or the constant zero.
inline const TreeNode* nonzero_tree(const TreeVector2& list, int compartment, int variable) {
  const TreeVector* row = list.find(compartment);
  const TreeNode* tree = row ? row->find(variable) : nullptr;
  return tree && tree->op != Op::realzero ? tree : nullptr;
}

}  // namespace quorvex
