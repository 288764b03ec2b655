#pragma once

#include "baselib/vectors/vectors.h"
#include "engine/element/locator.h"

namespace quorvex {

/// The part of an Element that is plain data, which a mesh's cell loader fills.
struct ElementData {
  const Basis* basis = nullptr;   ///< Of the solution.
  const Basis* xbasis = nullptr;  ///< Of the geometric map of curved cells.
  const Basis* linear_basis = nullptr;
  bool bound = false;  ///< `set_basis` has run.
  bool CURVED = false;
  bool centroid_valid = false;
  int NDIM = 0;
  int NCOF = 0;     ///< Functions of `basis`.
  int XDOF = 0;     ///< Entries of X, Y, Z.
  int ncurved = 0;  ///< Edges that can bulge: 3 sides or 6 legs with a quadratic `xbasis`.
  int region = 0, cell = 0;

  FixedVector<int, 4> NAB, NOD, SID;  ///< Neighbours, nodes and sides; side k is opposite node k.
  FixedVector<int, 6> LEG;
  FixedVector<int, kMaxBasisFunctions> COF;  ///< Global coefficient of each basis function.

  FixedVector<DPoint3, 4> vertices;
  /// Offset of each edge's midpoint from that of its chord.
  FixedVector<DPoint3, 6> bulges;
  /// Coefficients of the map: the vertices, then in a curved cell the bulges.
  FixedVector<double, 10> X, Y, Z;
  /// At 1..6, ±kEdgeFactor: positive when the side or leg runs as in kEdgeCorners.
  std::array<double, 7> edge_factors{0,           kEdgeFactor, kEdgeFactor, kEdgeFactor,
                                     kEdgeFactor, kEdgeFactor, kEdgeFactor};
  DPoint3 centroid_point{};
  double quad_measure = 0;  ///< Sum of the weights of the cell's rule points.

  /// Local coefficients of several fields, a row each, and of a single one. The sources tell
  /// what was gathered last, so that a repeat can be skipped; a cell loader clears them.
  DVector2 values;
  const void* values_source = nullptr;
  DVector coefs;
  const void* coefs_source = nullptr;
};

/// The work record of one mesh cell, reused from cell to cell by one thread.
///
/// A loader calls `set_basis` when the bases differ, sets `cell`, `region`, `CURVED`, NAB, NOD,
/// SID, LEG, COF and `edge_factors`, then calls `load_positions`.
struct Element : ElementData {
  Locator locator;

  Element() = default;
  Element(const Element& other) { *this = other; }
  Element& operator=(const Element& other);

  /// Sizes the lists, forgets the cell and attaches `locator`.
  void set_basis(const Basis& solution, const Basis& geometry);
  /// Copies the vertices by node number and the bulges by side (2D) or leg (3D) number. Where
  /// such a number is not positive the old entry stays.
  void load_positions(ListView<DPoint3> positions, ListView<DPoint3> all_bulges);
  /// The basis that maps the loaded cell.
  const Basis& map_basis() const { return CURVED && ncurved > 0 ? *xbasis : *linear_basis; }

  DPoint3 global_point(const LocalCoord& at) const;
  /// The same from the values of the map's basis functions there.
  DPoint3 global_point(const BasisArray& shape) const;
  const DPoint3& centroid();
  /// Length, area or volume with the bulges ignored; signed in 3D only. Found when asked, since
  /// few passes over the cells want it.
  double straight_measure() const;

  // Between global vectors and local coefficients. A "list" is any range of pointers to DVector.
  void gather_values(const DVector& global);
  void gather_into(DVector& local, const DVector& global) const;
  /// Rows of at most one entry (global variables) are skipped.
  void gather_solution(const DVector2& set);
  template <class List>
  void gather_vectors(const List& list) {
    gather_list(values, list);
    values_source = &list;
  }
  template <class List>
  void gather_list(DVector2& table, const List& list) const {
    table.resize_all(static_cast<int>(list.end() - list.begin()), NCOF);
    int row = 0;
    for (const auto& global : list) gather_into(table[++row], *global);
  }
  void scatter_values(DVector& global) const { scatter_from(global, coefs); }
  void scatter_from(DVector& global, ListView<double> local) const;
  template <class List>
  void scatter_vectors(const List& list) const {
    int row = 0;
    for (const auto& global : list) scatter_from(*global, values[++row]);
  }
  /// Makes `table` `rows` rows of NCOF zeros.
  void clear_values(DVector2& table, int rows) const;

  /// Changes the listed slots of every row of `values` so that the field takes
  /// targets[row][slot] at the slot's point in `basis->nodal`; the other slots stay.
  void fit_coefficients(const DVector2& targets, ListView<int> slots);
  /// The same for `coefs`.
  void fit_vector_coefficients(ListView<double> target, ListView<int> slots);
  /// Sets `coefs` to the field with the given values at all the points of `basis->nodal`.
  DVector& nodal_to_coefficients(ListView<double> nodal_values);

  void dump(std::FILE* file, const char* title) const;
};

}  // namespace quorvex
