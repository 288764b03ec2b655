// VECTOR pictures: arrows on the lattice of the grid; GRID pictures: the displaced mesh.
#include <algorithm>
#include <cmath>

#include "baselib/runtime/text_ref.h"
#include "baselib/runtime/trace.h"
#include "engine/plot/grid/grid_drawing.h"
#include "engine/plot/plot_kinds_common.h"

namespace quorvex::plot {

void vector_plot(PlotWork& plot, PlotGrid& grid, const DRect& plotbox, ValueRange& range,
                 const DPointVector& vectors, const DVector& levels, int nlevels) {
  TraceScope trace{"plot::vector_plot"};
  (void)levels;
  FDrawing& drawing = plot.drawing;
  const Plot& request = plot.request;
  const PlotMesh& mesh = *grid.pmesh;

  // The vectors at the lattice points, from those at the corners of their cells.
  const int count = grid.vecpoints.size();
  DPointVector at(count);
  double smallest = 1e300, largest = 1e-300;
  for (int j = 1; j <= count; ++j) {
    const int cell = grid.veccells[j];
    LocalCoord local;
    mesh.triangle_inside(cell, grid.vecpoints[j], local);
    DPoint v{0, 0};
    for (int k = 1; k <= 3; ++k) v = v + vectors[mesh.NODIX[cell][k]] * local[k];
    at[j] = v;
    const double m = norm(v);
    smallest = std::min(smallest, m);
    largest = std::max(largest, m);
  }
  if (request.fixedrange) smallest = range.lower, largest = range.upper;
  if (count == 0 || !(largest > 0) || !std::isfinite(largest)) {
    // No arrow to draw, and no magnitude to scale one by.
    drawing.select_list(GridList);
    drawing.frame_axes(plotbox, log_flags(plot), !grid.base.zoomed, grid.base.axlabel,
                       grid.base.aylabel);
    show_boundary(grid, drawing);
    drawing.select_list(LabelList);
    drawing.painted_legend(DVector{}, legend_of(plot, false, false, 0, 0, 0));
    return;
  }
  const double lower = std::min(smallest, largest - std::max(0.01 * largest, largest - smallest));
  DVector& chosen = plot.worklevels;
  chosen.clear();
  const int bands = nice_levels(std::max(nlevels, 2), chosen, true, false, lower, largest);
  const double step = bands > 1 ? chosen[2] - chosen[1] : 1e-5 * chosen[1];

  drawing.select_list(GridList);
  drawing.frame_axes(plotbox, log_flags(plot), !grid.base.zoomed, grid.base.axlabel,
                     grid.base.aylabel);
  drawing.clipwin(drawing.frame_box());
  const double length = std::min(grid.vxspace, grid.vyspace) * (request.norm ? 1 : 2);
  const SPoint o = drawing.to_window({0, 0}), ex = drawing.to_window({1, 0}),
               ey = drawing.to_window({0, 1});
  const double sx = std::abs(ex.x - o.x), sy = std::abs(ey.y - o.y);
  const double ax = sx > 0 ? std::min(1.0, sy / sx) : 1, ay = sy > 0 ? std::min(1.0, sx / sy) : 1;
  for (int j = 1; j <= count; ++j) {
    const DPoint3& p = grid.vecpoints[j];
    if (!plotbox.contains(p.x, p.y)) continue;
    const DPoint v = at[j];
    const double m = norm(v);
    if (!(m > 0) || m < lower || (request.fixedrange && m > largest)) continue;
    const int k = std::clamp(static_cast<int>((m - lower) / step) + 1, 1, std::max(bands, 1));
    drawing.pencolor(drawing.style.level_colour(k, std::max(bands, 1)));
    const double f = grid.base.zoomed ? m / std::hypot(v.x * ax, v.y * ay) : 1;
    const double s = request.norm ? m : largest;
    const double dx = v.x * f * length / s, dy = v.y * f * length / s;
    if (request.notips)
      drawing.line({p.x - dx / 2, p.y - dy / 2}, {p.x + dx / 2, p.y + dy / 2});
    else
      drawing.arrow_by({p.x, p.y}, dx, dy, 0.333);
  }
  show_boundary(grid, drawing);
  drawing.unclip();
  drawing.select_list(LabelList);
  drawing.painted_legend(chosen, legend_of(plot, true, false, 0, lower, largest));
}

void grid_plot(PlotWork& plot, PlotGrid& grid, const DRect& plotbox, const DVector& x_values,
               const DVector& y_values, ValueRange& x_range, ValueRange& y_range) {
  TraceScope trace{"plot::grid_plot"};
  FDrawing& drawing = plot.drawing;
  const Plot& request = plot.request;
  const PlotMesh& mesh = *grid.pmesh;
  const CompMesh& source = plot.problem.mesh;
  const DRect box =
      grid.base.zoomed || grid.base.framed
          ? plotbox
          : DRect{x_range.data_min, y_range.data_min, x_range.data_max, y_range.data_max};
  grid.keepbox = box;

  drawing.select_list(LabelList);
  drawing.contour_legend(DVector{}, legend_of(plot, false, false, 0, 0, 0));
  drawing.select_list(GridList);
  drawing.frame_axes(box, log_flags(plot), !grid.base.zoomed, grid.base.axlabel, grid.base.aylabel);
  drawing.clipwin(box, drawing.log_axes());

  const auto moved = [&](int node) { return DPoint{x_values[node], y_values[node]}; };
  const bool by_region = request.paintregions || grid.base.byregion;
  if (request.painted) {
    for (int cell = 1; cell <= mesh.cells(); ++cell) {
      if (!mesh.cell_live(cell)) continue;
      const int colour = by_region
                             ? drawing.style.level_colour(mesh.CELLREG[cell], mesh.nregions)
                             : drawing.style.level_colour(mesh.CELLMAT[cell], mesh.nmaterials);
      drawing.colors(colour, colour);
      const Row<4>& row = mesh.NODIX[cell];
      drawing.trianglefill(moved(row[1]), moved(row[2]), moved(row[3]));
    }
  }
  drawing.pencolor(Palette::black);
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (!mesh.cell_live(cell)) continue;
    for (int k = 1; k <= 3; ++k) {
      const int entry = mesh.NABOR[cell][k], nabor = std::abs(entry);
      bool drawn;
      if (request.nolines)
        drawn = nabor == 0 || (by_region ? mesh.CELLREG[nabor] != mesh.CELLREG[cell]
                                         : mesh.CELLMAT[nabor] != mesh.CELLMAT[cell]);
      else
        drawn = nabor == 0 || mesh.REFCELL[nabor] != mesh.REFCELL[cell];
      // A side between two cells is drawn from one of them.
      if (!drawn || (nabor > cell && nabor != 0 && entry > 0)) continue;
      const auto [a, b] = mesh.side_nodes2(cell, k);
      drawing.line(moved(a), moved(b));
    }
  }
  drawing.txcolor(Palette::black, false);
  drawing.txcenter(0.5, 0.5);
  if (request.labelnodes)
    for (int node = 1; node <= source.nodes(); ++node)
      if (source.node_live(node))
        drawing.text({source.POS[node].x, source.POS[node].y}, format_text("%d", node));
  if (request.labelcells)
    for (int cell = 1; cell <= source.cells(); ++cell)
      if (source.cell_live(cell)) {
        const DPoint3 c = source.cell_point(cell);
        drawing.text({c.x, c.y}, format_text("%d", cell));
      }
  drawing.unclip();
}

}  // namespace quorvex::plot
