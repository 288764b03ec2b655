// ELEVATION pictures with their key maps, the curves of line plots, and the integrals of plots.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "baselib/runtime/text_ref.h"
#include "baselib/runtime/trace.h"
#include "engine/plot/grid/grid_builders.h"
#include "engine/plot/plot_kinds_common.h"

namespace quorvex::plot {
namespace {

/// Multiplies nodal values by 2π times the radius, when a SURF_ or VOL_INTEGRATE of a cylindrical
/// system asks for it. The radius is that of the reference position, which ON GRID does not move.
DVector ring_weighted(const PlotWork& plot, const PlotMesh& mesh, const DVector& values) {
  DVector weighted = values;
  const int axis = radius_axis(plot.problem.metrics.system);
  if (!plot.request.surfintegrate || axis == 0) return weighted;
  for (int node = 1; node <= mesh.nodes(); ++node)
    weighted[node] *= 2 * std::numbers::pi * mesh.REFPOS[node][axis];
  return weighted;
}

std::string first_caption(const Plot& request) {
  return request.captions.empty() ? std::string() : request.captions[1].str();
}

/// The outline of the domain with the path drawn over it, and the captions above.
void lineout_labeling(PlotWork& plot, PlotGrid& grid) {
  TraceScope trace{"plot::lineout_labeling"};
  FDrawing& drawing = plot.drawing;
  PDEData& problem = plot.problem;
  const Plot& request = plot.request;
  drawing.select_list(LabelList);
  drawing.labelfont(0);
  const int h = drawing.style.label_size;
  const int functions = request.plottrees.size();
  const int caption_rows = request.captions.size() + functions + 2;

  // The key map takes the part of the column below the captions.
  DRect3 box = domain_extent(problem);
  if (problem.dimension < 3) {
    const double height = std::max(box.ymax - box.ymin, 1e-3 * (box.xmax - box.xmin));
    const double share = std::clamp(double(caption_rows + 2) / h, 0.2, 0.8);
    box.ymax += height * share / (1 - share);
  }
  AxisNames names{problem.metrics.names[1], problem.metrics.names[2], problem.metrics.names[3]};
  draw_outline(problem.mesh, drawing, box, plot.request.view, names);

  const PlotMesh& mesh = *grid.pmesh;
  const LVector& nodes = grid.pathnodes;
  if (mesh.nodes() > 0 && !nodes.empty()) {
    const Bounds& bounds = problem.mesh.bounds;
    const double diagonal = norm(bounds.max - bounds.min);
    grid.closed = norm(mesh.REFPOS[nodes[1]] - mesh.REFPOS[nodes[nodes.size()]]) < 1e-3 * diagonal;
    drawing.txcolor(Palette::red, false);
    drawing.txcenter(0.5, 0.5);
    drawing.pencolor(Palette::blue);
    for (int k = 1; k <= nodes.size(); ++k) {
      const DPoint3& p = mesh.REFPOS[nodes[k]];
      const bool last = k == nodes.size();
      const std::string mark(1, last && grid.closed ? '1' : hex_letter(k));
      if (problem.dimension == 3) {
        drawing.text3(p, mark);
        if (!last && grid.base.onloop <= 0) drawing.line3(p, mesh.REFPOS[nodes[k + 1]]);
      } else {
        drawing.text({p.x, p.y}, mark);
        if (!last && grid.base.onloop <= 0)
          drawing.line({p.x, p.y}, {mesh.REFPOS[nodes[k + 1]].x, mesh.REFPOS[nodes[k + 1]].y});
      }
    }
  }

  drawing.set_window({0, 0, 20, double(h)}, false);
  drawing.txcenter(0, 0);
  drawing.txcolor(drawing.style.colours.text, false);
  int j = 0;
  for (const BString& line : request.captions) drawing.text_xy(line.str(), 1, h - 1 - j++);
  ++j;
  for (int i = 1; i <= functions; ++i) {
    drawing.txcolor(drawing.style.level_colour(i, functions), false);
    const std::string label =
        i <= request.functionlabels.size() ? request.functionlabels[i].str() : std::string();
    drawing.text_xy(format_text("%c: %s", digit_letter(i), label.c_str()), 1, h - 1 - j++);
  }
}

void show_lineout(PlotWork& plot, PlotGrid& grid, const DVector2& values, double lower,
                  double bottom) {
  TraceScope trace{"plot::show_lineout"};
  FDrawing& drawing = plot.drawing;
  const Plot& request = plot.request;
  const PlotMesh& mesh = *grid.pmesh;
  DVector x(mesh.nodes());
  for (int node = 1; node <= mesh.nodes(); ++node) x[node] = grid.plot_spot(node);
  drawing.clipwin(drawing.frame_box());
  const int n = values.size();
  const bool log = value_log(request);
  for (int i = 1; i <= n; ++i) {
    const int colour = drawing.style.level_colour(i, n);
    drawing.pencolor(colour);
    drawing.txcolor(colour, true);
    const std::string label = request.notags ? std::string() : std::string(1, digit_letter(i));
    DVector y = values[i];
    if (log)
      for (double& v : y) v = std::max(v, lower);
    drawing.broken_curve(x, y, plot.labelspots, label, mesh.ENDMARK);
  }
  drawing.unclip();
  drawing.txcolor(Palette::gray75, false);
  drawing.txcenter(0.5, 0);
  const bool log_x = drawing.log_axes().x;
  for (int node : grid.pathstarts) {
    const double at = log_x ? std::log(x[node]) : x[node];
    drawing.text({at, bottom}, "^");
  }
}

}  // namespace

void elevation(PlotWork& plot, PlotGrid& grid, ValueRange& range, const DVector2& linevalues) {
  TraceScope trace{"plot::elevation"};
  FDrawing& drawing = plot.drawing;
  Plot& request = plot.request;
  lineout_labeling(plot, grid);
  if (!request.fixedrange) set_range(plot, range, 0);
  DRect box{grid.fitbox.xmin, range.lower, grid.fitbox.xmax, range.upper};
  if (!(box.xmax > box.xmin)) box.xmin -= 0.5, box.xmax += 0.5;
  drawing.select_list(GridList);
  const int saved_logs = request.logflags;
  check_logs(plot, 2, box.xmin, box.ymin, 0);
  const double bottom = drawing.set_frame_box(box, log_flags(plot), false);
  drawing.draw_axes(grid.base.axlabel, first_caption(request));
  plot.labelspots.clear();
  show_lineout(plot, grid, linevalues, range.lower, bottom);

  drawing.txcolor(Palette::red, false);
  drawing.txcenter(0.5, 0);
  const LVector& nodes = grid.pathnodes;
  const bool log_x = drawing.log_axes().x;
  for (int k = 1; k <= nodes.size(); ++k) {
    const double x = grid.plot_spot(nodes[k], log_x);
    const bool last = k == nodes.size();
    drawing.text({x, bottom}, std::string(1, last && grid.closed ? '1' : hex_letter(k)));
  }
  request.logflags = saved_logs;
}

void line_plot(PlotWork& plot, const DRect& databox, const DVector& abscissa,
               const CurveSet& curves, const std::string& x_name, int digit_position,
               int letter_position, int colours) {
  TraceScope trace{"plot::line_plot"};
  FDrawing& drawing = plot.drawing;
  const Plot& request = plot.request;
  const LogFlags log = log_flags(plot);
  const auto margins = [](double a, double b, bool logarithmic, bool plain) {
    if (logarithmic) return std::pair{a - 0.05 * a, b + 0.05 * b};
    const double m = plain ? 0.05 * (b - a) : std::max(1e-4 * std::abs(a + b) / 2, 0.05 * (b - a));
    return std::pair{a - m, b + m};
  };
  const auto [x0, x1] = margins(databox.xmin, databox.xmax, log.x, false);
  const auto [y0, y1] = margins(databox.ymin, databox.ymax, log.y, bool(request.rangemin));
  drawing.set_frame(log, false, {x0, y0, x1, y1});
  drawing.draw_axes(x_name, first_caption(request));
  drawing.clipwin(drawing.frame_box());
  plot.labelspots.clear();
  for (int i = 1; i <= static_cast<int>(curves.size()); ++i) {
    std::string label;
    if (!request.notags) {
      label.assign(std::max({digit_position, letter_position, 1}), ' ');
      if (letter_position > 0) label[letter_position - 1] = level_letter(i);
      if (digit_position > 0) label[digit_position - 1] = '1';
      if (letter_position == 0 && digit_position == 0) label = std::string(1, level_letter(i));
    }
    const int colour = drawing.style.level_colour(i, colours);
    drawing.pencolor(colour);
    drawing.txcolor(colour, true);
    drawing.curve(abscissa, *curves[i - 1], plot.labelspots, label);
  }
}

void add_line_plot(PlotWork& plot, const DVector& abscissa, const CurveSet& curves, char set_digit,
                   int digit_position, int letter_position, int colour_offset, int colours) {
  TraceScope trace{"plot::add_line_plot"};
  FDrawing& drawing = plot.drawing;
  for (int i = 1; i <= static_cast<int>(curves.size()); ++i) {
    std::string label;
    if (!plot.request.notags) {
      label.assign(std::max({digit_position, letter_position, 1}), ' ');
      if (letter_position > 0) label[letter_position - 1] = level_letter(i);
      if (digit_position > 0) label[digit_position - 1] = set_digit;
    }
    const int colour = drawing.style.level_colour(i + colour_offset + 1, colours);
    drawing.pencolor(colour);
    drawing.txcolor(colour, true);
    drawing.curve(abscissa, *curves[i - 1], plot.labelspots, label);
  }
}

void integrate_1dplot(PlotWork& plot, PlotGrid& grid, DVector& integrals,
                      const DVector2& linevalues) {
  TraceScope trace{"plot::integrate_1dplot"};
  const PlotMesh& mesh = *grid.pmesh;
  integrals.create(linevalues.size());
  for (int f = 1; f <= linevalues.size(); ++f) {
    integrals[f] = mesh.plot_integrate(ring_weighted(plot, mesh, linevalues[f]));
  }
}

double integrate_2dplot(PlotWork& plot, PlotGrid& grid, const DVector& values) {
  TraceScope trace{"plot::integrate_2dplot"};
  const PlotMesh& mesh = *grid.pmesh;
  // Surface areas are measured in the problem's space already, so no slope factor enters.
  return mesh.plot_integrate(ring_weighted(plot, mesh, values));
}

}  // namespace quorvex::plot
