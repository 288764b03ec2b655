// The least-squares projection of an expression onto the mesh's basis.
#pragma once

#include "baselib/linalg/sparse_matrix.h"
#include "engine/expr/evaluator.h"
#include "engine/problem/pde_data.h"

namespace quorvex::fit {

/// Holds the mass matrix, so that any number of expressions can be projected while the mesh stands.
class Projection {
 public:
  struct Options {
    int selector = 0;  ///< the cells of a region, of a material if negative, or all
    /// [region] a length over which the result is smoothed.
    const TreeVector* weights = nullptr;
    /// Smooths without flattening the result at the outer boundary.
    bool boundary_term = false;
    int variable = 0;                ///< only the cells where this one exists; 0 for all
    const LVector* fixed = nullptr;  ///< coefficients that keep the variable's present values
  };

  Projection(PDEData& problem, Evaluator& evaluator, const Options& options);

  /// `trees` has one tree for all cells, or one per region. Entries of `values` that belong to no
  /// selected cell are left as they are.
  void fit(DVector& values, Evaluator& evaluator, const TreeVector& trees,
           ServiceThreadVector* pool) const;

 private:
  bool takes(int cell) const;
  void mass_matrix(Evaluator& evaluator);

  PDEData& problem_;
  Options options_;
  SparseMatrix matrix_;
  LVector coefficient_of_row_, row_of_coefficient_;
};

}  // namespace quorvex::fit
