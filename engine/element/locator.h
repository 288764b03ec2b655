#pragma once

#include <array>

#include "baselib/vectors/points.h"
#include "engine/element/basis.h"

namespace quorvex {

struct Element;

/// The geometric map at one point of a cell; the same everywhere in a straight cell.
/// Global directions are 1 (x), 2 (y), 3 (z) and local coordinates 1 (P) to 4 (S).
struct CellMap {
  /// Positive for a counter-clockwise triangle and a right-handed tetrahedron; a length in 1D.
  double jacobian_value = 0;
  /// `jacobian_value` times the reference cell's measure 1, 1/2 or 1/6.
  double measure = 0;
  /// The Jacobian's columns: entry k is ∂position/∂(independent coordinate k). The entry of the
  /// dependent coordinate is minus the sum of the others, not a derivative. Entry 0 is unused.
  std::array<DPoint3, 5> map_derivs{};
  /// Entry k is the global gradient of local coordinate k. Entry 0 is unused.
  std::array<DPoint3, 5> coord_grads{};
  /// Size of the cell along each axis: the length of that row of the Jacobian, and its square.
  DPoint3 extent{}, extent_sq{};
};

/// A point of the cell that an Element holds, with the map and the basis functions there.
///
/// It is not told when another cell is loaded: move it after every load. Basis values and
/// gradients are computed on demand, so test the flag before reading the arrays directly.
struct Locator : LocalCoord, CellMap {
  Element* element = nullptr;
  /// The side, leg or vertex on which the point lies, else 0. Set them after a move.
  int side = 0, leg = 0, corner = 0;
  bool normal_valid = false, tangent_valid = false, basis_valid = false, gradients_valid = false;

  DPoint3 point{};
  DPoint3 normal{}, tangent{};  ///< Unit vectors.
  double weight = 0;            ///< Integration weight, Jacobian included; see RulePoints.
  DPoint3 surface_vector{};     ///< Outward normal times `weight`, at the points of a side rule.
  /// The same point seen from the cell across `side`, while terms that couple the two are summed.
  Locator* neighbour = nullptr;

  BasisArray values;                  ///< When `basis_valid`.
  BasisArray grad_x, grad_y, grad_z;  ///< When `gradients_valid`; zero beyond the dimension.
  /// Weighting functions beside `values`: the streamline-upwind correction and the sum of the two.
  /// Until `upwinded` is set the correction is 0 and the arrays may be stale.
  BasisArray upwind_test, test_values;
  bool upwinded = false;
  /// A second basis at the same point; see `eval_extra_basis`.
  int extra_count = 0;
  BasisArray extra_values, extra_grad_x, extra_grad_y, extra_grad_z;

  const LocalCoord& coords() const { return *this; }

  /// Binds to an element and clears the marks and flags.
  void attach(Element& owner);
  /// Changes the local coordinates alone; position and map go stale.
  void set_coords(const LocalCoord& at) {
    P = at.P, Q = at.Q, R = at.R, S = at.S;
    basis_valid = gradients_valid = false;
  }
  /// Sets coordinates, position and map, and clears the marks and flags.
  void move_to(const LocalCoord& at);
  /// The same when the position is known already.
  void move_to_point(const LocalCoord& at, const DPoint3& position);
  /// Also evaluates the basis.
  void move_to_centroid();
  void clear_point_flags() {
    side = leg = corner = 0;
    normal_valid = tangent_valid = basis_valid = gradients_valid = false;
  }

  /// Moves to a global point. Outside the cell some coordinate is negative; nothing is raised.
  void localize(const DPoint3& position);
  /// Localizes; true when the smallest coordinate exceeds −tolerance.
  bool inside(const DPoint3& position, double tolerance);

  /// Fills the CellMap at the current coordinates, with `map` as the geometry basis. A collapsed
  /// cell gives measure 0 and finite but meaningless gradients.
  void jacobian(const Basis& map);
  /// Only `jacobian_value` and `measure` of that map, with the same bits.
  void jacobian_measure(const Basis& map);
  /// Sets `normal` to the outward unit normal of `side`; false and zero off the sides.
  bool side_normal();
  /// Sets `tangent` along `side` (2D, counter-clockwise) or `leg` (3D, as in kEdgeCorners);
  /// false and zero elsewhere.
  bool compute_tangent();
  /// These normalise; a zero vector stays zero.
  void set_normal(const DPoint3& direction);
  void set_normal(double x, double y, double z) { set_normal(DPoint3{x, y, z}); }
  void set_tangent(const DPoint3& direction);
  /// Length, area or volume of the cell, curvature included. A straight triangle's is signed when
  /// `dimension` is 2 and else its area in space. With a quadratic map the locator is moved.
  double cell_area(int dimension);

  void eval_basis();
  void global_gradients();
  /// The gradient array of direction 1..3, computed if need be.
  const BasisArray& gradient(int direction) {
    if (!gradients_valid) global_gradients();
    return direction == 1 ? grad_x : direction == 2 ? grad_y : grad_z;
  }
  void eval_extra_basis(const Basis& basis);
  /// Global derivatives of the functions of `basis`; zeros along a direction the cell lacks.
  void first_derivatives(BasisArray& out, const Basis& basis, int direction) const;
  /// Second derivatives of the solution basis; `code` is 4·a + b for directions a, b in any order.
  /// In a curved cell they and the third derivatives include the curvature of the map.
  void second_derivatives(BasisArray& out, int code) const;

  // A field at the point, given its coefficients in the element's local order.
  double interpolate(ListView<double> coefs);
  /// Only the functions of one level of the hierarchy.
  double interpolate_order(ListView<double> coefs, int level);
  /// In 1D every direction of a first or third derivative means x.
  double first_derivative(ListView<double> coefs, int direction);
  double second_derivative_value(ListView<double> coefs, int code) const;
  /// `code` is 16·a + 4·b + c.
  double third_derivative_value(ListView<double> coefs, int code) const;
  /// Differentiated along up to three directions, 0 meaning none.
  double derivative(int a, int b, int c, ListView<double> coefs);
  /// Linear interpolation of plane vectors given per mesh node.
  DPoint vertex_vector(ListView<DPoint> vectors) const;

 private:
  /// For each direction, the length of the zeros that its gradient array holds, else 0. Only
  /// `global_gradients` writes the arrays, so those beyond the dimension are filled only once.
  std::array<int, 3> zero_lengths_{};

  /// How the local coordinates change along a global direction.
  LocalDirection local_rates(int direction) const;
  /// True when the geometric map has terms beyond the vertices.
  bool map_curved() const;
  /// Second and third derivatives of the position along global directions; zero when straight.
  DPoint3 map_second(int a, int b) const;
  DPoint3 map_third(int a, int b, int c) const;
};

}  // namespace quorvex
