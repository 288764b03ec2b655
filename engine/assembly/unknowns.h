// The numbering of the unknowns of the global system.
#pragma once

#include "engine/assembly/loads.h"

namespace quorvex {

/// The unknowns come in four classes, in this order:
///   I  field coefficients without a value condition,   B  those with one,
///   G  global variables,                               K  one multiplier per constraint.
/// M stands for I and B together, T for all.
struct Unknowns {
  int nI = 0, nB = 0, nG = 0, nK = 0, nM = 0, nT = 0;
  /// [field variable][coefficient]: the unknown, or 0 where there is none.
  LVector2 unknown_map;
  LVector coefficient_list;  ///< per M unknown
  /// Per unknown. Global variables follow the field variables, and constraints follow those.
  NVector variable_list;

  int k_start() const { return nM + nG; }
  int global_index(int g) const { return nM + g; }
  int constraint_index(int k) const { return k_start() + k; }
  IndexList indices(int variable, const IndexList& coefficients) const {
    IndexList list;
    for (int coefficient : coefficients) list.push(unknown_map[variable][coefficient]);
    return list;
  }
  /// The I unknowns alone: the rows that take the weak form.
  IndexList free_indices(int variable, const IndexList& coefficients) const {
    IndexList list = indices(variable, coefficients);
    for (int& index : list) index = index <= nI ? index : 0;
    return list;
  }

  /// The coefficient of a G or K unknown is 1. An index beyond nT leaves the outputs alone.
  void locate_unknown(int& variable, int& coefficient, int index) const;
  void gather_unknowns(DVector& vector, const DVector2& variables, const DVector& globals,
                       const DVector& constraints) const;
  /// Coefficients that are not unknowns become 0; `globals` and `constraints` are resized.
  void scatter_unknowns(DVector2& variables, DVector& globals, DVector& constraints,
                        const DVector& vector) const;
  void add_unknowns(DVector2& variables, DVector& globals, DVector& constraints,
                    const DVector& vector) const;
};

}  // namespace quorvex
