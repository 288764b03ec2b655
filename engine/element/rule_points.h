#pragma once

#include <vector>

#include "engine/element/locator.h"
#include "engine/element/quadrature.h"

namespace quorvex {

/// The points of a quadrature rule in the loaded cell of an element, numbered from 1.
///
/// Each point gets its position, map, `weight` and basis values. The Locators live on from cell to
/// cell, and a straight cell's map is computed once for all of them. An empty rule raises.
class RulePoints {
 public:
  /// Also clears the upwind correction of the weighting functions, and sets the element's
  /// `quad_measure` and, when `extra` is another basis than the element's, the extra arrays.
  void place_cell(Element& element, const Quadrature& rule, const Basis* extra = nullptr);
  /// Only what sums of fields over the points read: weights, basis values and `quad_measure`. The
  /// positions and the maps, but for their measures, are left as they were.
  void place_cell_weights(Element& element, const Quadrature& rule);
  /// `rule` has one dimension less than the cell. Also sets `side` and `surface_vector`.
  void place_side(Element& element, const Quadrature& rule, int side);
  /// `rule` is a segment rule and the cell a tetrahedron. Also sets `leg`.
  void place_leg(Element& element, const Quadrature& rule, int leg);

  int size() const { return count_; }
  Locator& operator[](int i) {
    assert(i >= 1 && i <= count_);
    return points_[i - 1];
  }
  Locator* begin() { return points_.data(); }
  Locator* end() { return points_.data() + count_; }

 private:
  /// The values of the map's and the element's basis functions at a point. Up to quadratic
  /// functions they depend on the local coordinates alone (the cubic ones also read the cell's
  /// edge directions), so that the next cell reuses them at the same point of the same rule.
  struct Shapes {
    LocalCoord at;
    const Basis* map = nullptr;
    const Basis* basis = nullptr;
    BasisArray map_values, values;

    bool holds(const LocalCoord& point, const Basis& map_basis, const Basis& element_basis) const;
  };

  void resize(const Quadrature& rule);
  /// `whole`: also the position and the whole map.
  Locator& place(int i, Element& element, const LocalCoord& at, bool whole = true);

  std::vector<Locator> points_;
  std::vector<Shapes> shapes_;
  int count_ = 0;
};

}  // namespace quorvex
