#include "engine/element/element.h"

#include <cmath>

#include "baselib/runtime/errors.h"

namespace quorvex {
namespace {

/// Fits chosen slots of a cell's coefficients to values at those slots' nodal points.
///
/// In layout order each function vanishes at the points of all earlier ones, so the system is
/// triangular and forward substitution solves it.
class NodalFit {
 public:
  NodalFit(const Element& element, ListView<int> slots) {
    for (int slot = 1; slot <= element.NCOF; ++slot) {
      if (std::find(slots.begin(), slots.end(), slot) == slots.end()) continue;
      LocalCoord at = element.basis->nodal[slot];
      at.edge_factors = element.edge_factors.data();
      basis_values(functions_[slots_.push(slot) - 1], *element.basis, at);
    }
  }

  void solve(DVector& coefs, ListView<double> target) const {
    for (int j = 1; j <= slots_.size(); ++j) {
      const int slot = slots_[j];
      const BasisArray& functions = functions_[j - 1];
      double rest = target[slot];
      for (int i = 1; i < slot; ++i) rest -= functions[i] * coefs[i];
      coefs[slot] = rest / functions[slot];
    }
  }

 private:
  FixedVector<int, kMaxBasisFunctions> slots_;
  BasisArray functions_[kMaxBasisFunctions];
};

void print_list(std::FILE* file, const char* name, ListView<int> list) {
  constexpr int kPerLine = 10;
  std::fputs(name, file);
  for (int i = 1; i <= list.size(); ++i) {
    if (i > 1 && i % kPerLine == 1) std::fputs("\n   | ", file);
    std::fprintf(file, "%7d", list[i]);
  }
  std::fputc('\n', file);
}

}  // namespace

Element& Element::operator=(const Element& other) {
  ElementData::operator=(other);
  locator = other.locator;
  locator.element = this;
  locator.edge_factors = edge_factors.data();
  return *this;
}

void Element::set_basis(const Basis& solution, const Basis& geometry) {
  basis = &solution;
  xbasis = &geometry;
  NDIM = solution.Dim;
  NCOF = solution.Ndof;
  XDOF = geometry.Ndof;
  linear_basis = &quorvex::linear_basis(NDIM);
  CURVED = geometry.Ord > 1;
  ncurved = !CURVED || NDIM < 2 ? 0 : NDIM == 2 ? 3 : 6;
  COF.resize(NCOF);
  for (auto* list : {&NOD, &SID, &NAB}) list->resize(NDIM + 1);
  LEG.resize(NDIM == 3 ? 6 : 0);
  vertices.resize(NDIM + 1);
  bulges.resize(ncurved);
  for (auto* axis : {&X, &Y, &Z}) axis->resize(XDOF);
  cell = region = 0;
  quad_measure = 0;
  locator.attach(*this);
  coefs_source = values_source = nullptr;
  centroid_valid = false;
  bound = true;
}

void Element::load_positions(ListView<DPoint3> positions, ListView<DPoint3> all_bulges) {
  const int corners = NDIM + 1;
  XDOF = CURVED ? corners + ncurved : corners;
  for (auto* axis : {&X, &Y, &Z}) axis->resize_for_overwrite(XDOF);
  const auto set_node = [this](int i, const DPoint3& at) {
    X[i] = at.x;
    Y[i] = at.y;
    Z[i] = at.z;
  };
  for (int k = 1; k <= corners; ++k) {
    if (NOD[k] > 0) vertices[k] = positions[NOD[k]];
    set_node(k, vertices[k]);
  }
  for (int e = 1; e <= XDOF - corners; ++e) {
    const int edge = NDIM == 2 ? SID[e] : LEG[e];
    if (edge > 0) bulges[e] = all_bulges[edge];
    set_node(corners + e, bulges[e]);
  }
  centroid_valid = false;
}

DPoint3 Element::global_point(const LocalCoord& at) const {
  BasisArray shape;
  basis_values(shape, map_basis(), at);
  return global_point(shape);
}

DPoint3 Element::global_point(const BasisArray& shape) const {
  DPoint3 sum{};
  for (int i = 1; i <= shape.size(); ++i) sum += DPoint3{X[i], Y[i], Z[i]} * shape[i];
  return sum;
}

const DPoint3& Element::centroid() {
  if (!centroid_valid) centroid_point = global_point(centroid_points[NDIM]);
  centroid_valid = true;
  return centroid_point;
}

double Element::straight_measure() const {
  if (NDIM < 1) return 0;
  const DPoint3 edge = vertices[2] - vertices[1];
  if (NDIM == 1) return norm(edge);
  const DPoint3 across = cross(edge, vertices[3] - vertices[1]);
  if (NDIM == 2) return norm(across) / 2;
  return dot(across, vertices[4] - vertices[1]) / 6;
}

void Element::gather_values(const DVector& global) {
  gather_into(coefs, global);
  coefs_source = &global;
}

void Element::gather_into(DVector& local, const DVector& global) const {
  if (local.length() != NCOF) local.resize(NCOF);
  for (int i = 1; i <= NCOF; ++i) local[i] = global[COF[i]];
}

void Element::gather_solution(const DVector2& set) {
  values.resize_all(set.length(), NCOF);
  for (int row = 1; row <= set.length(); ++row)
    if (set[row].length() > 1) gather_into(values[row], set[row]);
  values_source = &set;
}

void Element::scatter_from(DVector& global, ListView<double> local) const {
  for (int i = 1; i <= NCOF; ++i) global[COF[i]] = local[i];
}

void Element::clear_values(DVector2& table, int rows) const {
  table.resize_all(rows, NCOF);
  for (int row = 1; row <= rows; ++row) table[row].fill(0);
}

void Element::fit_coefficients(const DVector2& targets, ListView<int> slots) {
  values.resize_all(targets.length(), NCOF);
  const NodalFit fit{*this, slots};
  for (int row = 1; row <= targets.length(); ++row) fit.solve(values[row], targets[row]);
}

void Element::fit_vector_coefficients(ListView<double> target, ListView<int> slots) {
  coefs.resize(NCOF);
  NodalFit{*this, slots}.solve(coefs, target);
}

DVector& Element::nodal_to_coefficients(ListView<double> nodal_values) {
  if (nodal_values.size() != NCOF) uncle("MATRIX DIMENSION ERROR");
  FixedVector<int, kMaxBasisFunctions> slots;
  for (int slot = 1; slot <= NCOF; ++slot) slots.push(slot);
  fit_vector_coefficients(nodal_values, slots);
  coefs_source = nullptr;
  return coefs;
}

void Element::dump(std::FILE* file, const char* title) const {
  std::fprintf(file, "%s ELEMENT %s NCOF=%d XDOF=%d NDIM=%d CURVED=%d SAREA=%g\n", title,
               basis ? basis->name : "no_basis", NCOF, XDOF, NDIM, CURVED, straight_measure());
  for (int k = 1; k <= vertices.size(); ++k)
    std::fprintf(file, "[%d] Node %d (%g,%g,%g)\n", k, NOD[k], vertices[k].x, vertices[k].y,
                 vertices[k].z);
  for (int k = 1; CURVED && k <= ncurved; ++k)
    std::fprintf(file, "[%d] %s %d bulge(%g,%g,%g)\n", k, NDIM == 2 ? "Side" : "Leg",
                 NDIM == 2 ? SID[k] : LEG[k], bulges[k].x, bulges[k].y, bulges[k].z);
  print_list(file, "NAB", NAB);
  print_list(file, "NOD", NOD);
  print_list(file, "SID", SID);
  print_list(file, "LEG", LEG);
  print_list(file, "COF", COF);
}

}  // namespace quorvex
