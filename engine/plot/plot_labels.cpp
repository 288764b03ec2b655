// The frame of text around every plot, SUMMARY pages and the list of eigenvalues.
#include <algorithm>
#include <cmath>

#include "baselib/runtime/identity.h"
#include "baselib/runtime/trace.h"
#include "engine/analysis/modifier.h"
#include "engine/analysis/problem_context.h"
#include "engine/plot/plot_driver.h"
#include "engine/problem/plot_file_header.h"
#include "engine/solve/fit_evaluation.h"
#include "graphics/levels.h"
#include "graphics/plot_file.h"

namespace quorvex {
namespace {

std::string real(int digits, bool trim, bool flag, double value) {
  return real_text(digits, trim, flag, value);
}

std::string version_text() { return std::string(product_name) + " " + version_number; }

bool is_text(const Tree& tree) { return tree && tree->valueclass == ValueClass::String; }

/// Whether a REPORT's values change from one eigenmode to the next.
bool mode_dependent(PDEData& problem, const TreeVector& values) {
  ProblemContext context{problem};
  for (const Tree& tree : values)
    if (Modifier::find_op(context, tree, Op::varble) ||
        Modifier::find_op(context, tree, Op::lambda) || Modifier::find_op(context, tree, Op::mode))
      return true;
  return false;
}

}  // namespace

std::string PlotDriver::status_string() const {
  std::string text = problem.job.files.name + ":  ";
  if (problem.time_dependent)
    text += format_text("Cycle=%d", problem.cycle) +
            "  Time=" + real(6, false, true, problem.current_time()) +
            "  dt=" + real(6, false, true, problem.dt);
  else
    text += format_text("Grid#%d", problem.grid_number);
  text += format_text("  P%d", problem.order_in_force);
  text += format_text("  Nodes=%d Cells=%d", problem.mesh.live_nodes(), problem.mesh.live_cells());
  text += " RMS Err=" + real(6, true, false, problem.rms_error);
  return text;
}

std::string PlotDriver::report_line(const Plot& plot, int report, Evaluator& evaluator, bool trim,
                                    const char* first, const char* further, bool texts_drop_label) {
  std::string line = plot.reportlabels[report].str();
  if (report > plot.analysed_reports.size()) return line;
  const TreeVector& values = plot.analysed_reports[report];
  if (texts_drop_label && std::any_of(values.begin(), values.end(), is_text)) line.clear();
  evaluator.element.cell = evaluator.element.region = 0;
  for (int k = 1; k <= values.size(); ++k) {
    if (is_text(values[k])) {
      line += evaluator.select_string(values[k]);
      continue;
    }
    line += k == 1 ? first : further;
    evaluator.flags = 0;
    line += real(8, trim, true, evaluator.eval_in_context(values[k]));
  }
  return line;
}

void PlotDriver::plot_labels(PlotWork& work, bool reports, Evaluator& evaluator) {
  TraceScope trace{"doplot::plot_labels"};
  Plot& plot = work.request;
  FDrawing& drawing = work.drawing;
  drawing.select_list(PlotList);
  drawing.set_window({0, 0, 1, 1}, false);
  const SRect grid = drawing.get_list_rect(GridList);
  const SRect labels = drawing.get_list_rect(LabelList);
  drawing.txcolor(drawing.style.colours.text);
  drawing.labelfont(0);
  drawing.txcenter(0, 0);
  drawing.text_xy(plot.title(), grid.xmin, grid.ymax);

  const double n = drawing.style.label_size;
  drawing.textfont(0);
  drawing.text_xy(status_string(), grid.xmin, 2 / n);

  std::string caption;
  if (plot.modenum != 0) {
    const double lambda =
        plot.modenum <= problem.eigenvalues.size() ? problem.eigenvalues[plot.modenum] : 0;
    caption += format_text("Mode %d  Lambda=", plot.modenum) + real(6, false, true, lambda) + "  ";
  }
  if (problem.controls.stages > 1) caption += format_text("Stage %d  ", problem.stage);
  if (reports)
    for (int r = 1; r <= plot.reportlabels.size(); ++r)
      caption += report_line(plot, r, evaluator, false, "= ", ", ") + "  ";
  if (plot.integrate) {
    std::string prefix;
    const CoordinateSystem system = problem.metrics.system;
    if (system == CoordinateSystem::xcylinder || system == CoordinateSystem::ycylinder) {
      if (plot.kind == PlotKind::lineout)
        prefix = plot.surfintegrate ? "Surf_" : "Line_";
      else if (plot.kind == PlotKind::contourplot || plot.kind == PlotKind::surfaceplot)
        prefix = plot.surfintegrate ? "Vol_" : "Area_";
    } else if (plot.meshnum > 0 && plot.meshnum <= problem.plot_grids.size() &&
               problem.plot_grids[plot.meshnum].onsurface > 0) {
      prefix = "Surf_";
    }
    const int count = work.integrals.size();
    for (int i = 1; i <= count; ++i) {
      caption += prefix;
      caption +=
          count == 1 ? std::string("Integral= ") : format_text("Integral(%c)= ", digit_letter(i));
      caption += real(8, false, true, work.integrals[i]) + " ";
    }
  }
  drawing.labelfont(0);
  drawing.text_xy(caption, grid.xmin, 1 / n);

  drawing.txcenter(1, 0);
  drawing.text_xy(problem.start_stamp, labels.xmax, grid.ymax);
  drawing.txcenter(1, 1);
  drawing.text_xy(version_text(), labels.xmax, grid.ymax);
  drawing.txcenter(0, 0);
}

void PlotDriver::summary_plot(PlotWork& work, Evaluator& evaluator) {
  TraceScope trace{"doplot::summary_plot"};
  Plot& plot = work.request;
  std::FILE* file = nullptr;
  if (plot.exported) {
    file = exports.get_print_file(problem, plot, NumberPlace::extension, plot.framecount);
    if (file)
      exports.print_header(problem, plot, file, 0, nullptr);
    else
      plot.exported = false;
  }
  FDrawing& drawing = work.drawing;
  drawing.select_list(GridList);
  drawing.unclip();
  drawing.pencolor(drawing.style.colours.text);
  drawing.txcolor(drawing.style.colours.text);

  int n = drawing.style.label_size;
  const int reports = plot.reportlabels.size();
  const SRect grid = drawing.get_list_rect(GridList);
  const double h = grid.ymax - grid.ymin;
  const bool titled = !plot.title().empty();
  const int head = titled ? 5 : 3;
  if (static_cast<int>(n * h - head) < reports) {
    int longest = 0;
    for (const BString& label : plot.reportlabels) longest = std::max(longest, label.size());
    const int width = 3 * longest;
    const int rows = 4 * std::max(n, reports / 2) < width ? reports : reports / 2;
    n = std::max(n, static_cast<int>((rows + head) / h));
  }
  drawing.txfont(drawing.style.font_family, n, drawing.style.font_style, 0);
  drawing.txcenter(0, 0);
  drawing.set_window({0, 0, double(n), double(n)}, false);
  double y = n * grid.ymax - 2;
  if (titled) {
    drawing.text_xy(plot.title(), 1, y);
    if (file) std::fprintf(file, " %s\n", plot.title().c_str());
    y -= 2;
  }
  const double first_line = y;
  double x = 1;
  for (int r = 1; r <= reports; ++r) {
    const std::string line = report_line(plot, r, evaluator, false, "= ", ", ");
    drawing.text_xy(line, x, y);
    if (file) std::fprintf(file, " %s\n", line.c_str());
    y -= 1;
    if (y - 1 < n * grid.ymin) {
      y = first_line;
      x += n / 2.0;
    }
  }
  if (file) exports.close_print_file(problem, plot, file);
}

void PlotDriver::eig_list(bool dump) {
  TraceScope trace{"doplot::eig_list"};
  EvaluatorLease evaluator{source_of(problem), &problem.solution(), 0};
  problem.current_mode = 0;
  PlotWork* summary = summary_work_.get();
  std::FILE* file = nullptr;
  FDrawing* drawing;
  if (summary) {
    drawing = &summary->drawing;
    Plot& plot = summary->request;
    if (plot.exported) {
      ++plot.framecount;
      file = exports.get_print_file(problem, plot, NumberPlace::extension, plot.framecount);
      if (file)
        exports.print_header(problem, plot, file, 0, nullptr);
      else
        plot.exported = false;
    }
  } else {
    if (!eig_drawing_) {
      eig_drawing_ = std::make_unique<FDrawing>();
      eig_drawing_->style.init(ColourMode::spectrum, true, 0, 0);
    }
    drawing = eig_drawing_.get();
  }
  JobView& view = problem.job.view;
  drawing->connect(view.pane(1));
  view.set_caption(1, "Eigenvalues");

  drawing->select_list(GridList);
  const SRect grid = drawing->get_list_rect(GridList);
  const SRect labels = drawing->get_list_rect(LabelList);
  drawing->pencolor(drawing->style.colours.text);
  drawing->txcolor(drawing->style.colours.text);
  drawing->set_window({0, 0, 1, 1}, false);
  drawing->labelfont(0);
  drawing->txcenter(0, 0);
  drawing->text_xy(problem.title, grid.xmin, grid.ymax);
  drawing->txcenter(1, 0);
  drawing->text_xy(problem.start_stamp, labels.xmax, grid.ymax);
  drawing->txcenter(1, 1);
  drawing->text_xy(version_text(), labels.xmax, grid.ymax);
  drawing->txcenter(0, 0);
  drawing->text_xy(status_string(), grid.xmin, 2.0 / drawing->style.label_size);
  drawing->unclip();

  const auto put = [&](const std::string& line, double x, double y) {
    drawing->text_xy(line, x, y);
    if (file) std::fprintf(file, " %s\n", line.c_str());
  };
  double y = 0.784;
  bool prefixes = true;
  std::vector<int> per_mode;
  if (summary) {
    Plot& plot = summary->request;
    put(plot.title(), 0.05, 0.85);
    prefixes = false;
    bool any = false;
    for (int r = 1; r <= plot.reportlabels.size(); ++r) {
      const bool changes =
          r <= plot.analysed_reports.size() && mode_dependent(problem, plot.analysed_reports[r]);
      if (changes) {
        per_mode.push_back(r);
        prefixes = true;
        continue;
      }
      put(report_line(plot, r, *evaluator, true, "=", ",", true), 0.05, y);
      y -= 0.033;
      any = true;
    }
    if (any) y -= 0.033;
  } else {
    drawing->text_xy("Eigenvalues:", 0.05, 0.85);
  }
  const double first_line = y;
  double x = 0.05;
  const int modes = std::min(problem.controls.modes, problem.eigenvalues.size());
  for (int m = 1; m <= modes; ++m) {
    std::string line = prefixes ? format_text("Mode %3d: ", m) : std::string();
    if (summary) {
      Plot& plot = summary->request;
      problem.current_mode = m;
      if (m <= problem.eigen_sets.size()) evaluator->set_state(&problem.eigen_sets[m], 0);
      fit::invalidate_fits(problem.formulas.fits, RhsClass::Varex);
      fit::validate_fits(problem, plot.fitlist, *evaluator);
      for (int r : per_mode) line += report_line(plot, r, *evaluator, false, "=", ",", true) + "  ";
    } else {
      line += real(8, false, true, problem.eigenvalues[m]);
    }
    put(line, x, y);
    y -= 0.033;
    if (y < 0.1) {
      y = first_line;
      x += 0.5;
    }
  }
  drawing->swap_redraw();
  if (summary && file) exports.close_print_file(problem, summary->request, file);
  if (dump) write_eig_record(*drawing);
}

void PlotDriver::write_eig_record(FDrawing& drawing) {
  bfilio& stream = problem.job.plot_stream;
  if (!stream.is_open()) return;
  problem.job.debug_print("DUMP PLOT %d %s\n", 1, "Eigenvalues:");
  put_record(stream, {.pane = 1, .plot = 1, .sequence = 0, .frame = 1, .caption = "Eigenvalues:"});
  drawing.writeplot(stream, 1);
}

}  // namespace quorvex
