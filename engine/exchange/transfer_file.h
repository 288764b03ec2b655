// Transfer files: a mesh, its domain and its fields carried from one run to a later one.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "baselib/runtime/worker_pool.h"
#include "engine/mesh/comp_mesh.h"

namespace quorvex {

/// The bits of the flag word of a side, leg or cell in a transfer file, and the mesh flags that
/// they carry. A side's or leg's kind stands in the bits from `kTransferKindShift` up.
struct TransferFlagBit {
  int bit;
  MeshFlags flag;
};
inline constexpr TransferFlagBit kTransferSideBits[] = {
    {1, SideFlag::curved}, {2, SideFlag::periodic}, {4, SideFlag::jump}};
inline constexpr TransferFlagBit kTransferLegBits[] = {{1, LegFlag::curved}};
inline constexpr TransferFlagBit kTransferCellBits[] = {{1, CellFlag::boundary},
                                                        {2, CellFlag::curved}};
inline constexpr int kTransferKindShift = 4;

template <std::size_t N>
int transfer_flag_word(MeshFlags flags, const TransferFlagBit (&bits)[N]) {
  int word = 0;
  for (const auto& [bit, flag] : bits)
    if (flags & flag) word |= bit;
  return word;
}

template <std::size_t N>
MeshFlags mesh_flags_of(int word, const TransferFlagBit (&bits)[N]) {
  MeshFlags flags = 0;
  for (const auto& [bit, flag] : bits)
    if (word & bit) flags |= flag;
  return flags;
}

struct MeshControlEntry {
  std::array<int, 4> location{};  ///< as the problem data holds them
  double value = 0;
};

/// The header values of a file, as written and as read.
struct TransferHeader {
  std::vector<std::string> coordinate_names;
  int materials = 0;
  double ngrid = 0;
  std::vector<int> flags;  ///< CURVEGRID, CURVEALL, GROW2 and GROW3 times 1024
  std::optional<double> time, deltat;
  double zcurvature = 0;
  std::vector<MeshControlEntry> controls;
};

/// One name of the VARIABLES list: a stored value, or a field given by its coefficients.
struct TransferField {
  std::string name;
  std::optional<double> constant;
  const DVector* coefficients = nullptr;  ///< per coefficient number, in the evaluator's form
  /// Instead of `coefficients`, a table per material (from 1) for the cells of that material.
  const std::vector<DVector>* by_material = nullptr;
};

/// One HISTORY plot's samples, which a restart continues.
struct TransferHistory {
  std::vector<std::string> expressions, points;  ///< the labels; no points for a plain history
  /// The plot's start, window, from and to values, and its mode setting.
  std::array<double, 4> reals{};
  int state = 0;
  std::string abscissa_name;  ///< of a history VERSUS an expression, with its values
  std::vector<double> abscissas;
  /// [expression][point, or one group without points][sample]
  std::vector<std::vector<std::vector<double>>> values;
};

struct TransferHistories {
  std::vector<double> times;  ///< of the samples
  std::vector<TransferHistory> histories;
};

/// The domain lists of a file, for the comparison with a running script's own.
struct TransferDomain {
  struct Joint {
    int image = 0, node = 0, sheet = 0, live = 0;
  };
  struct Edge {
    int base = 0, joint1 = 0, joint2 = 0, image = 0, sheet = 0, layer = 0;
    int live = 0, feature = 0, jump = 0;
    std::vector<std::string> names;
  };
  struct Face {
    int base = 0, below = 0, above = 0, image = 0, shape = 0, level = 0, live = 0, jump = 0;
    std::string name;
  };
  struct Region {
    int tag = 0, base = 0, layer = 0, further = 0, include = 0;
    std::string name;
  };
  std::vector<Joint> joints;
  std::vector<Edge> edges;
  std::vector<Face> faces;
  std::vector<Region> regions;
};

/// A file as read: header, names, domain, mesh and the stored values.
struct TransferRecord {
  std::string file_name;
  int version = 0;
  int dimension = 0;
  int basis_code = 0, geometry_code = 0;
  int cell_dofs = 0;
  int slots = 0;  ///< MESHDOF
  TransferHeader header;
  std::vector<std::string> names;
  std::vector<bool> varying;
  std::vector<double> stored;        ///< per name; the value of a name that does not vary
  std::vector<DVector> slot_values;  ///< per name; empty for a name that does not vary
  /// Slots that cells of several materials bring: per slot a table [material][name].
  std::vector<int> jump_slots;
  std::vector<std::vector<std::vector<double>>> jump_values;
  bool images = false;
  TransferDomain domain;
  TransferHistories histories;
  std::unique_ptr<CompMesh> mesh = std::make_unique<CompMesh>(nullptr, false, true);

  /// The value of name `i` (from 0) at coefficient `slot` in a cell of that material.
  double slot_value(int i, int slot, int material) const;
};

/// How the writing of a transfer file ended. Unless it was `written`, an earlier file of that
/// name is left as it was, and errno tells why.
enum class TransferWrite { written, not_opened, failed };

/// How a transfer file writes the node positions and the bulges of curved cells: to 12
/// significant digits like its other reals, or to the bit, for a mesh that a later run takes over
/// as if it had made it itself.
enum class MeshDigits { twelve, exact };

/// Writes a version-7 file: to a temporary name first, then renamed, so that a stop leaves the
/// earlier file whole. Live entities only, renumbered in order. The histories are written when
/// they hold a sample. A file that cannot be opened or written is returned as such; other
/// failures, and stop requests, raise. A pool, when given and idle, formats the mesh's lines; the
/// text is the same without it.
TransferWrite write_transfer(const std::string& path, const std::string& leading_comment,
                             const TransferHeader& header, const std::vector<TransferField>& fields,
                             const CompMesh& mesh, const domain& geometry,
                             const TransferHistories& histories = {},
                             ServiceThreadVector* pool = nullptr,
                             MeshDigits digits = MeshDigits::twelve);

/// Writes a version-6 file of a linear or quadratic solution: per material a block of coefficient
/// positions and its cells. The fields give values at the positions, not coefficients.
TransferWrite write_transfer_v6(const std::string& path, const std::string& leading_comment,
                                const std::string& title, const TransferHeader& header,
                                const std::vector<TransferField>& fields, const CompMesh& mesh,
                                const domain& geometry);

/// Reads a version-7 file. Errors raise the script error "Invalid Transfer File" located in it.
/// False when the file cannot be opened.
bool read_transfer(const std::string& path, TransferRecord& record);

/// The name as the file writes it: plain words as they are, others between the quote character
/// that they do not hold.
std::string transfer_name(const std::string& name);

}  // namespace quorvex
