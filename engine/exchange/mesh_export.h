// Exports of a straight mesh with functions at its nodes: VTK and TECPLOT files.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/mesh/core_mesh.h"

namespace quorvex {

/// The live cells of a straight mesh, one zone per material, each numbering its own copy of the
/// nodes in order of first appearance, so that functions keep both values across an interface.
struct MaterialZones {
  struct Zone {
    int material = 0;
    std::vector<int> cells;
    std::vector<int> nodes;  ///< mesh nodes in zone order
    LVector local;           ///< per mesh node its zone number, 0 when outside
  };
  std::vector<Zone> zones;  ///< materials with cells only

  /// A live cell of material 0 raises "Zero material index".
  MaterialZones(const CoreMesh& mesh, int materials);
};

/// What the writers need besides the mesh.
struct MeshExportData {
  std::string title;
  std::vector<std::string> coordinate_names;  ///< one per dimension
  std::vector<std::string> names;             ///< of the functions
  int materials = 0;
  /// Function i (from 0) at a node, evaluated in a cell of the zone's material.
  std::function<double(int cell, int node, int i)> value;
  std::function<void()> tick;
};

/// A legacy ASCII unstructured grid. Blanks and '%' in names are written as %20 and %25, which
/// readers of the format decode. `append` adds the data without the file header. False, with
/// `error` set, when the file cannot be written; a failed close also fails.
bool write_vtk(const std::string& path, bool append, const CoreMesh& mesh,
               const MeshExportData& data, const std::string& header_line, std::string& error);

/// TECPLOT finite-element point zones, one per material. `zone_name` gives a zone's title from
/// a region, or an empty text; `time` is written when given.
bool write_tecplot(const std::string& path, bool append, const CoreMesh& mesh,
                   const MeshExportData& data, const std::function<std::string(int)>& zone_name,
                   const double* time, std::string& error);

/// A name for a VTK file: blanks and '%' escaped.
std::string vtk_name(const std::string& name);

}  // namespace quorvex
