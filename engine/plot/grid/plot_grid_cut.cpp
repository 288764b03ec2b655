// The plot mesh of a cut plane through a three-dimensional mesh: the section of every tetrahedron
// that the plane meets, as triangles in the plane's own axes.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/core_refine.h"
#include "engine/plot/grid/grid_builders.h"
#include "engine/plot/grid/plot_data.h"

namespace quorvex {
namespace {

/// A zoomed section widens its window until it meets at least this many cells.
constexpr int kLeastWindowCells = 20;

DPoint3 unit(const DPoint3& v) {
  const double length = norm(v);
  return length > 0 ? v / length : v;
}

/// Finds the lowest node within a tolerance of a point, through cells of that size.
class NodeLookup {
 public:
  NodeLookup(PlotMesh& mesh, double tolerance) : mesh_(mesh), size_(std::max(tolerance, 1e-300)) {}

  int node_at(const DPoint3& p) {
    const auto [i, j, k] = key(p);
    int found = 0;
    for (long a = i - 1; a <= i + 1; ++a)
      for (long b = j - 1; b <= j + 1; ++b)
        for (long c = k - 1; c <= k + 1; ++c) {
          const auto at = cells_.find({a, b, c});
          if (at == cells_.end()) continue;
          for (int node : at->second) {
            const DPoint3 d = mesh_.REFPOS[node] - p;
            if (std::abs(d.x) <= size_ && std::abs(d.y) <= size_ && std::abs(d.z) <= size_ &&
                (found == 0 || node < found))
              found = node;
          }
        }
    if (found) return found;
    const int node = mesh_.new_node(p);
    mesh_.REFPOS[node] = p;
    cells_[key(p)].push_back(node);
    return node;
  }

 private:
  using Key = std::tuple<long, long, long>;
  Key key(const DPoint3& p) const {
    // Held far inside the range of long: a tolerance too small for the coordinates only crowds
    // the nodes into fewer cells.
    const auto cell = [this](double x) {
      return std::lround(std::clamp(std::floor(x / size_), -1e15, 1e15));
    };
    return {cell(p.x), cell(p.y), cell(p.z)};
  }

  PlotMesh& mesh_;
  double size_;
  std::map<Key, std::vector<int>> cells_;
};

}  // namespace

void PlotGrid::infer_cutplane(Evaluator& evaluator) {
  TraceScope trace{"plotbase3d::infer_cutplane"};
  evaluator.element.cell = evaluator.element.region = 0;
  evaluator.current_point->point = {0, 0, 0};
  double a = 0, b = 0, c = 0;
  if (base.cutplanenormal.size() >= 3) {
    a = evaluator.eval_in_context(base.cutplanenormal[1]);
    b = evaluator.eval_in_context(base.cutplanenormal[2]);
    c = evaluator.eval_in_context(base.cutplanenormal[3]);
  }
  double d = evaluator.eval_in_context(base.cutplanetree);
  const double length = std::sqrt(a * a + b * b + c * c);
  if (!(length > 0) || !std::isfinite(length))
    Parse_Error_node(base.cutplanetree, "The cut plane has no normal");
  a /= length, b /= length, c /= length, d /= length;
  cutplane.N = {a, b, c};
  cutplane.D0 = -d;
  cutplane.valid = true;
  DPoint3 u;
  if (std::abs(a) >= std::abs(b) && std::abs(a) >= std::abs(c)) {
    normaltag = 1;
    u = unit({-a * b, 1 - b * b, -b * c});
  } else {
    if (std::abs(b) > std::abs(c)) {
      normaltag = 2;
      a = -a, b = -b, c = -c, d = -d;
    } else {
      normaltag = 3;
    }
    u = unit({1 - a * a, -a * b, -a * c});
  }
  base.pcoef = {0, a, b, c, d};
  const DPoint3 n{a, b, c};
  const DPoint3 v = cross(n, u);
  base.pmatrix = {0, u.x, u.y, u.z, v.x, v.y, v.z};
}

namespace grid_build {
namespace {

/// Whether a cell of the copied mesh is kept for the section: it meets the plane, and with a
/// ZOOM a corner lies in the window.
class SectionTest {
 public:
  SectionTest(PlotGrid& grid, const Plot* plot, Evaluator& evaluator, double tolerance)
      : grid_(grid), plot_(plot), evaluator_(evaluator), t_(tolerance) {}

  double distance(const DPoint3& p) const { return dot(grid_.cutplane.N, p) - grid_.cutplane.D0; }
  bool meets(const PlotMesh& mesh, int cell) const {
    bool above = false, below = false;
    for (int k = 1; k <= 4; ++k) {
      const double d = distance(mesh.POS[mesh.NODIX[cell][k]]);
      above = above || d > -t_;
      below = below || d < t_;
    }
    return above && below;
  }
  bool in_window(const PlotMesh& mesh, int cell, const DRect& window) const {
    for (int k = 1; k <= 4; ++k) {
      DPoint p = grid_.project(mesh.POS[mesh.NODIX[cell][k]]);
      if (grid_.base.gridmapped && plot_) {
        const DPoint3 q = gridmap(grid_, p, mesh.REFCELL[cell], plot_->plottrees, evaluator_);
        p = {q.x, q.y};
      }
      if (window.contains(p)) return true;
    }
    return false;
  }

 private:
  PlotGrid& grid_;
  const Plot* plot_;
  Evaluator& evaluator_;
  double t_;
};

bool holds(const DRect& window, const DRect& box) {
  return window.xmin <= box.xmin && window.ymin <= box.ymin && window.xmax >= box.xmax &&
         window.ymax >= box.ymax;
}

/// Widens a zoomed window about its centre by half its width on the left and on the right and by
/// half its height below and above. A side of no length starts from a thousandth of that side of
/// the whole projected mesh, or a window of no area would never grow. False when it cannot grow.
bool grow_window(DRect& window, const DRect& whole) {
  const double width = window.xmax - window.xmin, height = window.ymax - window.ymin;
  const double w = width > 0 ? width : (whole.xmax - whole.xmin) / 1000;
  const double h = height > 0 ? height : (whole.ymax - whole.ymin) / 1000;
  if (!(w > 0 && h > 0)) return false;
  window = {window.xmin - w / 2, window.ymin - h / 2, window.xmax + w / 2, window.ymax + h / 2};
  return true;
}

/// Keeps the cells of the copied mesh that the plane meets within the window, which grows as the
/// selection's does, and drops what no kept cell uses.
void trim_3d_plotmesh(PlotGrid& grid, PlotMesh& mesh, const SectionTest& test) {
  TraceScope trace{"plotbase3dcut::trim_3d_plotmesh"};
  DRect whole = kEmptyRect;
  for (int node = 1; node <= mesh.nodes(); ++node)
    if (mesh.node_live(node)) whole.extend(grid.project(mesh.POS[node]));
  const int least = std::min(kLeastWindowCells, mesh.live_cells());
  DRect window = grid.keepbox;
  std::vector<char> keep(mesh.cells() + 1);
  for (;;) {
    int kept = 0;
    for (int cell = 1; cell <= mesh.cells(); ++cell) {
      if (cell % 4096 == 0) grid.problem.tick();
      keep[cell] = mesh.cell_live(cell) && test.meets(mesh, cell) &&
                   (!grid.base.zoomed || test.in_window(mesh, cell, window));
      kept += keep[cell];
    }
    if (!grid.base.zoomed || kept >= least || holds(window, whole)) break;
    if (!grow_window(window, whole)) break;
  }
  for (int cell = 1; cell <= mesh.cells(); ++cell)
    if (mesh.cell_live(cell) && !keep[cell]) mesh.delete_cell(cell);
  grid.problem.tick();
  mesh.compress_unmapped();
}

}  // namespace

int refine_3d_plotmesh(PlotMesh& mesh, double size, double ratio, const PDEData& problem,
                       const std::function<void(PlotMesh&)>& trim) {
  TraceScope trace{"plotbase3d::refine_3d_plotmesh"};
  if (size <= 0 && ratio <= 0) return 0;
  // Twice the volume of a regular tetrahedron of edge `size`.
  const double most_volume = 2 * 0.11785 * size * size * size;
  int total = 0;
  for (int pass = 1; pass <= 10; ++pass) {
    int splits = 0;
    const int present = mesh.cells();
    if (size > 0) {
      for (int cell = 1; cell <= present; ++cell) {
        if (cell % 4096 == 0) problem.tick();
        if (!mesh.cell_live(cell)) continue;
        const Row<4>& n = mesh.NODIX[cell];
        const double volume =
            CoreMesh3d::tet_volume(mesh.POS[n[1]], mesh.POS[n[2]], mesh.POS[n[3]], mesh.POS[n[4]]);
        double squares = 0;
        for (int leg = 1; leg <= 6; ++leg) {
          const auto [a, b] = mesh.leg_nodes3(cell, leg);
          const DPoint3 d = mesh.POS[a] - mesh.POS[b];
          squares += dot(d, d);
        }
        if ((volume > most_volume || squares / 6 > size * size) &&
            CoreRefine3d::subdivide3(mesh, cell, false))
          ++splits;
      }
      if (ratio <= 0 && splits == 0) break;
    }
    if (ratio > 0 && mesh.legs_valid) {
      for (int cell = 1; cell <= present; ++cell) {
        if (cell % 4096 == 0) problem.tick();
        if (!mesh.cell_live(cell) || !mesh.cell_curved(cell)) continue;
        // Legs in the order (2, 3), (3, 1), (1, 2), (4, 1), (4, 2), (4, 3).
        for (int leg = 1; leg <= 6; ++leg) {
          const int record = mesh.LEGIX[cell][leg];
          if (!record || !(mesh.LEGFLAGS[record] & LegFlag::curved)) continue;
          const auto [a, b] = mesh.leg_nodes3(cell, leg);
          if (norm(mesh.BULGE[record]) <= ratio * norm(mesh.POS[a] - mesh.POS[b])) continue;
          if (CoreRefine3d::subdivide3(mesh, cell, false)) ++splits;
          break;
        }
      }
    }
    if (splits == 0) break;
    total += splits;
    if (trim) trim(mesh);
  }
  return total;
}

void cut_3d_cells(PlotGrid& grid, Evaluator& evaluator, const Plot* plot) {
  TraceScope trace{"plotbase3dcut::cut_3d_cells"};
  const CompMesh& mesh = grid.problem.mesh;
  const PlotBase& base = grid.base;
  const double given = grid.problem.domain ? grid.problem.domain->position_tolerance : 0;
  const double t = given > 0 ? given : 1e-9 * std::max(mesh.bounds.largest, 1e-300);
  const PlaneRecord& plane = grid.cutplane;

  // The signed distance of every source node from the plane.
  DVector distance(mesh.nodes());
  for (int node = 1; node <= mesh.nodes(); ++node) {
    if (node % 4096 == 0) grid.problem.tick();
    distance[node] = dot(plane.N, mesh.POS[node]) - plane.D0;
  }

  // The cells the plane meets, within a window that grows until it holds enough of them, or the
  // whole projected mesh.
  DRect window = grid.keepbox;
  DRect whole = kEmptyRect;
  for (int node = 1; node <= mesh.nodes(); ++node)
    if (mesh.node_live(node)) whole.extend(grid.project(mesh.POS[node]));
  const int least = std::min(kLeastWindowCells, mesh.live_cells());
  LVector chosen;
  for (;;) {
    chosen.clear();
    for (int cell = 1; cell <= mesh.cells(); ++cell) {
      if (!mesh.cell_live(cell)) continue;
      if (!base.OnRegion.empty() &&
          !base.OnRegion.find(static_cast<std::uint16_t>(mesh.CELLREG[cell])))
        continue;
      bool above = false, below = false, inside = !base.zoomed;
      for (int k = 1; k <= 4; ++k) {
        const int node = mesh.NODIX[cell][k];
        above = above || distance[node] > -t;
        below = below || distance[node] < t;
        if (!inside) {
          DPoint p = grid.project(mesh.POS[node]);
          if (base.gridmapped && plot) {
            const DPoint3 q = gridmap(grid, p, cell, plot->plottrees, evaluator);
            p = {q.x, q.y};
          }
          inside = window.contains(p);
        }
      }
      if (above && below && inside) chosen.push(cell);
    }
    if (!base.zoomed || chosen.size() >= least || holds(window, whole)) break;
    if (!grow_window(window, whole)) break;
  }

  auto flat = std::make_unique<PlotMesh>(2, mesh.domain);
  flat->space_dimension = 3;
  if (chosen.empty()) {
    grid.pmesh = std::move(flat);
    return;
  }

  // The chosen cells, split where their legs bend more than SPLITBULGE allows and cut into
  // straight cells, so that the section follows curved faces.
  std::unique_ptr<PlotMesh> copied = copy_pmesh(mesh, &chosen);
  PlotMesh& solid = *copied;
  const SectionTest test(grid, plot, evaluator, t);
  const auto trim = [&](PlotMesh& cells) { trim_3d_plotmesh(grid, cells, test); };
  refine_3d_plotmesh(solid, 0, grid.problem.controls.splitbulge, grid.problem, trim);
  solid.linearize(base.gridmapped ? *solid.xbasis : *solid.basis);
  trim(solid);

  // Nodes very near the plane are put on it, so that no slivers appear.
  const int points = base.npointx < 2 ? 101 : base.npointx;
  solid.mesh_bounds();
  const DPoint3 extent = solid.bounds.max - solid.bounds.min;
  const double h = norm(extent) / (points - 1);
  DVector cutdist(solid.nodes());
  for (int node = 1; node <= solid.nodes(); ++node) {
    cutdist[node] = test.distance(solid.POS[node]);
    if (std::abs(cutdist[node]) < 0.001 * h) {
      solid.POS[node] = solid.POS[node] - plane.N * cutdist[node];
      cutdist[node] = 0;
    }
  }

  PlotMesh& out = *flat;
  NodeLookup lookup(out, t);
  // A corner of a section: a node of the cell on the plane, or the crossing of one of its legs.
  struct Corner {
    DPoint3 at;
    int first, second;  ///< the nodes of the cell it lies between; `second` is 0 for a node
  };
  const auto on_plane = [&](int node) {
    return Corner{solid.POS[node] - plane.N * cutdist[node], node, 0};
  };
  const auto crossing = [&](int p, int q) {
    const double g = std::abs(cutdist[p]) / std::abs(cutdist[p] - cutdist[q]);
    return Corner{solid.POS[p] * (1 - g) + solid.POS[q] * g, p, q};
  };
  // The cell's face through the listed nodes and one other: the local number of the node that
  // is left out, or 0 when not exactly one is.
  const auto face_without = [&](int cell, std::initializer_list<int> nodes) {
    int left = 0;
    for (int k = 1; k <= 4; ++k) {
      if (std::ranges::find(nodes, solid.NODIX[cell][k]) != nodes.end()) continue;
      if (left) return 0;
      left = k;
    }
    return left;
  };
  // The boundary id of a section's side: that of the cell's face which holds it. A side along a
  // leg lies in the two faces through the leg, of which the face that holds the whole section
  // (`within`, a local number) does not count; failing those, the leg's own domain edge or face,
  // other than the one that holds the section.
  const auto side_id = [&](int cell, const Corner& a, const Corner& b, int within) {
    if (a.second || b.second) {
      const int k = face_without(cell, {a.first, a.second, b.first, b.second});
      return k ? solid.cell_side_bdid(cell, k) : 0;
    }
    for (int k = 1; k <= 4; ++k) {
      const int node = solid.NODIX[cell][k];
      if (node == a.first || node == b.first || k == within) continue;
      if (const int id = solid.cell_side_bdid(cell, k)) return id;
    }
    if (!solid.legs_valid) return 0;
    for (int k = 1; k <= 6; ++k) {
      const auto [p, q] = solid.leg_nodes3(cell, k);
      const int leg = solid.LEGIX[cell][k];
      if (!leg || !((p == a.first && q == b.first) || (p == b.first && q == a.first))) continue;
      if (solid.LEGKIND[leg] == NodeKind::interior) return 0;
      const int id = solid.LBDID[leg];
      if (solid.LEGKIND[leg] == NodeKind::face && within &&
          id == solid.cell_side_bdid(cell, within))
        return 0;
      return id;
    }
    return 0;
  };
  // Per section cell, the boundary ids of its sides 1 to 3.
  std::vector<std::array<int, 3>> side_ids(1);
  const auto add = [&](const Corner& ca, Corner cb, Corner cc, int cell, int within = 0) {
    int a = lookup.node_at(ca.at), b = lookup.node_at(cb.at), c = lookup.node_at(cc.at);
    if (a == b || b == c || a == c) return;
    // A face in the plane is met from both its cells; it is kept once.
    for (int other : out.NODECELLS[a])
      if (out.node_position(other, b) && out.node_position(other, c)) return;
    // Counter-clockwise in the plot plane.
    const DPoint qa = grid.project(ca.at), qb = grid.project(cb.at), qc = grid.project(cc.at);
    const double turn = (qb.x - qa.x) * (qc.y - qa.y) - (qb.y - qa.y) * (qc.x - qa.x);
    if (turn == 0) return;
    if (turn < 0) {
      std::swap(b, c);
      std::swap(cb, cc);
    }
    const int made = out.new_cell2(a, b, c, solid.CELLREG[cell]);
    out.CELLMAT[made] = solid.CELLMAT[cell];
    out.REFCELL[made] = solid.REFCELL[cell];
    side_ids.resize(made + 1);
    side_ids[made] = {side_id(cell, cb, cc, within), side_id(cell, cc, ca, within),
                      side_id(cell, ca, cb, within)};
  };
  // The pieces of one computational cell together: a face in the plane is taken by all the pieces
  // of the same cell, so that the section's cells keep the outlines of the mesh's.
  std::vector<int> order;
  for (int cell = 1; cell <= solid.cells(); ++cell)
    if (solid.cell_live(cell)) order.push_back(cell);
  std::ranges::stable_sort(order, {}, [&](int cell) { return solid.REFCELL[cell]; });
  for (int cell : order) {
    std::vector<int> above, below, on;
    for (int k = 1; k <= 4; ++k) {
      const int node = solid.NODIX[cell][k];
      (cutdist[node] > t ? above : cutdist[node] < -t ? below : on).push_back(node);
    }
    if (on.size() >= 3) {
      add(on_plane(on[0]), on_plane(on[1]), on_plane(on[2]), cell,
          face_without(cell, {on[0], on[1], on[2]}));
    } else if (on.size() == 2 && above.size() == 1 && below.size() == 1) {
      add(on_plane(on[0]), on_plane(on[1]), crossing(above[0], below[0]), cell);
    } else if (above.size() == 2 && below.size() == 2) {
      const Corner c1 = crossing(above[0], below[0]), c2 = crossing(above[0], below[1]),
                   c3 = crossing(above[1], below[0]), c4 = crossing(above[1], below[1]);
      if (norm(c2.at - c3.at) > norm(c1.at - c4.at)) {
        add(c1, c2, c4, cell);
        add(c1, c4, c3, cell);
      } else {
        add(c1, c2, c3, cell);
        add(c2, c4, c3, cell);
      }
    } else if (above.size() == 1 || below.size() == 1) {
      const bool alone_above = above.size() == 1;
      const int apex = alone_above ? above[0] : below[0];
      const std::vector<int>& far = alone_above ? below : above;
      if (far.empty()) continue;
      std::vector<Corner> corners;
      for (int node : far) corners.push_back(crossing(apex, node));
      for (int node : on) corners.push_back(on_plane(node));
      if (corners.size() == 3) add(corners[0], corners[1], corners[2], cell);
    }
  }
  for (int node = 1; node <= out.nodes(); ++node) {
    if (node % 4096 == 0) grid.problem.tick();
    const DPoint p = grid.project(out.REFPOS[node]);
    out.POS[node] = {p.x, p.y, 0};
  }
  if (out.cells() == 0) {
    grid.pmesh = std::move(flat);
    return;
  }
  copied.reset();
  out.resolve_nabors();
  out.build_side_lists(false);
  // The edge of the section, where materials meet and where it crosses the domain's faces are
  // its boundaries.
  for (int cell = 1; cell <= out.cells(); ++cell)
    for (int k = 1; k <= 3; ++k) {
      const int nabor = out.NABOR[cell][k], side = out.SIDIX[cell][k];
      if (!side) continue;
      if (nabor <= 0 || out.CELLMAT[nabor] != out.CELLMAT[cell] || side_ids[cell][k - 1] > 0) {
        out.SBDID[side] = 1;
        out.SIDEKIND[side] = 2;
      }
    }
  grid.pmesh = std::move(flat);
  PlotMesh& section = *grid.pmesh;
  if (!base.gridmapped && !base.vectors) refine_2d_plotmesh(section, h, grid.problem);
  if (base.zoomed || grid.framecut) {
    section.trimbox(grid.keepbox);
    section.compress_unmapped();
  }
  mark_plot_seams(section);
  if (base.splittable) section.replicate2();
  section.mesh_bounds();
  grid.problem.tick();
}

}  // namespace grid_build
}  // namespace quorvex
