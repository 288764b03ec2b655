#include "engine/plot/grid/grid_drawing.h"

#include <cmath>
#include <string>

#include "baselib/runtime/trace.h"
#include "engine/plot/grid/plot_lines.h"

namespace quorvex {
namespace {

/// Data units into the drawing's axis units.
DPoint to_axes(const Drawing& drawing, DPoint p) {
  const LogFlags log = drawing.log_axes();
  if (log.x) p.x = std::log(p.x);
  if (log.y) p.y = std::log(p.y);
  return p;
}

Polyline to_axes(const Drawing& drawing, const Polyline& line) {
  Polyline out;
  out.reserve(line.size());
  for (const DPoint& p : line) out.push_back(to_axes(drawing, p));
  return out;
}

void print_polyline(std::FILE* trace, const std::string& caption, const Polyline& line) {
  if (!trace) return;
  std::fprintf(trace, "\n        %s\n", caption.c_str());
  for (const DPoint& p : line) std::fprintf(trace, "%.12g  %.12g\n", p.x, p.y);
}

void set_line_font(const PlotGrid& grid, Drawing& drawing) {
  (void)grid;
  drawing.txfont(drawing.style.font_family, drawing.style.text_size + 10, 0, 0);
}

}  // namespace

void show_contours(const PlotGrid& grid, Drawing& drawing, const DVector& values,
                   const DVector& levels, int tag, DPointVector& labelspots, std::FILE* trace) {
  TraceScope scope{"PlotBase::show_contours"};
  const PlotMesh& mesh = *grid.pmesh;
  set_line_font(grid, drawing);
  const int n = levels.size();
  const ContourTracer tracer{mesh, values};
  for (int i = 1; i <= n; ++i) {
    const int colour = drawing.style.level_colour(i, n);
    drawing.pencolor(colour);
    drawing.txcolor(colour, false);
    std::string label;
    if (tag > 0) label = std::to_string(tag);
    if (tag >= 0) label += level_letter(i);
    char caption[64];
    std::snprintf(caption, sizeof caption, "CONTOUR %c %g\n",
                  label.empty() ? level_letter(i) : label[0], levels[i]);
    const ContourLines lines = tracer.trace(levels[i]);
    const auto draw_all = [&](const std::vector<Polyline>& group) {
      int labelled = 0;
      for (const Polyline& line : group) {
        print_polyline(trace, caption, line);
        const bool labels = !label.empty() && line.size() >= 4 && labelled < 4;
        if (labels) ++labelled;
        drawing.labeled_poly(to_axes(drawing, line), labelspots, labels ? label : std::string{});
      }
    };
    draw_all(lines.open);
    draw_all(lines.closed);
    grid.problem.tick();
  }
  show_boundary(grid, drawing);
}

void show_field(const PlotGrid& grid, Drawing& drawing, const DVector& values,
                const DPoint3Vector& starts, std::FILE* trace) {
  TraceScope scope{"PlotBase::show_field"};
  const PlotMesh& mesh = *grid.pmesh;
  mesh.finder.build_finder();
  Element probe;
  probe.set_basis(*mesh.basis, *mesh.xbasis);
  set_line_font(grid, drawing);
  const int n = starts.size();
  for (int i = 1; i <= n; ++i) {
    const int cell = std::abs(mesh.finder.find_cell(probe, starts[i], false, 1e-6));
    if (cell == 0) continue;
    const int colour = drawing.style.level_colour(i, n);
    drawing.pencolor(colour);
    drawing.txcolor(colour, false);
    const Polyline line = trace_field(mesh, values, {starts[i].x, starts[i].y}, cell);
    if (!line.empty()) {
      char caption[32];
      std::snprintf(caption, sizeof caption, "FIELDLINE %d\n", i);
      print_polyline(trace, caption, line);
      drawing.poly(to_axes(drawing, line));
    }
    grid.problem.tick();
  }
  show_boundary(grid, drawing);
}

void paint_contours(const PlotGrid& grid, Drawing& drawing, const DVector& values,
                    const DVector& levels, bool no_fill_below) {
  TraceScope scope{"PlotBase::paint_contours"};
  const PlotMesh& mesh = *grid.pmesh;
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (cell % 4096 == 0) grid.problem.tick();
    if (!mesh.cell_live(cell)) continue;
    const int a = mesh.NODIX[cell][1], b = mesh.NODIX[cell][2], c = mesh.NODIX[cell][3];
    const auto at = [&](int node) {
      return to_axes(drawing, DPoint{mesh.POS[node].x, mesh.POS[node].y});
    };
    drawing.paint_triangle(at(a), at(b), at(c), levels, no_fill_below, values[a], values[b],
                           values[c]);
  }
  show_boundary(grid, drawing);
}

void show_boundary(const PlotGrid& grid, Drawing& drawing) {
  const PlotMesh& mesh = *grid.pmesh;
  if (!mesh.sides_valid) return;
  const int v = grid.problem.controls.featureplot;
  int feature = 0;
  if (v == kNoFeaturePlot)
    feature = 0;
  else if (v >= 200)
    feature = v;
  else
    feature = v >= 90   ? Palette::gray90
              : v >= 75 ? Palette::gray75
              : v >= 60 ? Palette::gray60
                        : Palette::gray50;
  const LogFlags log = drawing.log_axes();
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (!mesh.cell_live(cell) || mesh.corners() != 3) continue;
    for (int k = 1; k <= 3; ++k) {
      const int side = mesh.SIDIX[cell][k];
      if (!side || mesh.SBDID[side] <= 0) continue;
      const bool is_feature = mesh.SIDEFLAGS[side] & SideFlag::plot_seam;
      if (is_feature && feature == 0) continue;
      drawing.pencolor(is_feature ? feature : Palette::black);
      const auto [a, b] = mesh.side_nodes2(cell, k);
      const DPoint pa{mesh.POS[a].x, mesh.POS[a].y}, pb{mesh.POS[b].x, mesh.POS[b].y};
      drawing.move(pa, log);
      if (mesh.SIDEFLAGS[side] & SideFlag::curved) {
        const DPoint3 mid = (mesh.POS[a] + mesh.POS[b]) / 2 + mesh.BULGE[side];
        drawing.draw({mid.x, mid.y}, log);
      }
      drawing.draw(pb, log);
    }
  }
}

}  // namespace quorvex
