// CONTOUR, FIELDMAP and SURFACE pictures, and the rules that every value plot shares.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "baselib/runtime/date_time.h"
#include "baselib/runtime/text_ref.h"
#include "baselib/runtime/thread_context.h"
#include "baselib/runtime/trace.h"
#include "engine/host/launch_options.h"
#include "engine/plot/grid/grid_drawing.h"
#include "engine/plot/plot_kinds_common.h"

namespace quorvex::plot {
namespace {

/// Chooses the levels of a drawing into `chosen`; returns whether there are any.
bool choose_levels(PlotWork& plot, ValueRange& range, const DVector& levels, int nlevels,
                   bool painted, DVector& chosen) {
  Plot& request = plot.request;
  if (nlevels < 1) {
    // Explicit levels; without them (CONTOURS=0) the picture has none.
    chosen = levels;
    if (chosen.empty()) return false;
    range.lower = chosen[1];
    range.upper = chosen[chosen.size()];
    request.fixedrange = true;
    return true;
  }
  chosen.clear();
  int n = nlevels;
  if (!request.fixedrange) n = set_range(plot, range, n);
  check_logs(plot, 3, plot.plotbox.xmin, plot.plotbox.ymin, range.lower);
  if (value_log(request))
    log_levels(n, chosen, painted, range.lower, range.upper);
  else
    nice_levels(n, chosen, painted, request.fixedrange, range.lower, range.upper);
  return !chosen.empty();
}

int contour_tag(const Plot& request, bool second) { return request.notags ? -1 : second ? 1 : 0; }

}  // namespace

int value_log_bit(const Plot& plot) {
  return plot.kind == PlotKind::lineout || plot.kind == PlotKind::historyplot ? LogAxis::second
                                                                              : LogAxis::third;
}

bool value_log(const Plot& plot) { return plot.logflags & value_log_bit(plot); }

int set_range(PlotWork& plot, ValueRange& range, int n) {
  double lower = std::min(range.lower, range.data_min);
  double upper = std::max(range.upper, range.data_max);
  const double big = std::max(std::abs(lower), std::abs(upper));
  if (upper - lower < 1e-4 * big) {
    const double centre = (lower + upper) / 2, span = upper - lower;
    lower = centre - 5e-5 * big;
    upper = centre + 5e-5 * big;
    n = static_cast<int>(n * (span * 10000 / big)) + 2;
  } else if (big == 0) {
    // A field that is zero everywhere still needs a span to draw in.
    lower = -1, upper = 1, n = 2;
  }
  // Values that are nowhere positive have no log scale: the drawing falls back to a linear one
  // over their own range, which a bound taken from a negative maximum would turn inside out.
  if (value_log(plot.request) && upper > 0)
    lower = std::max(lower, upper / std::pow(10.0, plot.request.loglimit));
  range.lower = lower;
  range.upper = upper;
  return n;
}

void check_logs(PlotWork& plot, int t, double x, double y, double z) {
  TraceScope trace{"plot::check_logs"};
  static constexpr const char* kAxis[] = {"X", "Y", "Z"};
  const double lows[] = {x, y, z};
  const bool quiet = launch_options().no_dialogs || launch_options().silent;
  for (int axis = 0; axis < std::min(t, 3); ++axis) {
    const int bit = 1 << axis;
    if (!(plot.request.logflags & bit) || lows[axis] > 0) continue;
    plot.request.logflags &= ~bit;
    if (quiet) continue;
    plot.drawing.warning(format_text("Negative %s reverts to Linear scale", kAxis[axis]));
    plot.problem.log_report(
        format_text("Negative %s (%g) reverts to Linear scale\n", kAxis[axis], lows[axis]));
  }
}

DRect scale_box(const DRect& box, double factor) {
  const double cx = (box.xmin + box.xmax) / 2, cy = (box.ymin + box.ymax) / 2;
  const double hx = (box.xmax - box.xmin) / 2 * factor, hy = (box.ymax - box.ymin) / 2 * factor;
  return {cx - hx, cy - hy, cx + hx, cy + hy};
}

Legend legend_of(const PlotWork& plot, bool extremes, bool log, int column, double min,
                 double max) {
  Legend legend;
  legend.show_extremes = extremes;
  legend.scale_each = log;
  legend.number = column;
  legend.min = min;
  legend.max = max;
  for (const BString& line : plot.request.captions) legend.captions.push_back(line.str());
  return legend;
}

void viewpoint_caption(const PlotWork&, std::string& text, const Viewpoint& view) {
  const auto number = [](double x) {
    std::string s = format_text("%.4g", x);
    return s;
  };
  text += "viewpoint(" + number(view.eye.x) + "," + number(view.eye.y) + "," +
          number(90 - view.polar * 180 / std::numbers::pi) + ")";
}

void contour_plot(PlotWork& plot, PlotGrid& grid, const DRect& window, ValueRange& range,
                  const DVector& values, const DVector& levels, int nlevels, bool second,
                  Evaluator&) {
  contour_plot_traced(plot, grid, window, range, values, levels, nlevels, second, nullptr);
}

void contour_plot_traced(PlotWork& plot, PlotGrid& grid, const DRect& window, ValueRange& range,
                         const DVector& values, const DVector& levels, int nlevels, bool second,
                         std::FILE* trace) {
  TraceScope scope{"plot::contour_plot"};
  Plot& request = plot.request;
  FDrawing& drawing = plot.drawing;
  const int saved_logs = request.logflags;
  plot.labelspots.clear();
  // A matrix makes its grid, and its window, with its data.
  const DRect plotbox = grid.base.matrixgrid ? grid.base.zoombox.xy() : window;
  plot.plotbox = plotbox;

  DVector chosen;
  const bool any = choose_levels(plot, range, levels, nlevels, request.painted, chosen);
  plot.worklevels = chosen;

  drawing.select_list(LabelList);
  check_logs(plot, 3, plotbox.xmin, plotbox.ymin, range.lower);
  if (!request.fieldmap) {
    const Legend legend =
        legend_of(plot, request.minmax, value_log(request), request.painted ? 0 : (second ? 1 : 0),
                  range.data_min, range.data_max);
    if (request.painted)
      drawing.painted_legend(chosen, legend);
    else
      drawing.contour_legend(chosen, legend);
  }

  drawing.select_list(GridList);
  const bool equal = !grid.base.zoomed && !grid.base.matrixgrid;
  drawing.frame_axes(plotbox, log_flags(plot), equal, grid.base.axlabel, grid.base.aylabel);
  drawing.clipwin(scale_box(plotbox, 1.01), drawing.log_axes());
  if (!request.fieldmap) {
    if (request.painted)
      paint_contours(grid, drawing, values, chosen, request.fixedrange);
    else if (any)
      show_contours(grid, drawing, values, chosen, contour_tag(request, second), plot.labelspots,
                    trace);
    else
      show_boundary(grid, drawing);
    if (request.minmax && range.data_min <= range.data_max) {
      drawing.txcolor(drawing.style.colours.text, false);
      drawing.txcenter(0.5, 0.5);
      drawing.text(range.min_at, "o", drawing.log_axes());
      drawing.text(range.max_at, "x", drawing.log_axes());
    }
  }
  if (request.fieldmap || request.withfieldlines)
    show_field(grid, drawing, values, plot.fieldpoints, trace);
  drawing.unclip();
  request.logflags = saved_logs;
}

void add_contour_plot(PlotWork& plot, PlotGrid& grid, const DRect& plotbox, ValueRange& range,
                      const DVector& values, const DVector& levels, int nlevels) {
  TraceScope trace{"plot::add_contour_plot"};
  Plot& request = plot.request;
  FDrawing& drawing = plot.drawing;
  DVector chosen;
  const bool any = choose_levels(plot, range, levels, nlevels, false, chosen);
  drawing.select_list(LabelList);
  drawing.contour_legend(chosen, legend_of(plot, request.minmax, value_log(request), 2,
                                           range.data_min, range.data_max));
  drawing.select_list(GridList);
  drawing.set_frame_box(plotbox, log_flags(plot), true);
  drawing.clipwin(plotbox, drawing.log_axes());
  if (any) show_contours(grid, drawing, values, chosen, request.notags ? -1 : 1, plot.labelspots);
  drawing.unclip();
}

namespace {

void show_surface(PlotWork& plot, PlotGrid& grid, const DVector& values, const DVector& levels,
                  const ValueRange& range) {
  TraceScope trace{"plot::show_surface"};
  const std::uint32_t started = elapsed_ms(0);
  const PlotMesh& mesh = *grid.pmesh;
  FDrawing& drawing = plot.drawing;
  Plot& request = plot.request;
  drawing.set_window(drawing.frame_box(), true);
  drawing.set_view3d(request.view);
  const LogFlags log = drawing.log_axes3d();
  // The far sides of the box, behind the surface.
  drawing.pencolor(Palette::black);
  drawing.draw_box3d(
      drawing.box3d(), grid.base.axlabel, grid.base.aylabel,
      request.functionlabels.empty() ? std::string() : request.functionlabels[1].str());
  std::vector<DPoint> projected(mesh.nodes() + 1);
  std::vector<double> depth(mesh.nodes() + 1);
  const DPoint3 eye = request.view.eye;
  for (int node = 1; node <= mesh.nodes(); ++node) {
    DPoint3 p{mesh.POS[node].x, mesh.POS[node].y, values[node]};
    if (log.x) p.x = std::log(p.x);
    if (log.y) p.y = std::log(p.y);
    if (log.z) p.z = std::log(std::max(range.lower, p.z));
    projected[node] = drawing.project3(p);
    depth[node] = (p.x - eye.x) * (p.x - eye.x) + (p.y - eye.y) * (p.y - eye.y);
  }
  std::vector<int> order;
  std::vector<double> cell_depth(mesh.cells() + 1);
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (!mesh.cell_live(cell)) continue;
    const Row<4>& row = mesh.NODIX[cell];
    cell_depth[cell] = std::min({depth[row[1]], depth[row[2]], depth[row[3]]});
    order.push_back(cell);
  }
  // Farthest first, so that nearer cells cover them.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return cell_depth[a] > cell_depth[b]; });
  // A face is seen from the front when its picture turns as that of a face looking up does, seen
  // from above; whichever way the projection maps turning.
  const auto turning = [](const DPoint& a, const DPoint& b, const DPoint& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  };
  const Bounds& box = drawing.box3d();
  const DPoint3 centre = box.centre, step = box.extent * 0.1;
  const double upward =
      turning(drawing.project3(centre), drawing.project3(centre + DPoint3{step.x, 0, 0}),
              drawing.project3(centre + DPoint3{0, step.y, 0}));
  const bool from_above = request.view.polar < std::numbers::pi / 2;
  for (int cell : order) {
    const Row<4>& row = mesh.NODIX[cell];
    const DPoint &a = projected[row[1]], &b = projected[row[2]], &c = projected[row[3]];
    if (request.showmesh) {
      const bool front = (turning(a, b, c) * upward > 0) == from_above;
      drawing.fill_triangle(a, b, c, front ? Palette::white : Palette::gray90,
                            front ? Palette::black : Palette::gray60, kAllEdges);
    } else {
      drawing.paint_triangle(a, b, c, levels, request.fixedrange, values[row[1]], values[row[2]],
                             values[row[3]]);
    }
  }
  if (timing_flag)
    plot.problem.job.debug_print("Timing: SHOW_SURFACE = %d ms\n",
                                 static_cast<int>(elapsed_ms(started)));
}

}  // namespace

void surface_plot(PlotWork& plot, PlotGrid& grid, const DVector& levels, int nlevels) {
  TraceScope trace{"plot::surface_plot"};
  Plot& request = plot.request;
  FDrawing& drawing = plot.drawing;
  ValueRange& range = plot.workrange;
  if (grid.base.matrixgrid) plot.plotbox = grid.base.zoombox.xy();
  // The box holds the surface itself, so it takes the data's range also when levels are listed.
  int n = nlevels;
  if (!request.fixedrange) n = set_range(plot, range, n);

  Bounds box;
  check_bounds(box, DRect3{plot.plotbox.xmin, plot.plotbox.ymin, range.lower, plot.plotbox.xmax,
                           plot.plotbox.ymax, range.upper});
  adjust_bounds(box);
  drawing.select_list(GridList);
  request.view.resolve(box);
  request.view.place_eye(box, true);
  const bool equal = !grid.base.zoomed && !grid.base.matrixgrid;
  drawing.set_box3d(box, log_flags(plot), equal, false, 1.1);

  std::string caption;
  viewpoint_caption(plot, caption, request.view);

  drawing.select_list(LabelList);
  DVector& chosen = plot.worklevels;
  Legend legend = legend_of(plot, true, false, 0, range.data_min, range.data_max);
  legend.captions.push_back(caption);
  if (nlevels < 1 && !levels.empty()) {
    chosen = levels;
    range.lower = chosen[1];
    range.upper = chosen[chosen.size()];
    request.fixedrange = true;
    legend.scale_each = value_log(request);
    if (!request.showmesh) drawing.painted_legend(chosen, legend);
  } else if (request.showmesh) {
    chosen.clear();
    legend.scale_each = true;
    drawing.contour_legend(chosen, legend);
    nice_levels(2, chosen, true, request.fixedrange, range.lower, range.upper);
  } else if (value_log(request)) {
    log_levels(std::max(n, 1), chosen, true, range.lower, range.upper);
    legend.scale_each = true;
    drawing.painted_legend(chosen, legend);
  } else {
    nice_levels(std::max(n, 1), chosen, true, request.fixedrange, range.lower, range.upper);
    drawing.painted_legend(chosen, legend);
  }

  drawing.select_list(GridList);
  drawing.set_window(drawing.frame_box(), true);
  show_surface(plot, grid, plot.values[1], chosen, range);
}

}  // namespace quorvex::plot
