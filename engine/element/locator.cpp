// Moving a Locator, and the geometry at its point.

#include "engine/element/locator.h"

#include <cmath>

#include "baselib/runtime/errors.h"
#include "engine/element/element.h"
#include "engine/element/quadrature.h"

namespace quorvex {
namespace {

DPoint3 unit_or_zero(const DPoint3& v) {
  const double size = norm(v);
  return size > 0 ? DPoint3{v.x / size, v.y / size, v.z / size} : v;
}

double inverse_or_one(double x) { return x != 0 ? 1 / x : 1; }

/// ∂position/∂(independent coordinate k). The vertex terms are differenced first, which keeps the
/// digits of a small cell far from the origin.
DPoint3 map_column(const Element& element, const Basis& map, const LocalCoord& at, int k) {
  const auto node = [&](int i) { return DPoint3{element.X[i], element.Y[i], element.Z[i]}; };
  DPoint3 column = node(k) - node(map.Dim + 1);
  const int count = std::min(map.Ndof, element.XDOF);
  if (count > map.Dim + 1) {
    BasisArray slopes;
    basis_gradients(slopes, map, at, local_axis(map.Dim, k));
    for (int i = map.Dim + 2; i <= count; ++i) column += node(i) * slopes[i];
  }
  return column;
}

/// The map's column k with the components beyond `dim` dropped.
DPoint3 flat_column(const Element& element, const Basis& map, const LocalCoord& at, int k,
                    int dim) {
  DPoint3 column = map_column(element, map, at, k);
  if (dim < 2) column.y = 0;
  if (dim < 3) column.z = 0;
  return column;
}

/// The Jacobian from the columns of the independent coordinates; in 1D its absolute value.
double jacobian_of(const DPoint3& p, const DPoint3& q, const DPoint3& r, int dim) {
  if (dim == 1) return std::abs(p.x);
  if (dim == 2) return p.x * q.y - q.x * p.y;
  return -dot(p, cross(q, r));
}

/// One over the measure of the reference segment, triangle and tetrahedron.
constexpr double kReferenceMeasure[] = {0, 1, 2, 6};

}  // namespace

void Locator::attach(Element& owner) {
  element = &owner;
  edge_factors = owner.edge_factors.data();
  values.resize(owner.NCOF);
  upwinded = false;
  clear_point_flags();
}

void Locator::move_to(const LocalCoord& at) { move_to_point(at, element->global_point(at)); }

void Locator::move_to_point(const LocalCoord& at, const DPoint3& position) {
  set_coords(at);
  point = position;
  jacobian(element->map_basis());
  clear_point_flags();
}

void Locator::move_to_centroid() {
  move_to(centroid_points[element->NDIM]);
  eval_basis();
}

void Locator::jacobian(const Basis& map) {
  const int dim = map.Dim;
  if (dim < 1 || dim > 3) Exec_Error("ILLEGAL JACOBIAN");
  map_derivs = coord_grads = {};
  extent_sq = {};
  for (int k = 1; k <= dim; ++k) {
    const DPoint3 column = flat_column(*element, map, *this, k, dim);
    map_derivs[k] = column;
    map_derivs[dim + 1] -= column;
    extent_sq += DPoint3{column.x * column.x, column.y * column.y, column.z * column.z};
  }
  extent = {std::sqrt(extent_sq.x), std::sqrt(extent_sq.y), std::sqrt(extent_sq.z)};

  const DPoint3 &p = map_derivs[1], &q = map_derivs[2], &r = map_derivs[3];
  jacobian_value = jacobian_of(p, q, r, dim);
  measure = jacobian_value / kReferenceMeasure[dim];
  if (dim == 1) {
    // The first vertex of a segment lies at the smaller x.
    coord_grads[1].x = -inverse_or_one(jacobian_value);
  } else if (dim == 2) {
    const double scale = inverse_or_one(jacobian_value);
    coord_grads[1] = {q.y * scale, -q.x * scale, 0};
    coord_grads[2] = {-p.y * scale, p.x * scale, 0};
  } else {
    const double scale = -std::abs(inverse_or_one(jacobian_value));
    coord_grads[1] = cross(q, r) * scale;
    coord_grads[2] = cross(r, p) * scale;
    coord_grads[3] = cross(p, q) * scale;
  }
  for (int k = 1; k <= dim; ++k) coord_grads[dim + 1] -= coord_grads[k];
}

void Locator::jacobian_measure(const Basis& map) {
  const int dim = map.Dim;
  if (dim < 1 || dim > 3) Exec_Error("ILLEGAL JACOBIAN");
  std::array<DPoint3, 4> columns{};
  for (int k = 1; k <= dim; ++k) columns[k] = flat_column(*element, map, *this, k, dim);
  jacobian_value = jacobian_of(columns[1], columns[2], columns[3], dim);
  measure = jacobian_value / kReferenceMeasure[dim];
}

bool Locator::side_normal() {
  normal_valid = side >= 1 && side <= 4;
  normal = normal_valid ? unit_or_zero(-coord_grads[side]) : DPoint3{};
  return normal_valid;
}

bool Locator::compute_tangent() {
  tangent = {};
  if (element->NDIM < 3) {
    tangent_valid = side >= 1 && side <= 3;
    if (tangent_valid) set_tangent({coord_grads[side].y, -coord_grads[side].x, 0});
  } else {
    tangent_valid = leg >= 1 && leg <= 6;
    // The columns are taken from vertex 4, whose own is therefore zero.
    const auto column = [this](int k) { return k < 4 ? map_derivs[k] : DPoint3{}; };
    if (tangent_valid)
      set_tangent(column(kEdgeCorners[leg].second) - column(kEdgeCorners[leg].first));
  }
  return tangent_valid;
}

void Locator::set_normal(const DPoint3& direction) {
  normal = unit_or_zero(direction);
  normal_valid = true;
}

void Locator::set_tangent(const DPoint3& direction) {
  tangent = unit_or_zero(direction);
  tangent_valid = true;
}

double Locator::cell_area(int dimension) {
  const auto& v = element->vertices;
  switch (element->xbasis->id()) {
    case BasisId::tri3:
      if (dimension == 2) return cross(v[2] - v[1], v[3] - v[1]).z / 2;
      [[fallthrough]];
    case BasisId::line2:
    case BasisId::line3:
    case BasisId::tet4: return element->straight_measure();
    case BasisId::tri6:
    case BasisId::tet10: {
      const Quadrature& rule = cell_rule(*element->xbasis);
      double sum = 0;
      for (int i = 1; i <= rule.size(); ++i) {
        move_to(rule.points[i]);
        sum += rule.weights[i] * measure;
      }
      return sum;
    }
    default:
      Exec_Error(
          format_text("CELL_AREA: BAD XBASIS=%p", static_cast<const void*>(element->xbasis)));
  }
}

}  // namespace quorvex
