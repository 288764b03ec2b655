#pragma once

#include <cstdint>

#include "engine/element/fixed_vector.h"
#include "engine/element/local_coord.h"

namespace quorvex {

/// Catalogue numbers; transfer files hold them. The `v6` variants only give the node placement of
/// version-6 files, and the `err` bubbles serve the error measures.
enum class BasisId : int {
  no_basis,
  line2,
  line3,
  line4,
  tri3,
  tri6,
  tri9,
  tri10,
  tet4,
  tet10,
  tet20,
  line4v6,
  tri9v6,
  tri10v6,
  tet20v6,
  linerr,
  trierr,
  teterr,
  linerr2,
  trierr3,
  teterr4,
};
inline constexpr int kBasisCount = 21;

enum class EntityKind : std::uint8_t { none, node, side, leg, cell };

/// Where one basis function is attached, packed as it is in a mesh's coefficient table.
struct LayoutEntry {
  std::uint16_t code = 0;

  static constexpr LayoutEntry make(EntityKind kind, int number, int slot, int level) {
    return {
        static_cast<std::uint16_t>(static_cast<int>(kind) | number << 3 | slot << 6 | level << 8)};
  }
  constexpr EntityKind kind() const { return static_cast<EntityKind>(code & 7); }
  /// The entity's number within the cell, 1..6.
  constexpr int number() const { return code >> 3 & 7; }
  /// Which of the entity's coefficients, 1 or 2.
  constexpr int slot() const { return code >> 6 & 3; }
  /// The polynomial order at which the function joins the hierarchy, 1..3.
  constexpr int level() const { return code >> 8 & 3; }
};

/// One record of the constant, process-wide catalogue; records are compared by address.
///
/// The bases are hierarchical: vertex functions are the barycentric coordinates and the higher
/// ones are bubbles added to them, so only vertex coefficients are values of the field.
struct Basis {
  int selector = 0;
  const char* name = "";
  int Dim = 0, Ord = 0;
  int Nlin = 0;  ///< Only printed.
  int Ndof = 0;  ///< Number of functions.
  /// Coefficients per vertex, side, leg and cell interior.
  int Nodec = 0, Sidec = 0, Legc = 0, Cellc = 0;
  FixedVector<LayoutEntry, kMaxBasisFunctions> layout;
  /// The point of each function; empty for the error bubbles.
  FixedVector<LocalCoord, kMaxBasisFunctions> nodal;
  /// The same for a side or leg that is stored against the cell's direction.
  FixedVector<LocalCoord, kMaxBasisFunctions> alternate;

  BasisId id() const { return static_cast<BasisId>(selector); }
};

/// A selector outside the catalogue gives `no_basis`.
const Basis& basis_record(int selector);
inline const Basis& basis_record(BasisId id) { return basis_record(static_cast<int>(id)); }
/// The solution basis of a dimension and order 1..3, else `no_basis`. Geometry uses the same with
/// the order capped at 2.
const Basis& default_basis(int dimension, int order);
inline const Basis& linear_basis(int dimension) { return default_basis(dimension, 1); }
/// The bubbles against which the error of a cell is measured, whatever the order.
const Basis& error_basis(int dimension);

/// Magnitude of the edge factors. Stored coefficients depend on this very value, 1/0.096222.
inline constexpr double kEdgeFactor = 10.392633701232565;

/// A direction in the reference cell: the rates of change of P, Q, R, S, which sum to 0.
using LocalDirection = std::array<double, 4>;
/// The direction of independent coordinate k = 1..dimension, taken from the dependent one.
constexpr LocalDirection local_axis(int dimension, int k) {
  LocalDirection axis{};
  axis[k - 1] = 1;
  axis[dimension] = -1;
  return axis;
}

/// The functions of `basis` at a point, in layout order. The `v6` variants have none and raise.
void basis_values(BasisArray& out, const Basis& basis, const LocalCoord& at);
/// Their first, second and third derivatives along the given directions.
void basis_gradients(BasisArray& out, const Basis& basis, const LocalCoord& at,
                     const LocalDirection& a);
/// The same along `count` directions at once, 1 to 3, into out[0] to out[count - 1]: the bits of
/// one direction at a time, for less than the cost of those calls.
void basis_gradients(BasisArray* const* out, const Basis& basis, const LocalCoord& at,
                     const LocalDirection* directions, int count);
void basis_second(BasisArray& out, const Basis& basis, const LocalCoord& at,
                  const LocalDirection& a, const LocalDirection& b);
void basis_third(BasisArray& out, const Basis& basis, const LocalCoord& at, const LocalDirection& a,
                 const LocalDirection& b, const LocalDirection& c);

}  // namespace quorvex
