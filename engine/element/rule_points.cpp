#include "engine/element/rule_points.h"

#include <cmath>

#include "baselib/runtime/errors.h"
#include "engine/element/element.h"

namespace quorvex {
namespace {

/// The outward normal of a side, as long as the side's measure.
DPoint3 side_vector(const CellMap& map, int dimension, int side) {
  if (dimension == 1) return {side == 1 ? 1.0 : -1.0, 0, 0};
  const DPoint3 &p = map.map_derivs[1], &q = map.map_derivs[2], &r = map.map_derivs[3];
  if (dimension == 2) {
    const DPoint3 along = side == 1 ? -q : side == 2 ? p : q - p;
    return {along.y, -along.x, 0};
  }
  const DPoint3 twice = side == 1   ? cross(q, r)
                        : side == 2 ? cross(r, p)
                        : side == 3 ? cross(p, q)
                                    : cross(r - p, q - p);
  return twice * 0.5;
}

/// The same as assigning the whole map, member by member: a compiler turns the copy of the whole
/// record into a string instruction, which at this size takes several times as long.
void copy_map(CellMap& to, const CellMap& from) {
  static_assert(
      sizeof(CellMap) == 2 * sizeof(double) + 2 * sizeof(CellMap::map_derivs) + 2 * sizeof(DPoint3),
      "every member is copied");
  to.jacobian_value = from.jacobian_value;
  to.measure = from.measure;
  to.map_derivs = from.map_derivs;
  to.coord_grads = from.coord_grads;
  to.extent = from.extent;
  to.extent_sq = from.extent_sq;
}

}  // namespace

bool RulePoints::Shapes::holds(const LocalCoord& point, const Basis& map_basis,
                               const Basis& element_basis) const {
  constexpr int kHighestPlainOrder = 2;
  return map == &map_basis && basis == &element_basis && at.P == point.P && at.Q == point.Q &&
         at.R == point.R && at.S == point.S && map_basis.Ord <= kHighestPlainOrder &&
         element_basis.Ord <= kHighestPlainOrder;
}

void RulePoints::resize(const Quadrature& rule) {
  if (rule.size() == 0) Fatal_Error("Quadrature has not been initialized!");
  count_ = rule.size();
  if (static_cast<int>(points_.size()) < count_) {
    points_.resize(count_);
    shapes_.resize(count_);
  }
}

Locator& RulePoints::place(int i, Element& element, const LocalCoord& at, bool whole) {
  Locator& point = (*this)[i];
  point.attach(element);
  point.set_coords(at);
  const Basis &map = element.map_basis(), &basis = *element.basis;
  Shapes& known = shapes_[i - 1];
  if (!known.holds(at, map, basis)) {
    known.map = nullptr;  // an evaluation that raises must not leave a stale entry behind
    basis_values(known.map_values, map, at);
    basis_values(known.values, basis, point);
    known.at = at;
    known.map = &map;
    known.basis = &basis;
  }
  if (whole) point.point = element.global_point(known.map_values);
  if ((i == 1 || element.CURVED) && whole)
    point.jacobian(map);
  else if (i == 1 || element.CURVED)
    point.jacobian_measure(map);
  else if (whole)
    copy_map(point, points_[0]);
  else
    point.measure = points_[0].measure;
  point.values = known.values;
  point.basis_valid = true;
  return point;
}

void RulePoints::place_cell(Element& element, const Quadrature& rule, const Basis* extra) {
  resize(rule);
  element.quad_measure = 0;
  for (int i = 1; i <= count_; ++i) {
    Locator& point = place(i, element, rule.points[i]);
    point.weight = rule.weights[i] * point.measure;
    element.quad_measure += point.weight;
    if (extra && extra != element.basis) point.eval_extra_basis(*extra);
  }
}

void RulePoints::place_cell_weights(Element& element, const Quadrature& rule) {
  resize(rule);
  element.quad_measure = 0;
  for (int i = 1; i <= count_; ++i) {
    Locator& point = place(i, element, rule.points[i], false);
    point.weight = rule.weights[i] * point.measure;
    element.quad_measure += point.weight;
  }
}

void RulePoints::place_side(Element& element, const Quadrature& rule, int side) {
  resize(rule);
  for (int i = 1; i <= count_; ++i) {
    LocalCoord at;
    for (int k = 1; k <= element.NDIM; ++k) at[k < side ? k : k + 1] = rule.points[i][k];
    Locator& point = place(i, element, at);
    const DPoint3 across = side_vector(point, element.NDIM, side);
    point.surface_vector = across * rule.weights[i];
    point.weight = norm(across) * rule.weights[i];
    point.side = side;
  }
}

void RulePoints::place_leg(Element& element, const Quadrature& rule, int leg) {
  resize(rule);
  const auto [low, high] = std::minmax(kEdgeCorners[leg].first, kEdgeCorners[leg].second);
  for (int i = 1; i <= count_; ++i) {
    LocalCoord at;
    at[low] = rule.points[i].P;
    at[high] = rule.points[i].Q;
    Locator& point = place(i, element, at);
    const DPoint3 along = point.map_derivs[low] - (high < 4 ? point.map_derivs[high] : DPoint3{});
    point.weight = norm(along) * rule.weights[i];
    point.leg = leg;
  }
}

}  // namespace quorvex
