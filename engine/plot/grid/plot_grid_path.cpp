// The plot meshes of paths: straight ones through the mesh, and the mesh of a one-dimensional
// problem. Boundary paths are in plot_grid_boundary.cpp.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/core_refine.h"
#include "engine/plot/grid/grid_builders.h"

namespace quorvex::grid_build {
namespace {

/// A point of the copied mesh found by bisection, with its distance along the path.
struct Crossing {
  DPoint3 point{};
  double distance = 0;
  int cell = 0;
  bool converged = false;
};

/// Halves the segment from A to B at most ten times, keeping A on the side that `like_a` accepts.
template <class LikeA>
Crossing bracket_1d(const PlotMesh& copied, Element& probe, DPoint3 a, DPoint3 b, double s_a,
                    double s_b, int start, int other_start, LikeA like_a) {
  Crossing found;
  const double initial = norm(a - b);
  int cell = start >= 1 ? start : other_start;
  for (int halving = 1; halving <= 10; ++halving) {
    const DPoint3 middle = (a + b) / 2;
    const double s_middle = (s_a + s_b) / 2;
    const int located = copied.walk_locate(middle, cell, probe, 1e-6);
    const int region = located > 0 ? copied.CELLREG[located] : 0;
    if (located != 0) cell = std::abs(located);
    found.point = middle;
    found.distance = s_middle;
    found.cell = located > 0 ? located : 0;
    if (like_a(region))
      a = middle, s_a = s_middle;
    else
      b = middle, s_b = s_middle;
    if (norm(a - b) <= 1e-6 * initial) {
      found.converged = true;
      break;
    }
  }
  return found;
}

int locate(const PlotMesh& copied, Element& probe, const DPoint3& point, double tolerance) {
  const int cell = copied.finder.find_cell(probe, point, false, tolerance);
  return cell > 0 ? cell : 0;
}

/// Where the straight path from `from` enters the copied mesh, looking from `from` towards the
/// cell nearest to it; with `leaving`, where it leaves it towards `from`.
DPoint3 path_end(const PlotGrid& grid, const PlotMesh& copied, Element& probe, bool leaving) {
  const DPoint3& from = leaving ? grid.epoint2 : grid.epoint1;
  if (locate(copied, probe, from, 1e-4)) return from;
  const int nearest = copied.finder.find_cell(probe, from, true, 1e-4);
  if (nearest == 0) return from;
  const DPoint3 centre = copied.cell_point(std::abs(nearest));
  const double along = std::clamp(dot(centre - grid.epoint1, grid.edir), 0.0, grid.eleng);
  const DPoint3 k = grid.epoint1 + grid.edir * along;
  const int region = copied.CELLREG[std::abs(nearest)];
  const auto outside = [](int r) { return r == 0; };
  const auto inside = [](int r) { return r != 0; };
  const Crossing crossing =
      leaving ? bracket_1d(copied, probe, k, grid.epoint2, along, grid.eleng, std::abs(nearest), 0,
                           inside)
              : bracket_1d(copied, probe, grid.epoint1, k, 0, along, std::abs(nearest), 0, outside);
  (void)region;
  return crossing.point;
}

/// Kills the nodes without cells and drops the dead entries.
void drop_loose_nodes(PlotMesh& path) {
  for (int node = 1; node <= path.nodes(); ++node)
    if (path.node_live(node) && path.NODECELLS[node].empty()) path.kill_node(node);
  path.compress_unmapped();
}

/// The path's nodes in order of distance; the cells keep their numbers.
void order_pnodes(PlotGrid& grid, PlotMesh& path) {
  const int n = path.nodes();
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 1);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return path.POS[a].x < path.POS[b].x; });
  LVector new_number(n);
  for (int k = 0; k < n; ++k) new_number[order[k]] = k + 1;
  const auto permute = [&](auto& array) {
    auto old = array;
    for (int k = 0; k < n; ++k) array[k + 1] = old[order[k]];
  };
  permute(path.POS);
  permute(path.NODEFLAGS);
  permute(path.NODEKIND);
  permute(path.NBDID);
  permute(path.NODECELLS);
  permute(path.REFPOS);
  if (path.DOKMAP) {
    permute(path.KMAP);
    permute(path.RMAP);
  }
  for (int cell = 1; cell <= path.cells(); ++cell)
    for (int k = 1; k <= 2; ++k)
      if (int& node = path.NODIX[cell][k]; node) node = new_number[node];
  for (int& node : grid.pathnodes)
    if (node) node = new_number[node];
}

void set_end_marks(PlotMesh& path, std::uint8_t inner) {
  path.ENDMARK.create(path.nodes());
  path.ENDMARK.fill(inner);
  for (int cell = 1; cell <= path.cells(); ++cell) {
    if (!path.cell_live(cell)) continue;
    if (path.NABOR[cell][2] == 0) path.ENDMARK[path.NODIX[cell][1]] = PathMark::start;
    const int second = path.NODIX[cell][2];
    if (path.NABOR[cell][1] == 0)
      path.ENDMARK[second] = PathMark::end;
    else if (inner == 0)
      path.ENDMARK[second] = PathMark::inner;
  }
}

void fromtopoints(PlotGrid& grid, Evaluator& evaluator) {
  PlotBase& base = grid.base;
  const int dimension = grid.problem.mesh.dimension;
  evaluator.eval_point(grid.epoint1, base.fromtree, dimension);
  evaluator.eval_point(grid.epoint2, base.totree, dimension);
  const DPoint3 d = grid.epoint2 - grid.epoint1;
  grid.eleng = norm(d);
  if (grid.eleng == 0) Parse_Error(base.gridloc, "ZERO Length Plot Axis");
  grid.edir = d / grid.eleng;
  const DPoint3& e = grid.edir;
  if (std::abs(e.x) > 0.95) base.axistag = AxisTag::x;
  if (std::abs(e.y) > 0.95) base.axistag = AxisTag::y;
  if (dimension == 3 && std::abs(e.z) > 0.95) base.axistag = AxisTag::z;
  const DPoint3& p1 = grid.epoint1;
  if (dimension < 3) {
    base.pcoef = {0, e.y, -e.x, 0, -(e.y * p1.x - e.x * p1.y)};
    return;
  }
  DPoint3 p;
  const double ax = std::abs(e.x), ay = std::abs(e.y), az = std::abs(e.z);
  if (ax <= ay && ax <= az)
    p = DPoint3{0, e.z, -e.y} / std::sqrt(1 - e.x * e.x);
  else if (ay <= az)
    p = DPoint3{-e.z, 0, e.x} / std::sqrt(1 - e.y * e.y);
  else
    p = DPoint3{e.y, -e.x, 0} / std::sqrt(1 - e.z * e.z);
  const DPoint3 q = cross(e, p);
  base.pcoef = {0, p.x, p.y, p.z, -dot(p, p1)};
  grid.qcoef = {0, q.x, q.y, q.z, -dot(q, p1)};
}

double plane_value(const std::array<double, 5>& c, const DPoint3& x) {
  return c[1] * x.x + c[2] * x.y + c[3] * x.z + c[4];
}

/// Whether the straight path passes through the cell, within the tolerance.
bool cut_cell(const PlotGrid& grid, const CompMesh& mesh, int cell, double t) {
  const int corners = mesh.corners();
  const auto straddles = [&](const std::array<double, 5>& plane) {
    bool all_below = true, all_above = true;
    for (int k = 1; k <= corners; ++k) {
      const double v = plane_value(plane, mesh.corner(cell, k));
      all_below = all_below && v < -t;
      all_above = all_above && v >= t;
    }
    return !all_below && !all_above;
  };
  if (!straddles(grid.base.pcoef)) return false;
  if (mesh.dimension == 3 && !straddles(grid.qcoef)) return false;
  bool before_end = false, after_start = false;
  for (int k = 1; k <= corners; ++k) {
    const double s = dot(mesh.corner(cell, k) - grid.epoint1, grid.edir);
    before_end = before_end || s <= grid.eleng + t;
    after_start = after_start || s >= -t;
  }
  return before_end && after_start;
}

LVector map_lineplot_cells(PlotGrid& grid, const CompMesh& mesh) {
  const NVector& regions = grid.base.OnRegion;
  const double t = grid.problem.domain ? grid.problem.domain->position_tolerance : 0;
  const double x1 = std::min(grid.epoint1.x, grid.epoint2.x);
  const double x2 = std::max(grid.epoint1.x, grid.epoint2.x);
  LVector cells;
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (cell % 4096 == 0) grid.problem.tick();
    if (!mesh.cell_live(cell)) continue;
    if (!regions.empty() && !regions.find(static_cast<std::uint16_t>(mesh.CELLREG[cell]))) continue;
    if (mesh.dimension == 1) {
      const double a = mesh.corner(cell, 1).x, b = mesh.corner(cell, 2).x;
      if (std::max(a, b) >= x1 && std::min(a, b) <= x2) cells.push(cell);
    } else if (cut_cell(grid, mesh, cell, t)) {
      cells.push(cell);
    }
  }
  grid.problem.tick();
  return cells;
}

/// Lays n equal intervals from the entry to the exit, with cells where they meet the mesh.
void overlay_1d(PlotGrid& grid, PlotMesh& path, const PlotMesh& copied, Element& probe) {
  const int n = copied.order() * grid.base.npointx;
  if (n <= 1) return;
  const DPoint3 start = path_end(grid, copied, probe, false);
  const DPoint3 end = path_end(grid, copied, probe, true);
  const double length = norm(end - start);
  if (!(length > 0)) return;
  const double spacing = length / n;
  path.keep_maps();
  int previous_cell = 0, previous_node = 0;
  bool previous_located = false;
  for (int k = 0; k <= n; ++k) {
    const double s = k * spacing, t = s / length;
    const DPoint3 at = start * (1 - t) + end * t;
    const int node = path.new_node({s, 0, 0});
    path.REFPOS[node] = at;
    const int cell = locate(copied, probe, at, 0.001);
    path.KMAP[node] = cell;
    path.RMAP[node] = cell ? copied.CELLREG[cell] : 0;
    if (cell) boxer1(grid, at, s);
    if (k > 0 && (cell || previous_located)) {
      const DPoint3 middle = (path.REFPOS[previous_node] + at) / 2;
      int inner = locate(copied, probe, middle, 0.001);
      if (!inner) inner = cell ? cell : path.KMAP[previous_node];
      const int line = path.new_cell1(previous_node, node, copied.CELLREG[inner]);
      path.CELLMAT[line] = copied.CELLMAT[inner];
      path.REFCELL[line] = copied.REFCELL[inner];
      path.KMAP[node] = inner;
      path.RMAP[node] = copied.CELLREG[inner];
      if (previous_cell && previous_cell == line - 1 &&
          path.NODIX[previous_cell][2] == previous_node) {
        path.NABOR[line][2] = previous_cell;
        path.NABOR[previous_cell][1] = line;
      }
      previous_cell = line;
    }
    // An unlocated node keeps the region 0 that marks it outside, whatever the midpoint said.
    if (!cell) path.RMAP[node] = 0;
    previous_located = cell != 0;
    previous_node = node;
  }
  drop_loose_nodes(path);
}

/// Moves or inserts nodes where the path crosses from one region into another, or leaves the mesh.
void pull_boundaries_1d(PlotGrid& grid, PlotMesh& path, const PlotMesh& copied, Element& probe) {
  grid.pathnodes.create(0);
  if (path.cells() == 0) return;
  grid.pathnodes.push(1);
  const int count = path.cells();
  const auto place = [&](int node, const Crossing& crossing) {
    path.POS[node] = {crossing.distance, 0, 0};
    path.REFPOS[node] = crossing.point;
    path.NODEKIND[node] = NodeKind::edge;
    path.NBDID[node] = 1;
    grid.pathnodes.push_unique(node);
  };
  for (int cell = 1; cell <= count; ++cell) {
    const int a = path.NODIX[cell][1], b = path.NODIX[cell][2];
    const int region_a = path.RMAP[a];
    if (region_a == path.RMAP[b]) continue;
    const Crossing crossing =
        bracket_1d(copied, probe, path.REFPOS[a], path.REFPOS[b], path.POS[a].x, path.POS[b].x,
                   path.KMAP[a], path.KMAP[b], [&](int r) { return r == region_a; });
    if (region_a == 0 && path.NBDID[a] == 0) {
      place(a, crossing);
    } else if (path.RMAP[b] != 0 || path.NBDID[b] != 0) {
      const int b_cell = path.KMAP[b];
      const int m = CoreRefine::split_cell1(path, cell);
      place(m, crossing);
      path.KMAP[m] = crossing.cell;
      path.RMAP[m] = crossing.cell ? copied.CELLREG[crossing.cell] : region_a;
      // The half beyond the crossing lies in the region of its far end.
      const int beyond = path.cells();
      if (b_cell) {
        path.REFCELL[beyond] = copied.REFCELL[b_cell];
        path.CELLREG[beyond] = copied.CELLREG[b_cell];
        path.CELLMAT[beyond] = copied.CELLMAT[b_cell];
      }
    } else {
      place(b, crossing);
    }
  }
  for (int cell = path.cells(); cell >= 1; --cell)
    if (path.cell_live(cell) && path.NABOR[cell][1] == 0) {
      grid.pathnodes.push_unique(path.NODIX[cell][2]);
      break;
    }
}

}  // namespace

void boxer1(PlotGrid& grid, const DPoint3& point, double distance) {
  double x = 0;
  switch (grid.base.axistag) {
    case AxisTag::distance: x = distance; break;
    case AxisTag::x:
    case AxisTag::node_position: x = point.x; break;
    case AxisTag::y: x = point.y; break;
    case AxisTag::z: x = point.z; break;
    default: Exec_Error("Illegal Axis Tag");
  }
  grid.fitbox.xmin = std::min(grid.fitbox.xmin, x);
  grid.fitbox.xmax = std::max(grid.fitbox.xmax, x);
}

void skewer_cells_overlay(PlotGrid& grid, Evaluator&) {
  TraceScope trace{"plotbase1d::skewer_cells_overlay"};
  const CompMesh& mesh = grid.problem.mesh;
  const LVector cells = map_lineplot_cells(grid, mesh);
  std::unique_ptr<PlotMesh> copied = copy_pmesh(mesh, &cells);
  if (copied->nodes() == 0) {
    grid.pmesh = std::move(copied);
    return;
  }
  copied->finder.build_finder();
  grid.pmesh = std::make_unique<PlotMesh>(1, mesh.domain);
  PlotMesh& path = *grid.pmesh;
  path.space_dimension = mesh.dimension;
  Element probe;
  probe.set_basis(*copied->basis, *copied->xbasis);
  overlay_1d(grid, path, *copied, probe);
  pull_boundaries_1d(grid, path, *copied, probe);
  order_pnodes(grid, path);
  set_end_marks(path, PathMark::inner);
}

void plotgrid1d(PlotGrid& grid) {
  TraceScope trace{"plotbase1d::plotgrid1d"};
  const CompMesh& mesh = grid.problem.mesh;
  grid.pmesh = std::make_unique<PlotMesh>(1, mesh.domain);
  PlotMesh& path = *grid.pmesh;
  LVector node_map(mesh.nodes()), cell_map(mesh.cells());
  node_map.fill(0);
  cell_map.fill(0);
  for (int node = 1; node <= mesh.nodes(); ++node) {
    if (!mesh.node_live(node)) continue;
    node_map[node] = path.new_node(mesh.POS[node]);
    path.REFPOS[node_map[node]] = mesh.POS[node];
  }
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (!mesh.cell_live(cell)) continue;
    const int line = path.new_cell1(node_map[mesh.NODIX[cell][1]], node_map[mesh.NODIX[cell][2]],
                                    mesh.CELLREG[cell]);
    path.CELLMAT[line] = mesh.CELLMAT[cell];
    path.REFCELL[line] = cell;
    cell_map[cell] = line;
  }
  for (int cell = 1; cell <= mesh.cells(); ++cell)
    if (cell_map[cell])
      for (int k = 1; k <= 2; ++k)
        if (const int nabor = mesh.NABOR[cell][k]; nabor > 0)
          path.NABOR[cell_map[cell]][k] = cell_map[nabor];
  grid.pathnodes.create(0);
  order_pnodes(grid, path);
  set_end_marks(path, PathMark::inner);
}

}  // namespace quorvex::grid_build

namespace quorvex {

bool PlotGrid::validate_1dplot_mesh(Evaluator& evaluator) {
  TraceScope trace{"plotbase1d::validate_1dplot_mesh"};
  if (base.pvalid && pmesh) return true;
  pmesh.reset();
  base.pvalid = false;
  fitbox = kEmptyRect;
  const CompMesh& mesh = problem.mesh;
  const bool one_d = mesh.dimension == 1;
  double lowest = 1e300, highest = -1e300;
  if (one_d)
    for (int node = 1; node <= mesh.nodes(); ++node)
      if (mesh.node_live(node)) {
        lowest = std::min(lowest, mesh.POS[node].x);
        highest = std::max(highest, mesh.POS[node].x);
      }
  if (base.fromto) {
    grid_build::fromtopoints(*this, evaluator);
    if (one_d) {
      // A path wholly beside the rod holds none of it; clipping would leave a sliver at its end.
      if (std::max(epoint1.x, epoint2.x) <= lowest || std::min(epoint1.x, epoint2.x) >= highest)
        return false;
      epoint1.x = std::max(epoint1.x, lowest);
      epoint2.x = std::min(epoint2.x, highest);
      eleng = norm(epoint2 - epoint1);
    }
  } else if (one_d) {
    edir = {1, 0, 0};
    epoint1 = {lowest, 0, 0};
    epoint2 = {highest, 0, 0};
    eleng = norm(epoint2 - epoint1);
  }
  if (one_d) {
    fitbox = {epoint1.x, 0, epoint2.x, 0};
    base.zoombox = {epoint1.x, 0, 0, epoint2.x, 0, 0};
    // A GRID plot shows its nodes where its expression moves them.
    base.axistag = base.gridmapped ? AxisTag::node_position : AxisTag::x;
  }
  if (base.onloop > 0)
    grid_build::trace_loop(*this);
  else if (base.gridmapped)
    grid_build::plotgrid1d(*this);
  else
    grid_build::skewer_cells_overlay(*this, evaluator);

  base.pvalid = pmesh && pmesh->nodes() > 1;
  if (!base.pvalid) return false;
  if (radius_axis(problem.metrics.system)) grid_build::off_axis(*this, problem.metrics.system);
  switch (base.axistag) {
    case AxisTag::x:
    case AxisTag::y:
    case AxisTag::z: base.axlabel = problem.metrics.names[base.axistag]; break;
    case AxisTag::node_position:
      if (base.axlabel.empty()) base.axlabel = problem.metrics.names[1];
      break;
    default: base.axlabel = "Distance";
  }
  pmesh->mesh_bounds();
  return true;
}

}  // namespace quorvex
