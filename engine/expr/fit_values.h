// What trees need of a FIT record: the record of any function whose value is not local to a point
// (projections, extremes, integrals, VAL). The problem's own record derives from this one.
#pragma once

#include "baselib/vectors/vectors.h"
#include "engine/expr/tree_vector.h"

namespace quorvex {

struct FitValues {
  Tree expression;          ///< as parsed
  TreeVector region_trees;  ///< [region] as analysed; null where the region is not selected

  // The differentiator fills these; evaluating the record must fill the matching results.
  TreeVector2 array_trees;      ///< [region][variable] derivative by that variable
  TreeVector2 vector_trees;     ///< [region][direction 1 to 4] derivative along it
  bool has_components = false;  ///< `array_trees` is in use

  BitVector region_set;         ///< regions to evaluate over
  BitVector face_set;           ///< selected boundary faces, in three dimensions
  BitVector side_set;           ///< selected boundary edges, in two dimensions
  BitVector interior_edge_set;  ///< selected boundaries that are visited from both sides

  bool valid = false;     ///< the results below are current; set it after writing them
  bool per_call = false;  ///< the expression holds a function argument: recompute at every use
  double value = 0;
  double extreme_time = 0;  ///< when a TIMEMIN or TIMEMAX occurred
  DPoint3 location{};       ///< where a GLOBALMIN or GLOBALMAX lies
  DVector values;           ///< per coefficient (FIT, SAVE, JELEM) or per cell (LUMP)
  int found_cell = 0;       ///< the cell that holds a VAL's point
  /// [variable] results of `array_trees`: one entry, or for a VAL and a field variable one entry
  /// per basis function of `found_cell`.
  DVector2 array_results;
  /// [direction] results of `vector_trees`. An integral has only direction 4, its time derivative.
  DVector vector_results;

  /// The region's tree, else that of the first selected region (whose parameters are defined), else
  /// the expression. With a variable number, the derivative by that variable if there is one.
  TreeNode* find_tree(int region, int variable = 0) const {
    if (const TreeVector* row = array_trees.find(region))
      if (TreeNode* derivative = row->find(variable)) return derivative;
    if (TreeNode* analysed = region_trees.find(region)) return analysed;
    for (const Tree& analysed : region_trees)
      if (analysed) return analysed.get();
    return expression.get();
  }
};

}  // namespace quorvex
