// One plot request: its FIT records, grid, RANGE and pane, then the work of its kind.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "baselib/runtime/trace.h"
#include "engine/plot/plot_driver.h"
#include "engine/solve/fit_evaluation.h"

namespace quorvex {
namespace {

constexpr const char* kEmptyDomain = "EMPTY PLOT DOMAIN";
constexpr const char* kArithmeticError = "ARITHMETIC ERROR";

/// The pictures that a numbered drawing exports, in this order.
struct PictureExport {
  int gfx;
  PictureFormat format;
};
constexpr PictureExport kPictureExports[] = {{Gfx::eps, PictureFormat::eps},
                                             {Gfx::png, PictureFormat::png},
                                             {Gfx::jpeg, PictureFormat::jpeg},
                                             {Gfx::tiff, PictureFormat::tiff}};

const DVector& levels_of(const PlotWork& plot) {
  return plot.request.levels.empty() ? plot.worklevels : plot.request.levels;
}

/// The level count that a drawing asks for: none with explicit levels, which it then draws.
int level_count(const PlotWork& plot) {
  return plot.request.levels.empty() ? plot.request.ncontours : 0;
}

}  // namespace

void PlotDriver::error_picture(FDrawing& drawing, const char* text) {
  drawing.select_list(GridList);
  drawing.set_window({0, 0, 1, 1}, false);
  drawing.txcenter(0.5, 0.5);
  drawing.txfont(drawing.style.font_family, 20, drawing.style.font_style, 0);
  drawing.txcolor(Palette::red);
  drawing.text_xy(text, 0.5, 0.5);
  drawing.swap_redraw();
}

void PlotDriver::empty_domain(PlotWork& plot, bool drawn) {
  if (drawn) error_picture(plot.drawing, kEmptyDomain);
  Plot& request = plot.request.firstmode ? *plot.request.firstmode : plot.request;
  if (request.monitor || request.empty_reported) return;
  request.empty_reported = true;
  const std::string warning = format_text(
      "%s: the plot at line %d holds no part of the domain and is not drawn or exported",
      kEmptyDomain, request.plotloc.start_line);
  problem.warn(warning);
}

void PlotDriver::boundary_starts(PlotWork& plot, int loop, int count, Evaluator& evaluator) {
  TraceScope trace{"doplot::boundary_starts"};
  if (count <= 0) return;
  const CompMesh& mesh = problem.mesh;
  const quorvex::domain& shape = *mesh.domain;
  const Plot& request = plot.request;
  const bool by_flux = request.fluxspacing != 0 && !request.plottrees.empty();

  // The gradient of the first function in a cell, from its values at the cell's corners.
  const auto gradient = [&](int cell) {
    DPoint3 corner[3], centre{};
    for (int k = 0; k < 3; ++k) centre = centre + (corner[k] = mesh.POS[mesh.NODIX[cell][k + 1]]);
    centre = centre / 3;
    double value[3];
    for (int k = 0; k < 3; ++k) {
      const DPoint3 inside = corner[k] + (centre - corner[k]) * 1e-6;
      const int found = mesh.finder.find_cell(evaluator.element, inside, true, 0.01);
      const TreeVector& trees = request.plottrees[1];
      const int region = evaluator.element.region;
      value[k] = found != 0 && region >= 1 && region <= trees.size() && trees[region]
                     ? evaluator.eval_in_context(trees[region])
                     : 0;
    }
    const DPoint3 a = corner[1] - corner[0], b = corner[2] - corner[0];
    const double det = a.x * b.y - a.y * b.x;
    if (det == 0) return DPoint{0, 0};
    const double da = value[1] - value[0], db = value[2] - value[0];
    return DPoint{(da * b.y - db * a.y) / det, (db * a.x - da * b.x) / det};
  };

  struct Walk {
    int edge;
    DVector length, flux;  ///< cumulative, from the edge's start
  };
  std::vector<Walk> walks;
  double total_length = 0, total_flux = 0;
  mesh.finder.build_finder();
  for (int e = 1; e <= shape.edges.size(); ++e) {
    const edge& line = shape.edges[e];
    if (!line.live() || line.loops.find(loop) == 0) continue;
    const int from = line.joint1 <= mesh.joint_nodes.size() ? mesh.joint_nodes[line.joint1] : 0;
    const int to = line.joint2 <= mesh.joint_nodes.size() ? mesh.joint_nodes[line.joint2] : 0;
    if (from <= 0) continue;
    // The boundary sides of this edge, by their end nodes.
    std::multimap<int, int> sides_at;
    for (int side = 1; side <= mesh.sides(); ++side) {
      if (mesh.SBDID[side] != e || mesh.SIDEKIND[side] == 0) continue;
      const auto [a, b] = mesh.side_end_nodes(side);
      sides_at.emplace(a, side);
      sides_at.emplace(b, side);
    }
    Walk walk{e, DVector{0.0}, DVector{0.0}};
    std::set<int> used;
    const double close = 1e-4 * line.length;
    for (int node = from; node != to;) {
      int next_side = 0;
      for (auto [it, end] = sides_at.equal_range(node); it != end; ++it)
        if (!used.contains(it->second)) next_side = it->second;
      if (next_side == 0) break;
      used.insert(next_side);
      const auto [a, b] = mesh.side_end_nodes(next_side);
      const int next = a == node ? b : a;
      const DPoint3 step = mesh.POS[next] - mesh.POS[node];
      walk.length.push(walk.length.back() + std::hypot(step.x, step.y));
      double flux = 0;
      if (by_flux) {
        const DPoint f = gradient(mesh.SIDECELLS[next_side][1]);
        flux = std::abs(f.x * step.y - f.y * step.x);
      }
      walk.flux.push(walk.flux.back() + flux);
      node = next;
      if (to > 0) {
        const DPoint3 left = mesh.POS[to] - mesh.POS[node];
        if (std::hypot(left.x, left.y) < close) break;
      }
    }
    total_length += walk.length.back();
    total_flux += walk.flux.back();
    walks.push_back(std::move(walk));
  }

  const auto place = [&](const Walk& walk, double distance) {
    plot.fieldpoints.push(shape.edges[walk.edge].move_dist(distance));
  };
  if (by_flux && total_flux > 0) {
    const double spacing = total_flux / count;
    for (const Walk& walk : walks) {
      const double span = walk.flux.back();
      const int k = static_cast<int>(span / total_flux * count - 0.5);
      if (k < 0) continue;
      for (int j = 0; j <= k; ++j) {
        const double target = (span - k * spacing) / 2 + j * spacing;
        // The distance at which the cumulative flux reaches the target.
        double distance = walk.length.back();
        for (int i = 2; i <= walk.flux.size(); ++i) {
          if (walk.flux[i] < target) continue;
          const double rise = walk.flux[i] - walk.flux[i - 1];
          const double t = rise > 0 ? (target - walk.flux[i - 1]) / rise : 0;
          distance = walk.length[i - 1] + t * (walk.length[i] - walk.length[i - 1]);
          break;
        }
        place(walk, std::clamp(distance, 0.0, walk.length.back()));
      }
    }
    return;
  }
  if (total_length <= 0) return;
  const double d = total_length / count;
  for (const Walk& walk : walks) {
    const double l = walk.length.back();
    if (l < d) {
      place(walk, l / 2);
      continue;
    }
    place(walk, 0.1 * d);
    const int m = static_cast<int>((l - 0.2 * d) / d);
    if (m > 1)
      for (int j = 1; j <= m; ++j) place(walk, 0.1 * d + j * (l - 0.2 * d) / (m + 1));
    place(walk, l - 0.1 * d);
  }
}

void PlotDriver::view_legend(PlotWork& plot, const Viewpoint& view) {
  // The view goes below the captions as a line of its own; a mesh has no values to bound.
  std::string caption;
  kinds_->viewpoint_caption(plot, caption, view);
  plot.drawing.select_list(LabelList);
  Legend legend;
  legend.show_extremes = false;
  for (const BString& line : plot.request.captions) legend.captions.push_back(line.str());
  legend.captions.push_back(caption);
  plot.drawing.contour_legend(DVector{}, legend);
}

void PlotDriver::export_pictures(PlotWork& plot) {
  Plot& request = plot.request;
  bool any = false;
  for (const PictureExport& picture : kPictureExports) any |= request.gfxsize[picture.gfx] > 0;
  if (!any) return;
  exports.print_file_name(problem, request, "", false, NumberPlace::name, request.framecount);
  for (const PictureExport& picture : kPictureExports) {
    const int width = request.gfxsize[picture.gfx];
    if (width <= 0) continue;
    try {
      plot.drawing.exportplot(request.exportname, picture.format, width,
                              request.gfxpen[picture.gfx]);
    } catch (const RTException& failure) {
      // A picture that cannot be written does not stop the run, but the run is not good.
      problem.job.report_unwritten(failure.what());
    }
  }
}

void PlotDriver::finish_picture(PlotWork& plot, bool numbered, bool reports, Evaluator& evaluator) {
  plot_labels(plot, reports, evaluator);
  plot.drawing.swap_redraw();
  if (numbered) export_pictures(plot);
}

void PlotDriver::do_plot(PlotWork& plot, bool numbered, Evaluator& evaluator, Evaluator& second) {
  TraceScope trace{"doplot::do_plot"};
  Plot& request = plot.request;
  JobView& view = problem.job.view;

  problem.current_mode = request.modenum;
  if (request.modenum != 0) point_at_mode(request.modenum, evaluator, second);
  if (numbered) {
    ++request.framecount;
    if (request.panenum > 0) view.set_export_sequence(request.panenum, request.framecount);
  }
  if (request.kind != PlotKind::historyplot)
    fit::validate_fits(problem, request.fitlist, evaluator);
  if (request.meshnum != 0) {
    if (request.meshnum > problem.plot_grids.size()) Exec_Error("BAD MESH NUMBER");
    PlotBase& record = problem.plot_grids[request.meshnum];
    // A window over the whole domain follows a moving mesh. A frame, a region, a cut plane or a
    // deformed grid keeps the window that it sets itself.
    const bool whole = record.fullgrid && !record.framed && record.OnRegion.empty() &&
                       !record.gonxtree && !record.matrixgrid;
    if (record.zoombox.xmax - record.zoombox.xmin == 0 || (whole && problem.controls.moving))
      record.zoombox = plot::domain_extent(problem);
  }

  plot.workrange = {};
  if (request.rangemin) plot.workrange.lower = evaluator.eval_in_context(request.rangemin.get());
  if (request.rangemax) plot.workrange.upper = evaluator.eval_in_context(request.rangemax.get());
  if (plot.workrange.lower == plot.workrange.upper)
    Parse_Error_node(request.rangemax.get(), "Zero Range Specified!");
  plot.range = plot.workrange;

  if (request.panenum > 0) {
    plot.drawing.connect(view.pane(request.panenum));
    view.set_pen_width(request.panenum, request.penwidth);
  }

  switch (request.kind) {
    case PlotKind::lineout:
      if (request.arrayplot) {
        array_plot(plot, evaluator);
        finish_picture(plot, numbered, true, evaluator);
        break;
      }
      [[fallthrough]];
    case PlotKind::gridplot1:
    case PlotKind::gridplot:
    case PlotKind::contourplot:
    case PlotKind::surfaceplot:
    case PlotKind::vectorplot: grid_kinds(plot, numbered, evaluator, second); break;
    case PlotKind::gridplot3: {
      if (!kinds_->grid3d_plot(plot, evaluator)) {
        empty_domain(plot, true);
        break;
      }
      plot_labels(plot, true, evaluator);
      view_legend(plot, request.view);
      if (request.panenum > 0) view.set_rotatable(request.panenum, true);
      plot.drawing.swap_redraw();
      if (numbered) export_pictures(plot);
      break;
    }
    case PlotKind::flowplot: {
      FDrawing& drawing = plot.drawing;
      drawing.set_window({0, 0, 1, 1}, false);
      drawing.txcenter(0.5, 0.5);
      drawing.txfont(drawing.style.font_family, 20, drawing.style.font_style, 0);
      drawing.txcolor(Palette::red);
      drawing.text_xy("UNIMPLEMENTED PLOT FORM", 0.5, 0.5);
      drawing.swap_redraw();
      break;
    }
    case PlotKind::historyplot:
      time_plot(plot, evaluator);
      finish_picture(plot, numbered, true, evaluator);
      break;
    case PlotKind::summaryplot:
    case PlotKind::modesummaryplot:
      summary_plot(plot, evaluator);
      finish_picture(plot, numbered, false, evaluator);
      break;
    case PlotKind::cdfexport:
    case PlotKind::tecpexport:
    case PlotKind::tblexport:
    case PlotKind::xferexport:
    case PlotKind::vtkexport:
    case PlotKind::vtklinexport:
    case PlotKind::restartexport: exports.export_plot(plot, *kinds_, evaluator); break;
    case PlotKind::noplot: break;
  }
  problem.test_interrupt();
}

void PlotDriver::grid_kinds(PlotWork& plot, bool numbered, Evaluator& evaluator,
                            Evaluator& second) {
  Plot& request = plot.request;
  PlotGrid& grid = kinds_->grid(request.meshnum);
  const PlotBase& record = grid.base;
  const int functions = request.plottrees.size();
  const bool drawn = !request.exportonly;

  if (request.kind == PlotKind::lineout || request.kind == PlotKind::gridplot1) {
    if (!kinds_->validate_1dplot_mesh(grid, evaluator)) {
      // A GRID of a rod draws nothing at all then, not even the words.
      empty_domain(plot, drawn && request.kind == PlotKind::lineout);
      return;
    }
    if (request.kind == PlotKind::gridplot1) {
      plot.linevalues.release();
      plot.linevalues.push(DVector{});
      if (!kinds_->build_meshplot1(grid, plot.linevalues[1], plot.range, request.plottrees[1],
                                   evaluator)) {
        error_picture(plot.drawing, kArithmeticError);
        return;
      }
      kinds_->elevation(plot, grid, plot.range, plot.linevalues);
      finish_picture(plot, numbered, true, evaluator);
      return;
    }
    plot.linevalues.release();
    for (int i = 1; i <= functions; ++i) plot.linevalues.push(DVector{});
    plot.integrals.create(functions);
    if (!kinds_->build_line_data(grid, plot.linevalues, plot.range, request.plottrees, second)) {
      error_picture(plot.drawing, kArithmeticError);
      return;
    }
    if (request.integrate) kinds_->integrate_1dplot(plot, grid, plot.integrals, plot.linevalues);
    if (drawn) {
      kinds_->elevation(plot, grid, plot.range, plot.linevalues);
      finish_picture(plot, numbered, true, evaluator);
    }
    if (request.exported) exports.print_lineout(plot, grid, plot.linevalues, plot.integrals);
    return;
  }

  if (!kinds_->validate_plot_mesh(grid, evaluator, &request)) {
    empty_domain(plot, drawn);
    return;
  }
  const DRect zoom = record.zoombox.xy();
  const bool fitted =
      record.zoomfit || !record.OnRegion.empty() || (problem.controls.moving && !record.framed);
  plot.plotbox = fitted ? grid.fitbox : zoom;

  switch (request.kind) {
    case PlotKind::gridplot: {
      plot.plotbox = zoom;
      plot.gridvalues.release();
      plot.gridvalues.push(DVector{});
      plot.gridvalues.push(DVector{});
      const bool built = functions >= 2 &&
                         kinds_->build_contour_data(grid, plot.gridvalues[1], plot.range,
                                                    request.plottrees[1], evaluator) &&
                         kinds_->build_contour_data(grid, plot.gridvalues[2], plot.range2,
                                                    request.plottrees[2], evaluator);
      if (!built) {
        error_picture(plot.drawing, kArithmeticError);
        return;
      }
      if (!drawn) return;
      kinds_->grid_plot(plot, grid, plot.plotbox, plot.gridvalues[1], plot.gridvalues[2],
                        plot.range, plot.range2);
      finish_picture(plot, numbered, true, evaluator);
      return;
    }
    case PlotKind::contourplot:
    case PlotKind::surfaceplot: {
      const bool contour = request.kind == PlotKind::contourplot;
      const int used = contour ? std::min(functions, 2) : std::min(functions, 1);
      plot.values.release();
      for (int i = 1; i <= functions; ++i) plot.values.push(DVector{});
      plot.integrals.create(functions);
      bool built = used >= 1 && kinds_->build_contour_data(grid, plot.values[1], plot.workrange,
                                                           request.plottrees[1], evaluator);
      if (built && used == 2)
        built = kinds_->build_contour_data(grid, plot.values[2], plot.range, request.plottrees[2],
                                           evaluator);
      if (!built) {
        error_picture(plot.drawing, kArithmeticError);
        return;
      }
      if (contour && (request.fieldmap || request.withfieldlines)) {
        plot.fieldpoints.clear();
        at_points(plot, evaluator);
        if (request.fieldlines == 0) request.fieldlines = request.ncontours;
        if (record.onloop > 0) boundary_starts(plot, record.onloop, request.fieldlines, evaluator);
      }
      if (request.integrate)
        for (int i = 1; i <= used; ++i)
          plot.integrals[i] = kinds_->integrate_2dplot(plot, grid, plot.values[i]);
      if (drawn) {
        if (contour) {
          kinds_->contour_plot(plot, grid, plot.plotbox, plot.workrange, plot.values[1],
                               levels_of(plot), level_count(plot), used == 2, evaluator);
          if (used == 2)
            kinds_->add_contour_plot(plot, grid, plot.plotbox, plot.range, plot.values[2],
                                     levels_of(plot), level_count(plot));
        } else {
          kinds_->surface_plot(plot, grid, levels_of(plot), level_count(plot));
          if (request.panenum > 0) problem.job.view.set_rotatable(request.panenum, true);
        }
        finish_picture(plot, numbered, true, evaluator);
      }
      if (request.exported && !(contour && request.trace)) {
        DVector2 printed;
        for (int i = 1; i <= used; ++i) printed.push(plot.values[i]);
        exports.print_2dplot(plot, grid, NumberPlace::extension, plot.plotbox, printed, evaluator);
      }
      return;
    }
    case PlotKind::vectorplot: {
      plot.vectors.clear();
      if (functions < 1 || !kinds_->build_vector_data(grid, plot.vectors, plot.range,
                                                      request.plottrees[1], evaluator)) {
        error_picture(plot.drawing, kArithmeticError);
        return;
      }
      if (drawn) {
        kinds_->vector_plot(plot, grid, plot.plotbox, plot.range, plot.vectors, plot.worklevels,
                            request.ncontours);
        finish_picture(plot, numbered, true, evaluator);
      }
      if (request.exported) {
        DVector2 components;
        components.push(DVector{});
        components.push(DVector{});
        for (const DPoint& v : plot.vectors) {
          components[1].push(v.x);
          components[2].push(v.y);
        }
        exports.print_2dplot(plot, grid, NumberPlace::extension, plot.plotbox, components,
                             evaluator);
      }
      return;
    }
    default: return;
  }
}

}  // namespace quorvex
