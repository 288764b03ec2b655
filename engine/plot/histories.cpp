// HISTORY samples and their curves, and ARRAY elevations.
#include <algorithm>
#include <cmath>

#include "baselib/runtime/trace.h"
#include "engine/analysis/problem_context.h"
#include "engine/plot/plot_driver.h"
#include "engine/solve/fit_evaluation.h"
#include "graphics/levels.h"

namespace quorvex {
namespace {

TreeRef first_tree(const TreeVector& trees) {
  for (const Tree& tree : trees)
    if (tree) return tree;
  return nullptr;
}

/// Rows and columns of a HISTORY's series: functions by points, with the modes in one of them.
struct SeriesShape {
  int rows = 1, columns = 1;
};

SeriesShape shape_of(const PDEData& problem, const Plot& plot) {
  const int modes = problem.controls.modes;
  SeriesShape shape{plot.plottrees.size(), std::max(plot.attrees.size(), 1)};
  if (plot.modehistory == ModeHistory::functions) shape.rows = modes;
  if (plot.modehistory == ModeHistory::points) shape.columns = modes;
  return shape;
}

/// Sizes the series when the parser did not, keeping what they hold.
void ensure_series(Plot& plot, const SeriesShape& shape) {
  while (plot.histvalues.size() < shape.rows) plot.histvalues.push(DVector2{});
  for (int i = 1; i <= shape.rows; ++i)
    while (plot.histvalues[i].size() < shape.columns) plot.histvalues[i].push(DVector{});
  while (plot.histintegrals.size() < shape.rows) plot.histintegrals.push(DVector{});
  for (int i = 1; i <= shape.rows; ++i)
    while (plot.histintegrals[i].size() < shape.columns) plot.histintegrals[i].push(0);
}

/// The kept run of samples: indices first..last of the history times, and the x range.
struct Selection {
  int first = 1, last = 0;
  double x0 = 0, x1 = 0;
  int count() const { return last - first + 1; }
};

void extent(const DVector& x, Selection& kept) {
  kept.x0 = 1e300;
  kept.x1 = -1e300;
  for (int i = kept.first; i <= kept.last; ++i) {
    kept.x0 = std::min(kept.x0, x[i]);
    kept.x1 = std::max(kept.x1, x[i]);
  }
}

Selection select_samples(const Plot& plot, const DVector& times) {
  Selection kept{1, times.size()};
  if (plot.historyvs) {
    kept.last = std::min(kept.last, plot.histvsvalues.size());
    extent(plot.histvsvalues, kept);
    return kept;
  }
  const auto keep_from = [&](auto&& keep) {
    int first = 0, last = -1;
    for (int i = 1; i <= times.size(); ++i) {
      if (!keep(times[i])) {
        if (first > 0) break;  // one contiguous run from the first kept sample
        continue;
      }
      if (first == 0) first = i;
      last = i;
    }
    kept.first = first > 0 ? first : 1;
    kept.last = first > 0 ? last : 0;
  };
  if (plot.histstart > -1e37) {
    keep_from([&](double t) { return t > plot.histstart; });
  } else if (plot.histwindow > 0) {
    const double now = times.empty() ? 0 : times.back();
    keep_from([&](double t) { return t >= now - plot.histwindow; });
  } else if (plot.histto > plot.histfrom) {
    keep_from([&](double t) { return plot.histfrom <= t && t <= plot.histto; });
    kept.x0 = plot.histfrom;
    kept.x1 = plot.histto;
    return kept;
  }
  extent(times, kept);
  return kept;
}

/// Whether a time is one of the ONLY times, within a small part of the time range.
bool only_time(const Plot& plot, double t, double tolerance) {
  for (double only : plot.onlytimes)
    if (std::abs(t - only) <= tolerance) return true;
  return false;
}

/// Values as text exports write them, five to a line; `keep` filters them.
template <class Keep>
void print_values(std::FILE* file, const DVector& values, int first, int last, Keep&& keep) {
  int written = 0;
  for (int i = first; i <= last; ++i) {
    if (!keep(i)) continue;
    print_real(file, 12, 15, values[i]);
    if (++written % 5 == 0) std::fputc('\n', file);
  }
  if (written % 5 != 0 || written == 0) std::fputc('\n', file);
}

DVector slice(const DVector& values, int first, int last) {
  DVector part;
  for (int i = first; i <= last && i <= values.size(); ++i) part.push(values[i]);
  while (part.size() < last - first + 1) part.push(0);
  return part;
}

}  // namespace

double integrate_samples(std::span<const double> x, std::span<const double> y) {
  const std::size_t n = std::min(x.size(), y.size());
  if (n < 2) return 0;
  const auto trapezoid = [&](std::size_t a, std::size_t b) {
    return (y[a] + y[b]) * (x[b] - x[a]) / 2;
  };
  double sum = 0;
  // Zero-based: the pair of intervals around i runs from i - 1 to i + 1.
  std::size_t i = 1;
  for (; i + 1 < n; i += 2) {
    const double h1 = x[i] - x[i - 1];
    const double h2 = x[i + 1] - x[i];
    const double H = x[i + 1] - x[i - 1];
    if (h1 == 0 || h2 == 0 || H == 0) {
      sum += trapezoid(i - 1, i) + trapezoid(i, i + 1);
      continue;
    }
    const double s = (y[i] - y[i - 1]) / h1;
    const double a = ((y[i + 1] - y[i - 1]) / H - s) / h2;
    sum += y[i - 1] * H + (s - a * h1) * H * H / 2 + a * H * H * H / 3;
  }
  if (i < n) sum += trapezoid(i - 1, i);
  return sum;
}

void PlotDriver::at_points(PlotWork& work, Evaluator& evaluator) {
  const Plot& plot = work.request;
  for (int k = 1; k <= plot.attrees.size(); ++k) {
    DPoint3 point{};
    const int joint = k <= plot.atjoints.size() ? plot.atjoints[k] : 0;
    if (joint > 0 && joint <= problem.mesh.joint_nodes.size() &&
        problem.mesh.joint_nodes[joint] > 0)
      point = problem.mesh.POS[problem.mesh.joint_nodes[joint]];
    else
      evaluator.eval_point(point, plot.attrees[k], 3);
    work.fieldpoints.push(point);
  }
}

void PlotDriver::report_outside(Plot& plot, int point, const DPoint3& at, double time_value) {
  if (std::exchange(plot.outside_reported, true)) return;
  std::string where = format_text("(%g", at.x);
  if (problem.dimension >= 2) where += format_text(", %g", at.y);
  if (problem.dimension >= 3) where += format_text(", %g", at.z);
  const std::string when = problem.time_dependent ? format_text(" at t = %g", time_value) : "";
  problem.warn(
      format_text("HISTORY POINT OUTSIDE DOMAIN: point %c %s) of the history at line %d "
                  "lies in no cell%s, and its value is recorded as 0 there",
                  level_letter(point), where.c_str(), plot.plotloc.start_line, when.c_str()));
}

void PlotDriver::history_point(Evaluator& evaluator, double time_value) {
  TraceScope trace{"doplot::history_point"};
  if (problem.history_list.empty()) return;
  Locker lock{problem.job.plot_lock, "history_point"};
  problem.history_times.push(time_value);
  const SolutionSet* own_set = evaluator.solution;
  const double own_time = evaluator.time;
  const auto at_mode = [&](int mode) {
    problem.current_mode = mode;
    if (mode < 1 || mode > problem.eigen_sets.size()) return;
    evaluator.set_state(&problem.eigen_sets[mode], own_time);
    fit::invalidate_fits(problem.formulas.fits, RhsClass::Varex);
  };
  const auto value_of = [&](TreeRef tree) {
    evaluator.flags = 0;
    const double value = tree ? evaluator.eval_in_context(tree) : 0;
    return evaluator.flags == 0 && std::isfinite(value) ? value : 0.0;
  };

  for (int n : problem.history_list) {
    Plot& plot = problem.plots[n];
    const SeriesShape shape = shape_of(problem, plot);
    ensure_series(plot, shape);
    fit::validate_fits(problem, plot.fitlist, evaluator);
    if (!plot.attrees.empty()) {
      problem.mesh.finder.build_finder();
      PlotWork& work = this->work(n);
      work.fieldpoints.clear();
      at_points(work, evaluator);
      for (int k = 1; k <= plot.attrees.size(); ++k) {
        for (int i = 1; i <= shape.rows; ++i) {
          const int function = plot.modehistory == ModeHistory::functions ? 1 : i;
          if (plot.modehistory == ModeHistory::functions) {
            at_mode(i);
            fit::validate_fits(problem, plot.fitlist, evaluator);
          }
          const int cell =
              problem.mesh.finder.find_cell(evaluator.element, work.fieldpoints[k], false, 0.01);
          if (cell <= 0) report_outside(plot, k, work.fieldpoints[k], time_value);
          double value = 0;
          if (cell > 0 && function <= plot.plottrees.size()) {
            const TreeVector& trees = plot.plottrees[function];
            const int region = evaluator.element.region;
            value = value_of(region >= 1 && region <= trees.size() ? TreeRef(trees[region])
                                                                   : first_tree(trees));
          }
          plot.histvalues[i][k].push(value);
        }
      }
    } else {
      for (int i = 1; i <= shape.rows; ++i) {
        for (int j = 1; j <= shape.columns; ++j) {
          if (plot.modehistory == ModeHistory::points) {
            at_mode(j);
            fit::validate_fits(problem, plot.fitlist, evaluator);
          }
          evaluator.element.cell = evaluator.element.region = 0;
          const TreeRef tree = i <= plot.plottrees.size() ? first_tree(plot.plottrees[i]) : nullptr;
          plot.histvalues[i][j].push(value_of(tree));
        }
      }
    }
    if (plot.modehistory != ModeHistory::none) {
      evaluator.set_state(own_set, own_time);
      fit::invalidate_fits(problem.formulas.fits, RhsClass::Varex);
    }
    if (plot.historyvs) {
      evaluator.element.cell = evaluator.element.region = 0;
      plot.histvsvalues.push(value_of(first_tree(plot.analysed_vs)));
    }
  }
}

void PlotDriver::time_plot(PlotWork& work, Evaluator& evaluator) {
  TraceScope trace{"doplot::time_plot"};
  Plot& plot = work.request;
  const DVector& times = problem.history_times;
  const SeriesShape shape = shape_of(problem, plot);
  ensure_series(plot, shape);
  const Selection kept = select_samples(plot, times);
  const DVector& abscissa = plot.historyvs ? plot.histvsvalues : times;
  const std::string x_name = plot.historyvs ? plot.vsname
                             : problem.controls.stages > 1 && !problem.time_dependent
                                 ? std::string("STAGE")
                                 : problem.metrics.names[4];
  const int curves = shape.rows * shape.columns;
  FDrawing& drawing = work.drawing;

  work.fieldpoints.clear();
  at_points(work, evaluator);
  if (kept.count() < 2) return;

  if (!plot.exportonly) {
    drawing.select_list(LabelList);
    // The key map's box carries the axes' display names, which SELECT ALIAS may give.
    const auto& aliases = problem.controls.axis_aliases;
    plot::AxisNames names{aliases[1], aliases[2], aliases[3]};
    kinds_->draw_outline(problem.mesh, drawing, plot::domain_extent(problem),
                         problem.status_viewpoint, names);
    drawing.txcenter(0.5, 0.5);
    for (int k = 1; k <= work.fieldpoints.size(); ++k) {
      drawing.txcolor(drawing.style.level_colour(k, curves));
      const std::string letter(1, level_letter(k));
      const DPoint3& p = work.fieldpoints[k];
      if (problem.dimension == 3)
        drawing.text3(p, letter);
      else
        drawing.text({p.x, p.y}, letter);
    }
  }

  // ONLY times match within a small part of the time range.
  const double span = times.empty() ? 0 : std::abs(times.back() - times[1]);
  const double tolerance = 1e-9 * std::max(span, 1.0);
  const bool only = !plot.onlytimes.empty() && !plot.historyvs;
  const auto keep = [&](int i) { return !only || only_time(plot, times[i], tolerance); };
  int written = 0;
  for (int i = kept.first; i <= kept.last; ++i) written += keep(i);

  std::FILE* file = nullptr;
  if (plot.exported) {
    file = exports.get_print_file(problem, plot, NumberPlace::extension, plot.framecount);
    if (file) exports.print_header(problem, plot, file, 0, &work.fieldpoints);
  }
  if (file && !plot.formatted) {
    std::fprintf(file, "\n %s  %d\n", x_name.c_str(), written);
    print_values(file, abscissa, kept.first, kept.last, keep);
  }

  const DVector x = slice(abscissa, kept.first, kept.last);
  double ymin = 1e300, ymax = -1e300;
  std::vector<DVector> series;  // in the order rows, then columns
  for (int k = 1; k <= shape.rows; ++k) {
    for (int g = 1; g <= shape.columns; ++g) {
      DVector curve = slice(plot.histvalues[k][g], kept.first, kept.last);
      for (double v : curve) {
        ymin = std::min(ymin, v);
        ymax = std::max(ymax, v);
      }
      const double integral = plot.integrate
                                  ? integrate_samples(std::span(x.begin(), x.size()),
                                                      std::span(curve.begin(), curve.size()))
                                  : 0;
      if (plot.integrate) {
        const int row = plot.modehistory == ModeHistory::functions ? 1 : k;
        const int column = plot.modehistory == ModeHistory::points ? 1 : g;
        if (row <= plot.histintegrals.size() && column <= plot.histintegrals[row].size())
          plot.histintegrals[row][column] = integral;
      }
      if (file && !plot.formatted) {
        const int function = plot.modehistory == ModeHistory::functions ? 1 : k;
        const std::string text =
            function <= plot.functionlabels.size() ? plot.functionlabels[function].str() : "";
        if (!plot.attrees.empty() && g <= work.fieldpoints.size()) {
          const DPoint3& p = work.fieldpoints[g];
          std::fprintf(file, "\n DATA { %s : %s AT (%g", plot.title().c_str(), text.c_str(), p.x);
          if (problem.dimension >= 2) std::fprintf(file, ",%g", p.y);
          if (problem.dimension >= 3) std::fprintf(file, ",%g", p.z);
          std::fputs(") }\n", file);
        } else {
          std::fprintf(file, "\n DATA { %s : %s }\n", plot.title().c_str(), text.c_str());
        }
        if (plot.integrate) std::fprintf(file, "{ Integral=%14.10e }\n", integral);
        print_values(file, curve, 1, curve.size(), [&](int i) { return keep(kept.first + i - 1); });
      }
      series.push_back(std::move(curve));
    }
  }
  if (file && plot.formatted) {
    DVector values(curves);
    for (int i = kept.first; i <= kept.last; ++i) {
      if (!keep(i)) continue;
      for (int c = 0; c < curves; ++c) values[c + 1] = series[c][i - kept.first + 1];
      exports.print_point(problem, plot, file, {abscissa[i], 0}, {abscissa[i], 0, 0}, values, 0,
                          abscissa[i], false);
    }
  }

  if (!plot.exportonly) {
    const double rows = drawing.style.label_size;
    drawing.select_list(LabelList);
    drawing.set_window({0, 0, 20, rows}, false);
    drawing.txcenter(0, 0);
    drawing.labelfont(0);
    drawing.txcolor(drawing.style.colours.text);
    drawing.text_xy("HISTORY", 1, rows - 2);
    const int functions = plot.functionlabels.size();
    for (int i = 1; i <= functions; ++i) {
      drawing.txcolor(drawing.style.level_colour(i, functions));
      const std::string text = plot.functionlabels[i].str();
      drawing.text_xy(functions == 1 ? text : format_text("%c: %s", digit_letter(i), text.c_str()),
                      1, rows - 3 - i);
    }
    const int modes = problem.controls.modes;
    if (problem.eigen_mode() && modes > 1 && plot.modehistory != ModeHistory::none) {
      drawing.txcolor(drawing.style.colours.text);
      drawing.text_xy(plot.modehistory == ModeHistory::functions
                          ? format_text("Modes 1-%d", modes)
                          : format_text("Modes a-%c", level_letter(modes)),
                      1, rows - 4 - functions);
    }

    const ValueRange& range = work.range;
    DRect box{kept.x0, std::min(range.lower, ymin), kept.x1, std::max(range.upper, ymax)};
    if (plot.fixedrange) box = {kept.x0, range.lower, kept.x1, range.upper};
    drawing.select_list(GridList);
    const bool several_rows = shape.rows > 1;
    const int digit_position = curves > 1 && several_rows ? 1 : 0;
    const int letter_position = curves > 1 && shape.columns > 1 ? (several_rows ? 2 : 1) : 0;
    for (int k = 1; k <= shape.rows; ++k) {
      plot::CurveSet set;
      for (int g = 1; g <= shape.columns; ++g)
        set.push_back(&series[(k - 1) * shape.columns + g - 1]);
      if (k == 1)
        kinds_->line_plot(work, box, x, set, x_name, digit_position, letter_position, curves);
      else
        kinds_->add_line_plot(work, x, set, digit_letter(k), digit_position, letter_position,
                              shape.columns * (k - 1), curves);
    }
    drawing.unclip();
  }
  if (file) exports.close_print_file(problem, plot, file);
}

void PlotDriver::array_plot(PlotWork& work, Evaluator& evaluator) {
  TraceScope trace{"doplot::array_plot"};
  Plot& plot = work.request;
  DVector base;
  bool has_base = false;
  std::string base_name = "index";
  if (plot.meshnum > 0 && plot.meshnum <= problem.plot_grids.size()) {
    const PlotBase& record = problem.plot_grids[plot.meshnum];
    if (!record.axlabel.empty()) base_name = record.axlabel;
    if (record.xtree) {
      if (evaluator.eval_array(base, record.xtree.get()) != ValueClass::Array)
        Parse_Error_node(record.xtree.get(), "Illegal Plot Base.");
      has_base = true;
    }
  }
  FDrawing& drawing = work.drawing;
  drawing.select_list(LabelList);
  std::FILE* file = nullptr;
  if (plot.exported) {
    file = exports.get_print_file(problem, plot, NumberPlace::extension, plot.framecount);
    if (file) exports.print_header(problem, plot, file, 0, nullptr);
  }
  if (file && has_base && !plot.formatted) {
    std::fprintf(file, "\n %s  %d\n", base_name.c_str(), base.size());
    print_values(file, base, 1, base.size(), [](int) { return true; });
  }
  const int functions = plot.plottrees.size();
  work.values.release();
  work.integrals.create(functions);
  double ymin = 1e300, ymax = -1e300;
  for (int i = 1; i <= functions; ++i) {
    work.values.push(DVector{});
    const TreeRef tree = first_tree(plot.plottrees[i]);
    if (!tree || evaluator.eval_array(work.values[i], tree) != ValueClass::Array)
      Parse_Error_node(tree, "Illegal Plot Data");
    const DVector& values = work.values[i];
    if (has_base && values.size() != base.size())
      Parse_Error(plot.plotloc,
                  format_text("ARRAYS are different length (%d : %d)", values.size(), base.size()));
    if (!has_base) {
      base.create(values.size());
      for (int k = 1; k <= base.size(); ++k) base[k] = k;
      has_base = true;
      if (file && !plot.formatted) {
        std::fprintf(file, "\n index  %d\n", base.size());
        print_values(file, base, 1, base.size(), [](int) { return true; });
      }
    }
    for (double v : values) {
      ymin = std::min(ymin, v);
      ymax = std::max(ymax, v);
    }
    if (plot.integrate)
      work.integrals[i] = integrate_samples(std::span(base.begin(), base.size()),
                                            std::span(values.begin(), values.size()));
    if (file && !plot.formatted) {
      const std::string text = i <= plot.functionlabels.size() ? plot.functionlabels[i].str() : "";
      std::fprintf(file, "\n DATA { %s : %s }\n", plot.title().c_str(), text.c_str());
      if (plot.integrate) std::fprintf(file, "{ Integral=%14.10e }\n", work.integrals[i]);
      print_values(file, values, 1, values.size(), [](int) { return true; });
    }
  }
  if (file && plot.formatted) {
    DVector row(functions);
    for (int k = 1; k <= base.size(); ++k) {
      for (int i = 1; i <= functions; ++i) row[i] = work.values[i][k];
      exports.print_point(problem, plot, file, {base[k], 0}, {base[k], 0, 0}, row, base[k],
                          problem.current_time(), false);
    }
  }
  if (!plot.exportonly) {
    const double rows = drawing.style.label_size;
    drawing.set_window({0, 0, 20, rows}, false);
    drawing.txcenter(0, 0);
    drawing.labelfont(0);
    drawing.txcolor(drawing.style.colours.text);
    drawing.text_xy("ARRAY", 1, rows - 2);
    for (int i = 1; i <= functions; ++i) {
      drawing.txcolor(drawing.style.level_colour(i, functions));
      const std::string text = i <= plot.functionlabels.size() ? plot.functionlabels[i].str() : "";
      drawing.text_xy(format_text("%c: %s", digit_letter(i), text.c_str()), 1, rows - 3 - i);
    }
    double xmin = 1e300, xmax = -1e300;
    for (double v : base) {
      xmin = std::min(xmin, v);
      xmax = std::max(xmax, v);
    }
    const ValueRange& range = work.range;
    DRect box{xmin, std::min(range.lower, ymin), xmax, std::max(range.upper, ymax)};
    if (plot.fixedrange) box = {xmin, range.lower, xmax, range.upper};
    drawing.select_list(GridList);
    plot::CurveSet set;
    for (int i = 1; i <= functions; ++i) set.push_back(&work.values[i]);
    kinds_->line_plot(work, box, base, set, base_name, 0, functions > 1 ? 1 : 0, functions);
    drawing.unclip();
  }
  if (file) exports.close_print_file(problem, plot, file);
}

}  // namespace quorvex
