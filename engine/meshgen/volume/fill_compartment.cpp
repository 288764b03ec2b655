// Fills one compartment and proves that its cells fill the shell exactly.
#include <algorithm>
#include <cmath>
#include <tuple>
#include <unordered_map>

#include "baselib/runtime/text_ref.h"
#include "engine/meshgen/volume/node_front3d.h"

namespace quorvex {
namespace {

/// A face in a canonical rotation that keeps its orientation.
std::uint64_t face_key(int a, int b, int c) {
  if (b < a && b < c)
    std::tie(a, b, c) = std::tuple{b, c, a};
  else if (c < a && c < b)
    std::tie(a, b, c) = std::tuple{c, a, b};
  return (static_cast<std::uint64_t>(a) << 42) | (static_cast<std::uint64_t>(b) << 21) |
         static_cast<std::uint64_t>(c);
}

struct Sealed {
  bool ok = false;
  double volume = 0;
};

/// Whether the cells fill the shell: every shell triangle is a face of exactly one cell on its
/// inner side, every other face joins two cells from opposite sides, and every volume is positive.
Sealed seal(const CompMesh& mesh, const CompartmentShell& shell, const std::vector<int>& cells,
            double shell_volume) {
  Sealed result;
  std::unordered_map<std::uint64_t, int> shell_faces, outward;
  for (const ShellFace& f : shell.faces)
    ++shell_faces[face_key(f.nodes[0], f.nodes[1], f.nodes[2])];
  double largest = 0;
  for (int cell : cells) {
    const double v = mesh.straight_measure(cell);
    if (!(v > 0)) return result;
    result.volume += v;
    largest = std::max(largest, v);
    for (int k = 1; k <= 4; ++k) {
      const auto& c = kFaceCorners[k];
      const auto& n = mesh.NODIX[cell];
      ++outward[face_key(n[c[0]], n[c[1]], n[c[2]])];
    }
  }
  const auto reverse = [](std::uint64_t key) {
    const int a = static_cast<int>(key >> 42), b = static_cast<int>(key >> 21 & 0x1fffff),
              c = static_cast<int>(key & 0x1fffff);
    return face_key(a, c, b);
  };
  for (const auto& [key, count] : outward) {
    if (count != 1) return result;
    const std::uint64_t back = reverse(key);
    if (shell_faces.contains(back)) continue;
    if (!outward.contains(back)) return result;
  }
  for (const auto& [key, count] : shell_faces) {
    const auto it = outward.find(reverse(key));
    if (it == outward.end() || it->second != 1) return result;
  }
  result.ok = std::fabs(result.volume - shell_volume) <= 1e-9 * std::max(shell_volume, largest);
  return result;
}

double shell_volume(const CompMesh& mesh, const CompartmentShell& shell) {
  double v = 0;
  for (const ShellFace& f : shell.faces)
    v -= dot(mesh.POS[f.nodes[0]], cross(mesh.POS[f.nodes[1]], mesh.POS[f.nodes[2]])) / 6;
  return v;
}

/// Takes out everything appended since the counts were taken.
struct Rollback {
  CompMesh& mesh;
  int nodes, cells, dead_nodes, dead_cells;
  double measure;
  explicit Rollback(CompMesh& m)
      : mesh(m),
        nodes(m.nodes()),
        cells(m.cells()),
        dead_nodes(m.dead_nodes),
        dead_cells(m.dead_cells),
        measure(m.measure_so_far) {}
  void operator()() const {
    for (int cell = cells + 1; cell <= mesh.cells(); ++cell)
      if (mesh.cell_live(cell)) mesh.clear_cell(cell);
    mesh.resize_cells(cells);
    mesh.resize_nodes(nodes);
    mesh.dead_nodes = dead_nodes;
    mesh.dead_cells = dead_cells;
    mesh.measure_so_far = measure;
    ++mesh.revision;
  }
};

}  // namespace

FillResult fill_compartment(const MeshingContext& context, CompMesh& mesh,
                            const CompartmentShell& shell, MeshProgress* progress) {
  const Rollback rollback(mesh);
  const double volume = shell_volume(mesh, shell);
  const bool sheet_links = context.controls.sheetlinks;
  FillResult result;
  struct Attempt {
    double size_factor;
    bool sheet_links;
  };
  // The front alone; then the front once more, finer and with sheet links switched.
  const Attempt attempts[] = {{1, sheet_links}, {0.7, !sheet_links}};
  for (int round = 0; round < 2 && result.closure == Closure::failed; ++round) {
    if (round) rollback();
    NodeFront3D front(context, mesh, shell, attempts[round].size_factor,
                      attempts[round].sheet_links);
    front.activate();
    const bool closed = front.growfront3(progress);
    Closure closure = round ? Closure::restarted : Closure::front;
    if (!closed || front.live_faces() > 0) {
      if (!front.fill_centres()) {
        context.job.debug_print("Front of region %d left open after %d cells\n", shell.region,
                                static_cast<int>(front.cells().size()));
        continue;
      }
      if (!round) closure = Closure::centre_node;
    }
    const Sealed sealed = seal(mesh, shell, front.cells(), volume);
    if (!sealed.ok) {
      context.job.debug_print("Cells of region %d do not fill their shell\n", shell.region);
      continue;
    }
    result.closure = closure;
    result.cells = static_cast<int>(front.cells().size());
    double least = 1e300, sum = 0;
    for (int cell : front.cells()) {
      const auto& c = mesh.NODIX[cell];
      const double q = tet_quality(mesh.POS[c[1]], mesh.POS[c[2]], mesh.POS[c[3]], mesh.POS[c[4]]);
      least = std::min(least, q);
      sum += q;
    }
    result.least_quality = result.cells ? least : 0;
    result.mean_quality = result.cells ? sum / result.cells : 0;
  }
  if (result.closure == Closure::failed) {
    rollback();
    context.report_failure(format_text(
        "Mesh Construction Has Failed\nin Layer %d Region %d!\n(this will leave holes in the mesh)",
        shell.layer, shell.shown_region));
  }
  return result;
}

}  // namespace quorvex
