// The plot mesh of a path along a boundary of the domain: the cells that carry the boundary are
// copied and refined along it, and the boundary is walked from node to node.
#include <algorithm>
#include <cmath>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/core_refine.h"
#include "engine/plot/grid/grid_builders.h"

namespace quorvex::grid_build {
namespace {

bool in_loop(const edge& line, int loop) { return line.loops.find(loop) != 0; }

/// Whether a region list admits a compartment.
bool admits(const NVector& regions, int region) {
  return region > 0 && regions.find(static_cast<std::uint16_t>(region)) != 0;
}

/// The first edge of the path, signed, with the cells that carry the boundary selected.
int map_loop_cells(PlotGrid& grid, LVector& cells) {
  const CompMesh& mesh = grid.problem.mesh;
  const quorvex::domain& shape = *mesh.domain;
  PlotBase& base = grid.base;
  const int loop = base.onloop;

  LVector collected;
  for (int e = 1; e <= shape.edges.size(); ++e) {
    const edge& line = shape.edges[e];
    if (!line.live() || !in_loop(line, loop)) continue;
    if (mesh.dimension == 3 && base.onsurface > 0 &&
        !(line.sheet <= base.onsurface && base.onsurface <= std::max(line.sheet, line.sheet_top)))
      continue;
    collected.push(e);
  }
  // Back along the chain from the last edge to the one that starts it.
  int first = 0;
  for (int k = collected.size(); k >= 1; --k) {
    const int e = collected[k];
    if (first == 0 || shape.edges[e].joint2 == shape.edges[first].joint1) first = e;
  }
  int signed_first = first;

  grid.rightnormal = true;
  if (!base.OnRegion.empty() && mesh.dimension > 1) {
    if (collected.empty()) Parse_Error_unlocated("No Edges on Requested Elevation");
    // Each edge is visited once: a closed boundary that no edge of the regions borders ends here.
    BitVector visited(shape.edges.size());
    int e = first, forwards = 1;
    int joint = shape.edges[first].joint2;
    for (;;) {
      const edge& line = shape.edges[e];
      visited.set(e);
      if (mesh.dimension == 2) {
        if (admits(base.OnRegion, line.left)) {
          if (forwards < 0) grid.rightnormal = false;
          break;
        }
        if (admits(base.OnRegion, line.right)) {
          if (forwards > 0) grid.rightnormal = false;
          break;
        }
      } else {
        bool found = false;
        for (int face : line.faces) {
          const Face& f = shape.faces[face];
          found = found || admits(base.OnRegion, f.below) || admits(base.OnRegion, f.above);
        }
        if (found) break;
      }
      int next = 0;
      for (int candidate : collected) {
        if (visited[candidate]) continue;
        const edge& other = shape.edges[candidate];
        if (other.joint1 == joint) {
          next = candidate, forwards = 1, joint = other.joint2;
          break;
        }
        if (other.joint2 == joint) {
          next = candidate, forwards = -1, joint = other.joint1;
          break;
        }
      }
      if (next == 0) Parse_Error_unlocated("No Edges on Requested Elevation");
      e = next;
    }
    signed_first = forwards * e;
  }

  grid.eleng = 0;
  BitVector chosen(mesh.cells());
  const LVector& path_edges = peek(shape.loops, loop).edges;
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (cell % 4096 == 0) grid.problem.tick();
    if (!mesh.cell_live(cell)) continue;
    if (!base.OnRegion.empty() && !admits(base.OnRegion, mesh.CELLREG[cell])) continue;
    if (mesh.dimension == 1) {
      chosen.set(cell);
      grid.eleng += norm(mesh.corner(cell, 2) - mesh.corner(cell, 1));
      continue;
    }
    if (mesh.dimension != 2) continue;
    for (int k = 1; k <= 3; ++k) {
      const int id = mesh.cell_side_bdid(cell, k);
      if (id <= 0 || id > shape.edges.size() || !in_loop(shape.edges[id], loop)) continue;
      const edge& line = shape.edges[id];
      if (base.OnRegion.empty() &&
          !(line.faces.size() == 1 && line.faces[1] == mesh.CELLREG[cell])) {
        const auto [a, b] = mesh.side_nodes2(cell, k);
        const DPoint3 along =
            shape.joints[line.joint2].position - shape.joints[line.joint1].position;
        const double K = dot(along, mesh.POS[b] - mesh.POS[a]);
        const bool forward = path_edges.find(id) != 0;
        const bool backward = path_edges.find(-id) != 0;
        if (!((forward && K > 0) || (backward && K < 0))) continue;
      }
      chosen.set(cell);
      grid.eleng += mesh.side_length(cell, k);
    }
  }
  for (int cell = chosen.next_set(0); cell; cell = chosen.next_set(cell)) cells.push(cell);
  grid.problem.tick();
  return signed_first;
}

/// The length of a cell's part on the boundary; 0 when it has none.
double boundary_part(const PlotMesh& mesh, int cell, int loop) {
  const quorvex::domain& shape = *mesh.domain;
  if (mesh.dimension == 1) return norm(mesh.corner(cell, 2) - mesh.corner(cell, 1));
  double part = 0;
  for (int k = 1; k <= 3; ++k) {
    const auto [a, b] = mesh.side_nodes2(cell, k);
    const int e =
        shape.common_edge(mesh.NODEKIND[a], mesh.NBDID[a], mesh.NODEKIND[b], mesh.NBDID[b]);
    if (e > 0 && e <= shape.edges.size() && in_loop(shape.edges[e], loop))
      part = norm(mesh.POS[b] - mesh.POS[a]);
  }
  return part;
}

/// Splits the cells whose part on the boundary is longer than the length, and drops those that
/// have none.
void refine_loop(PlotGrid& grid, PlotMesh& mesh, double length) {
  const int loop = grid.base.onloop;
  bool deleted = false;
  // Each pass halves the longest parts; the limit only guards against a cell that cannot split.
  for (int pass = 0; pass < 60; ++pass) {
    int splits = 0;
    const int count = mesh.cells();
    for (int cell = 1; cell <= count; ++cell) {
      if (cell % 4096 == 0) grid.problem.tick();
      if (!mesh.cell_live(cell)) continue;
      const double part = boundary_part(mesh, cell, loop);
      if (part == 0) {
        mesh.delete_cell(cell);
        deleted = true;
      } else if (part > length) {
        if (mesh.dimension == 1 ? CoreRefine::split_cell1(mesh, cell)
                                : CoreRefine2d::subdivide2(mesh, cell, true))
          ++splits;
      }
    }
    if (splits == 0) break;
  }
  if (deleted) mesh.compress_unmapped();
}

/// The reference side of the plot cell: the side of the computational cell on that edge.
int side_on_edge(const CompMesh& mesh, int cell, int edge_number) {
  for (int k = 1; k <= mesh.corners(); ++k)
    if (mesh.cell_side_bdid(cell, k) == edge_number) return k;
  return 0;
}

void loop_mesh(PlotGrid& grid, PlotMesh& copied, int first_edge) {
  const CompMesh& mesh = grid.problem.mesh;
  const quorvex::domain& shape = *mesh.domain;
  const int loop = grid.base.onloop;
  auto path = std::make_unique<PlotMesh>(1, mesh.domain);
  path->space_dimension = mesh.dimension;
  BitVector visited(copied.nodes());
  grid.pathstarts.create(0);
  grid.pathnodes.create(0);
  grid.fitbox = kEmptyRect;

  const edge& start_edge = shape.edges[std::abs(first_edge)];
  const int joint = first_edge > 0 ? start_edge.joint1 : start_edge.joint2;
  DPoint3 start_point = shape.joints[joint].position;
  if (joint <= mesh.joint_nodes.size() && mesh.joint_nodes[joint] > 0)
    start_point = mesh.POS[mesh.joint_nodes[joint]];
  int s0 = 0;
  double best = INFINITY;
  for (int node = 1; node <= copied.nodes(); ++node) {
    if (!copied.node_live(node) || copied.NODECELLS[node].empty()) continue;
    const double d = norm(copied.POS[node] - start_point);
    if (d < best) best = d, s0 = node;
  }
  if (s0 == 0) {
    grid.pmesh = std::move(path);
    return;
  }
  const auto new_plot_node = [&](int source, double distance) {
    const int node = path->new_node({distance, 0, 0}, copied.NBDID[source]);
    path->NODEKIND[node] = copied.NODEKIND[source];
    path->REFPOS[node] = copied.REFPOS[source];
    return node;
  };
  int current_plot = new_plot_node(s0, 0);
  visited.set(s0);
  grid.pathstarts.push(current_plot);
  grid.pathnodes.push(current_plot);
  int c = s0, current_edge = std::abs(first_edge), previous_cell = 0;
  double distance = 0;
  LVector around;
  for (int step = 0; step < copied.nodes() + 2; ++step) {
    copied.node_neighbors(c, around);
    int next = 0, fallback = 0, next_edge = current_edge, partner = 0;
    for (int n : around) {
      if (visited[n]) continue;
      const int kind = copied.NODEKIND[n], id = copied.NBDID[n];
      if (kind == NodeKind::edge && id == current_edge) {
        next = n;
        break;
      }
      if (kind == NodeKind::joint && id >= 1 && id <= shape.joints.size() &&
          shape.joints[id].has_edge(current_edge)) {
        for (int other : shape.joints[id].edges)
          if (other != current_edge && in_loop(shape.edges[other], loop)) {
            next_edge = other;
            break;
          }
        const auto pair =
            std::find_if(grid.jointpairs.begin(), grid.jointpairs.end(),
                         [n](const auto& p) { return p.first == n || p.second == n; });
        if (pair != grid.jointpairs.end()) {
          partner = pair->first == n ? pair->second : pair->first;
          grid.jointpairs.erase(pair);
          visited.set(partner);
        }
        next = n;
        break;
      }
      if (!fallback &&
          ((kind == NodeKind::joint) || (copied.dimension == 1 && kind == NodeKind::interior)))
        fallback = n;
    }
    if (!next) next = fallback;
    if (!next) break;
    visited.set(next);
    const int shared = copied.shared_cell(c, next);
    if (shared == 0) break;
    if (copied.NODEKIND[c] == NodeKind::joint && c != s0) {
      current_plot = new_plot_node(c, distance);
      grid.pathstarts.push(current_plot);
      grid.pathnodes.push(current_plot);
      visited.unset(s0);
    }
    distance += norm(copied.POS[next] - copied.POS[c]);
    const int second = new_plot_node(next, distance);
    const int line = path->new_cell1(current_plot, second, copied.CELLREG[shared]);
    path->CELLMAT[line] = copied.CELLMAT[shared];
    path->REFCELL[line] = copied.REFCELL[shared];
    if (mesh.dimension == 2)
      path->REFSIDE[line] = side_on_edge(mesh, copied.REFCELL[shared], current_edge);
    if (previous_cell) {
      path->NABOR[line][2] = previous_cell;
      path->NABOR[previous_cell][1] = line;
    }
    previous_cell = line;
    boxer1(grid, copied.REFPOS[next], distance);
    current_plot = second;
    c = partner ? partner : next;
    current_edge = next_edge;
  }
  grid.pathstarts.push(current_plot);
  grid.pathnodes.push(current_plot);
  PlotMesh& p = *path;
  p.ENDMARK.create(p.nodes());
  p.ENDMARK.fill(0);
  for (int cell = 1; cell <= p.cells(); ++cell) {
    if (p.NABOR[cell][2] == 0) p.ENDMARK[p.NODIX[cell][1]] = PathMark::start;
    p.ENDMARK[p.NODIX[cell][2]] = p.NABOR[cell][1] ? PathMark::inner : PathMark::end;
  }
  grid.pmesh = std::move(path);
}

}  // namespace

int trace_loop(PlotGrid& grid) {
  TraceScope trace{"plotbase1d::trace_loop"};
  const CompMesh& mesh = grid.problem.mesh;
  LVector cells;
  const int first = map_loop_cells(grid, cells);
  std::unique_ptr<PlotMesh> copied = copy_pmesh(mesh, &cells);
  if (copied->nodes() == 0 || first == 0) {
    grid.pmesh = std::move(copied);
    return 0;
  }
  const double length = grid.base.npointx > 0 ? grid.eleng / grid.base.npointx : INFINITY;
  refine_loop(grid, *copied, mesh.order() * length);
  copied->linearize(*copied->basis);
  refine_loop(grid, *copied, length);
  grid.jointpairs.clear();
  for (int j = 1; j <= copied->nodes(); ++j) {
    if (copied->NODEKIND[j] != NodeKind::joint) continue;
    for (int k = j + 1; k <= copied->nodes(); ++k)
      if (copied->NODEKIND[k] == NodeKind::joint && copied->NBDID[k] == copied->NBDID[j])
        grid.jointpairs.push_back({j, k});
  }
  loop_mesh(grid, *copied, first);
  return grid.pmesh->nodes();
}

}  // namespace quorvex::grid_build
