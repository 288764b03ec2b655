// The plot meshes of the plane of a two-dimensional problem, of matrices and of arrow lattices.
#include <algorithm>
#include <cmath>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/core_refine.h"
#include "engine/plot/grid/grid_builders.h"
#include "engine/plot/grid/plot_data.h"

namespace quorvex::grid_build {
namespace {

/// The cells whose bits are set, with their nodes and sides implied.
struct Selection {
  explicit Selection(int cells) : marked(cells) {}
  void include_cell(int cell) {
    if (marked[cell]) return;
    marked.set(cell);
    list.push(cell);
  }
  BitVector marked;
  LVector list;
};

/// Selects the cells of the plot: its regions, or those that meet its window, or all.
void map_2dplot_cells(PlotGrid& grid, Selection& selection, Evaluator& evaluator,
                      const Plot* plot) {
  const PlotBase& base = grid.base;
  const CompMesh& mesh = grid.problem.mesh;
  const bool windowed = base.zoomed || grid.framecut;
  const DRect& keep = grid.keepbox;
  Element probe = evaluator.element;
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (cell % 4096 == 0) grid.problem.tick();
    if (!mesh.cell_live(cell)) continue;
    if (!base.OnRegion.empty()) {
      if (base.OnRegion.find(static_cast<std::uint16_t>(mesh.CELLREG[cell])))
        selection.include_cell(cell);
      continue;
    }
    if (!windowed) {
      selection.include_cell(cell);
      continue;
    }
    const auto holds = [&](const DPoint3& p) {
      DPoint3 q = p;
      if (base.gridmapped && plot) q = gridmap(grid, {p.x, p.y}, cell, plot->plottrees, evaluator);
      return keep.contains(q.x, q.y);
    };
    bool inside = false;
    for (int k = 1; k <= 3 && !inside; ++k) inside = holds(mesh.corner(cell, k));
    if (inside || holds(mesh.cell_point(cell))) selection.include_cell(cell);
  }
  if (base.OnRegion.empty() && windowed) {
    // A window smaller than a cell still shows the cells under its corners.
    const DPoint corners[4] = {{keep.xmin, keep.ymin},
                               {keep.xmax, keep.ymin},
                               {keep.xmax, keep.ymax},
                               {keep.xmin, keep.ymax}};
    for (const DPoint& c : corners) {
      const int found = mesh.finder.find_cell(probe, {c.x, c.y, 0}, false, 0.001);
      if (found > 0) selection.include_cell(found);
    }
  }
  grid.problem.tick();
}

double triangle_area(const PlotMesh& mesh, int cell) {
  const DPoint3 &a = mesh.corner(cell, 1), &b = mesh.corner(cell, 2), &c = mesh.corner(cell, 3);
  return norm(cross(b - a, c - a)) / 2;
}

}  // namespace

void refine_2d_plotmesh(PlotMesh& mesh, double h, const PDEData& problem) {
  TraceScope trace{"plotbase2d::refine_2d_plotmesh"};
  // A window of no area asks for no size; every pass would split every cell.
  if (!(h > 0)) return;
  const double limit = h * h / 2;
  for (int pass = 1; pass <= 10; ++pass) {
    int splits = 0;
    const int count = mesh.cells();
    for (int cell = 1; cell <= count; ++cell) {
      if (cell % 4096 == 0) problem.tick();
      if (!mesh.cell_live(cell) || triangle_area(mesh, cell) <= limit) continue;
      if (CoreRefine2d::subdivide2(mesh, cell, true)) ++splits;
    }
    if (splits == 0) break;
  }
}

void mark_plot_seams(PlotMesh& mesh) {
  for (int cell = 1; cell <= mesh.cells(); ++cell)
    for (int k = 1; k <= 3; ++k) {
      const int side = mesh.SIDIX[cell][k], nabor = mesh.NABOR[cell][k];
      if (side && mesh.SBDID[side] > 0 && nabor > 0 && mesh.CELLMAT[nabor] == mesh.CELLMAT[cell])
        mesh.SIDEFLAGS[side] |= SideFlag::plot_seam;
    }
}

void copy_2d_cells(PlotGrid& grid, Evaluator& evaluator, const Plot* plot) {
  TraceScope trace{"plotbase2d::copy_2d_cells"};
  const CompMesh& mesh = grid.problem.mesh;
  Selection selection(mesh.cells());
  map_2dplot_cells(grid, selection, evaluator, plot);
  std::sort(selection.list.begin(), selection.list.end());
  grid.pmesh = copy_pmesh(mesh, &selection.list);
  PlotMesh& plot_mesh = *grid.pmesh;
  grid.base.splittable = true;
  if (plot_mesh.cells() == 0) return;
  if (grid.base.npointx > 0) {
    const DRect& keep = grid.keepbox;
    const double h = std::sqrt((keep.xmax - keep.xmin) * (keep.ymax - keep.ymin)) * mesh.order() /
                     grid.base.npointx;
    refine_2d_plotmesh(plot_mesh, h, grid.problem);
  }
  plot_mesh.linearize(*mesh.basis);
  if (grid.base.zoomed || grid.framecut) plot_mesh.trimbox(grid.keepbox);
  plot_mesh.compress_unmapped();
  mark_plot_seams(plot_mesh);
  plot_mesh.replicate2();
  plot_mesh.mesh_bounds();
  grid.problem.tick();
}

void move_plot_grid(PlotGrid& grid, Evaluator& evaluator) {
  TraceScope trace{"plotbase2d::move_plot_grid"};
  PlotMesh& plot_mesh = *grid.pmesh;
  const CompMesh& mesh = grid.problem.mesh;
  BitVector done(plot_mesh.nodes());
  DRect moved = kEmptyRect;
  const DRect window = grid.base.zoombox.xy();
  int visits = 0;
  for (int cell = 1; cell <= plot_mesh.cells(); ++cell) {
    const int reference = plot_mesh.REFCELL[cell];
    if (reference == 0) Exec_Error("Invalid Plot Cell Map");
    mesh.load_cell(evaluator.element, reference);
    for (int k = 1; k <= plot_mesh.corners(); ++k) {
      const int node = plot_mesh.NODIX[cell][k];
      if (!node || done[node]) continue;
      evaluator.element.locator.localize(plot_mesh.REFPOS[node]);
      DPoint3& p = plot_mesh.POS[node];
      const DPoint3 old = p;
      p.x = evaluator.eval_in_context(grid.base.gonxtree);
      p.y = evaluator.eval_in_context(grid.base.gonytree);
      if (window.contains(old.x, old.y)) moved.extend({p.x, p.y});
      if (++visits % 4096 == 0) grid.problem.tick();
      done.set(node);
    }
  }
  grid.base.zoombox.set_xy(moved);
  grid.keepbox = moved;
  plot_mesh.mesh_bounds();
}

void build_matrixgrid(PlotGrid& grid, int nx, int ny, Evaluator& evaluator) {
  TraceScope trace{"plotbase2d::build_matrixgrid"};
  grid.pmesh = std::make_unique<PlotMesh>(2, grid.problem.domain);
  PlotMesh& mesh = *grid.pmesh;
  const auto axis = [&](DVector& values, TreeRef tree, int n, std::string& label,
                        const char* index_label) {
    if (tree) {
      evaluator.eval_array(values, tree);
    } else {
      values.create(n);
      for (int i = 1; i <= n; ++i) values[i] = i;
      label = index_label;
    }
  };
  axis(grid.matrixx, grid.base.xtree, nx, grid.base.axlabel, "Index 1");
  axis(grid.matrixy, grid.base.ytree, ny, grid.base.aylabel, "Index 2");
  const DVector &xs = grid.matrixx, &ys = grid.matrixy;
  if (xs.empty() || ys.empty()) return;
  grid.base.zoombox = {
      *std::min_element(xs.begin(), xs.end()), *std::min_element(ys.begin(), ys.end()), 0,
      *std::max_element(xs.begin(), xs.end()), *std::max_element(ys.begin(), ys.end()), 0};
  const int m = ys.size();
  for (int i = 1; i <= xs.size(); ++i)
    for (int j = 1; j <= m; ++j) {
      const int d = mesh.new_node({xs[i], ys[j], 0});
      if (i < 2) continue;
      if (j > 1) mesh.new_cell2(d - 1, d, d - m, 1);
      if (j < m) mesh.new_cell2(d - m, d, d - m + 1, 1);
    }
  mesh.sync_refpos();
  for (int node = 1; node <= mesh.nodes(); ++node) CoreMesh2d::naborize2(mesh, node);
  mesh.mesh_bounds();
}

double off_axis(PlotGrid& grid, CoordinateSystem system) {
  const double t = grid.problem.domain ? grid.problem.domain->position_tolerance : 0;
  const int axis = radius_axis(system);
  if (axis)
    for (DPoint3& p : grid.pmesh->REFPOS) p[axis] = std::max(p[axis], t);
  return t;
}

void vector_plot_mesh(PlotGrid& grid) {
  TraceScope trace{"PlotBase::vector_plot_mesh"};
  PlotMesh& mesh = *grid.pmesh;
  PlotBase& base = grid.base;
  grid.vecpoints.clear();
  grid.veccells.clear();
  if (base.npointy == 0) base.npointy = base.npointx;
  // A lattice of one point has no spacing, and no arrows.
  if (base.npointx < 2 || base.npointy < 2) return;
  const DRect& fit = grid.fitbox;
  double dx = (fit.xmax - fit.xmin) / (base.npointx - 1);
  double dy = (fit.ymax - fit.ymin) / (base.npointy - 1);
  if (!base.zoomed) dx = dy = std::max(dx, dy);
  if (!(dx > 0) || !(dy > 0)) return;
  grid.vxspace = dx;
  grid.vyspace = dy;
  const int cx = std::max(2, static_cast<int>(std::floor((fit.xmax - fit.xmin) / dx)));
  const int cy = std::max(2, static_cast<int>(std::floor((fit.ymax - fit.ymin) / dy)));
  grid.vecpoints.reserve(cx * cy);
  grid.veccells.reserve(cx * cy);
  const double xs = (fit.xmin + fit.xmax) / 2 - dx * cx / 2;
  const double ys = (fit.ymin + fit.ymax) / 2 - dy * cy / 2;
  Element element;
  element.set_basis(*mesh.basis, *mesh.xbasis);
  for (int i = 1; i <= base.npointx - 1; ++i)
    for (int j = 1; j <= base.npointy - 1; ++j) {
      const DPoint3 p{xs + (i - 1) * dx, ys + (j - 1) * dy, 0};
      const int cell = mesh.finder.find_cell(element, p, false, 0.001);
      if (cell <= 0) continue;
      grid.vecpoints.push(p);
      grid.veccells.push(cell);
    }
}

}  // namespace quorvex::grid_build
