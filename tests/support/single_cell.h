#pragma once

#include <vector>

#include "engine/element/element.h"

namespace quorvex {

/// Loads a free-standing cell, whose nodes, sides, legs and coefficients are numbered from 1.
/// It is curved when `bulges` gives one per side (2D) or leg (3D).
inline void load_single_cell(Element& element, int order, const std::vector<DPoint3>& corners,
                             const std::vector<DPoint3>& bulges = {}) {
  const int dimension = static_cast<int>(corners.size()) - 1;
  element.set_basis(default_basis(dimension, order),
                    default_basis(dimension, bulges.empty() ? 1 : 2));
  element.cell = element.region = 1;
  for (int k = 1; k <= dimension + 1; ++k) element.NOD[k] = element.SID[k] = k;
  for (int k = 1; k <= element.LEG.size(); ++k) element.LEG[k] = k;
  for (int k = 1; k <= element.NCOF; ++k) element.COF[k] = k;
  element.load_positions(corners, bulges);
}

/// A positive cell without any symmetry.
inline std::vector<DPoint3> skew_cell(int dimension) {
  if (dimension == 1) return {{0.3, 0, 0}, {1.9, 0, 0}};
  if (dimension == 2) return {{0.1, 0.2, 0}, {1.7, 0.5, 0}, {0.6, 1.4, 0}};
  return {{0.1, 0.2, -0.1}, {1.7, 0.5, 0.2}, {0.6, 1.4, 0.1}, {0.4, 0.7, 1.3}};
}

}  // namespace quorvex
