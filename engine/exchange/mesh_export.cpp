#include "engine/exchange/mesh_export.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <memory>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/trace.h"

namespace quorvex {
namespace {

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

/// Closes the file and tells whether everything reached it.
bool finish(File& file) {
  const bool written = std::ferror(file.get()) == 0;
  return std::fclose(file.release()) == 0 && written;
}

File open_file(const std::string& path, bool append) {
  return File(std::fopen(path.c_str(), append ? "a" : "w"), std::fclose);
}

/// A TECPLOT text goes between double quotes: one inside would end it.
std::string tecplot_text(std::string text) {
  for (char& c : text)
    if (c == '"') c = '\'';
  return text;
}

constexpr int kVtkTypes[] = {0, 3, 5, 10};  // line, triangle, tetrahedron

// A writer's file is its own, opened and closed by it on one thread, so the numbers go out without
// taking the stream's lock for each one.
void put_text(FILE* out, const char* text, std::size_t length) {
  fwrite_unlocked(text, 1, length, out);
}
void end_line(FILE* out) { fputc_unlocked('\n', out); }

/// Writes a number as " %d" or " %g" (or "%g " when `after`) would, without reading a format for
/// each one: the texts are the same.
void put(FILE* out, int n) {
  char text[16] = {' '};
  put_text(out, text, std::to_chars(text + 1, std::end(text), n).ptr - text);
}
void put(FILE* out, double x, bool after = false) {
  char text[40] = {' '};
  char* const first = after ? text : text + 1;
  char* end = std::to_chars(first, std::end(text) - 1, x, std::chars_format::general, 6).ptr;
  if (after) *end++ = ' ';
  put_text(out, text, end - text);
}

}  // namespace

std::string vtk_name(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == ' ') {
      out += "%20";
    } else if (c == '%') {
      out += "%25";
    } else {
      out += c;
    }
  }
  return out;
}

MaterialZones::MaterialZones(const CoreMesh& mesh, int materials) {
  for (int cell = 1; cell <= mesh.cells(); ++cell)
    if (mesh.cell_live(cell) && mesh.CELLMAT[cell] == 0) Exec_Error("Zero material index");
  for (int m = 1; m <= materials; ++m) {
    Zone zone;
    zone.material = m;
    zone.local.resize(mesh.nodes());
    zone.local.fill(0);
    for (int cell = 1; cell <= mesh.cells(); ++cell) {
      if (!mesh.cell_live(cell) || mesh.CELLMAT[cell] != m) continue;
      zone.cells.push_back(cell);
      for (int k = 1; k <= mesh.corners(); ++k) {
        const int node = mesh.NODIX[cell][k];
        if (zone.local[node] == 0) {
          zone.nodes.push_back(node);
          zone.local[node] = static_cast<int>(zone.nodes.size());
        }
      }
    }
    if (!zone.cells.empty()) zones.push_back(std::move(zone));
  }
}

bool write_vtk(const std::string& path, bool append, const CoreMesh& mesh,
               const MeshExportData& data, const std::string& header_line, std::string& error) {
  TraceScope trace{"exporter::vtklin_export"};
  MaterialZones zones(mesh, data.materials);
  // Points are numbered material by material, and within one in the order of the mesh's nodes.
  for (auto& zone : zones.zones) {
    std::ranges::sort(zone.nodes);
    for (std::size_t i = 0; i < zone.nodes.size(); ++i)
      zone.local[zone.nodes[i]] = static_cast<int>(i) + 1;
  }
  File file = open_file(path, append);
  if (!file) {
    error = "Can't Open VTK Output File";
    return false;
  }
  FILE* out = file.get();
  if (!append) std::fprintf(out, "# vtk DataFile Version 3.0\n%s\"\nASCII\n", header_line.c_str());
  // A cell names its material's copies.
  std::vector<int> first_point;
  int points = 0, cells = 0;
  for (const auto& zone : zones.zones) {
    first_point.push_back(points);
    points += static_cast<int>(zone.nodes.size());
    cells += static_cast<int>(zone.cells.size());
  }
  const int corners = mesh.corners();
  std::fprintf(out, "DATASET UNSTRUCTURED_GRID\nPOINTS %d float\n", points);
  for (const auto& zone : zones.zones)
    for (int node : zone.nodes) {
      const DPoint3& p = mesh.POS[node];
      put(out, p.x);
      put(out, mesh.dimension > 1 ? p.y : 0.0);
      put(out, mesh.dimension > 2 ? p.z : 0.0);
      end_line(out);
    }
  std::fprintf(out, "CELLS %d %d\n", cells, cells * (corners + 1));
  for (std::size_t z = 0; z < zones.zones.size(); ++z) {
    const auto& zone = zones.zones[z];
    for (int cell : zone.cells) {
      put(out, corners);
      for (int k = 1; k <= corners; ++k)
        put(out, first_point[z] + zone.local[mesh.NODIX[cell][k]] - 1);
      end_line(out);
    }
  }
  const auto per_cell = [&](auto value_of) {
    int written = 0;
    for (const auto& zone : zones.zones)
      for (int cell : zone.cells) {
        put(out, value_of(zone, cell));
        if (++written % 10 == 0) end_line(out);
      }
    end_line(out);
  };
  std::fprintf(out, "CELL_TYPES %d\n", cells);
  per_cell([&](const auto&, int) { return kVtkTypes[std::clamp(mesh.dimension, 0, 3)]; });
  std::fprintf(out, "POINT_DATA %d\n", points);
  for (std::size_t i = 0; i < data.names.size(); ++i) {
    std::fprintf(out, "SCALARS %s float\nLOOKUP_TABLE default\n", vtk_name(data.names[i]).c_str());
    for (const auto& zone : zones.zones) {
      int written = 0;
      for (int node : zone.nodes) {
        // The first cell of the zone's material at the node.
        int cell = 0;
        for (int c : mesh.NODECELLS[node])
          if (mesh.cell_live(c) && mesh.CELLMAT[c] == zone.material) {
            cell = c;
            break;
          }
        put(out, data.value(cell, node, static_cast<int>(i)));
        if (++written % 10 == 0) end_line(out);
      }
      end_line(out);
    }
    if (data.tick) data.tick();
  }
  std::fprintf(out, "CELL_DATA %d\nSCALARS material int\nLOOKUP_TABLE default\n", cells);
  per_cell([](const auto& zone, int) { return zone.material; });
  if (!finish(file)) {
    error = "Can't Write VTK Output File";
    return false;
  }
  return true;
}

bool write_tecplot(const std::string& path, bool append, const CoreMesh& mesh,
                   const MeshExportData& data, const std::function<std::string(int)>& zone_name,
                   const double* time, std::string& error) {
  TraceScope trace{"exporter::tecp_export"};
  const MaterialZones zones(mesh, data.materials);
  File file = open_file(path, append);
  if (!file) {
    error = "Can't Open TecPlot Output File";
    return false;
  }
  FILE* out = file.get();
  const int dimension = mesh.dimension;
  if (!append) {
    std::string functions;
    for (const auto& name : data.names) functions += (functions.empty() ? "" : ", ") + name;
    std::fprintf(out, "TITLE=\"%s : %s\"\n", tecplot_text(data.title).c_str(),
                 tecplot_text(functions).c_str());
    std::fputs("VARIABLES=", out);
    for (int axis = 0; axis < dimension; ++axis)
      std::fprintf(out, "%s\"%s\"", axis ? "," : "",
                   tecplot_text(data.coordinate_names[axis]).c_str());
    for (const auto& name : data.names) std::fprintf(out, ",\"%s\"", tecplot_text(name).c_str());
    end_line(out);
  }
  static constexpr const char* kElements[] = {"", "LINESEG", "TRIANGLE", "TETRAHEDRON"};
  for (const auto& zone : zones.zones) {
    std::string title = "MATERIAL " + std::to_string(zone.material);
    for (int cell : zone.cells) {
      const std::string name = zone_name ? zone_name(mesh.CELLREG[cell]) : std::string();
      if (!name.empty()) title = name;
    }
    std::fprintf(out, "ZONE N=%d E=%d ET=%s F=FEPOINT T=\"%s", static_cast<int>(zone.nodes.size()),
                 static_cast<int>(zone.cells.size()), kElements[std::clamp(dimension, 0, 3)],
                 tecplot_text(title).c_str());
    if (time) std::fprintf(out, " TIME=%g", *time);
    std::fputs("\"\n", out);
    if (time) std::fprintf(out, "SOLUTIONTIME=%g STRANDID=%d\n", *time, zone.material);
    // Each node at its first appearance, evaluated in that cell.
    LVector seen(mesh.nodes());
    seen.fill(0);
    for (int cell : zone.cells)
      for (int k = 1; k <= mesh.corners(); ++k) {
        const int node = mesh.NODIX[cell][k];
        if (seen[node]) continue;
        seen[node] = 1;
        const DPoint3& p = mesh.POS[node];
        for (int axis = 1; axis <= dimension; ++axis) put(out, p[axis], true);
        for (std::size_t i = 0; i < data.names.size(); ++i)
          put(out, data.value(cell, node, static_cast<int>(i)), true);
        end_line(out);
      }
    for (int cell : zone.cells) {
      for (int k = 1; k <= mesh.corners(); ++k) put(out, zone.local[mesh.NODIX[cell][k]]);
      end_line(out);
    }
    if (data.tick) data.tick();
  }
  if (!finish(file)) {
    error = "Can't Write TecPlot Output File";
    return false;
  }
  return true;
}

}  // namespace quorvex
