#include "engine/plot/plot_driver.h"

#include <algorithm>

#include "baselib/runtime/date_time.h"
#include "baselib/runtime/debug_levels.h"
#include "baselib/runtime/identity.h"
#include "baselib/runtime/trace.h"
#include "engine/analysis/modifier.h"
#include "engine/analysis/problem_context.h"
#include "engine/host/front_end.h"
#include "engine/problem/plot_file_header.h"
#include "engine/solve/fit_evaluation.h"
#include "graphics/plot_file.h"

namespace quorvex {
namespace {

/// Holds the plot lock for a scope.
class PlotLock {
 public:
  PlotLock(PDEData& problem, const char* owner, int count) : mutex_(problem.job.plot_lock) {
    if (mutex_.trylock(owner)) return;
    problem.job.view.start_progress("Wait for Plot Action", count);
    mutex_.lock(owner);
  }
  ~PlotLock() { mutex_.unlock(); }
  PlotLock(const PlotLock&) = delete;
  PlotLock& operator=(const PlotLock&) = delete;

 private:
  Mutex& mutex_;
};

bool draws_grid(PlotKind kind) { return kind >= PlotKind::lineout && kind <= PlotKind::vectorplot; }

/// Whether building the grid draws the job's random numbers, through its placement or through
/// the functions of a plot that maps it. Grids built side by side would take the draws in the
/// order that their threads happen to run.
bool grid_draws_random(PDEData& problem, const PlotBase& grid, const Plot* only) {
  ProblemContext context{problem};
  const auto draws = [&](TreeRef tree) {
    return Modifier::find_op(context, tree, Op::randomf) != nullptr;
  };
  for (const Tree* tree : {&grid.fromtree, &grid.totree, &grid.cutplanetree, &grid.gonxtree,
                           &grid.gonytree, &grid.xtree, &grid.ytree, &grid.zxtree, &grid.zytree,
                           &grid.zztree, &grid.zdxtree, &grid.zdytree, &grid.zdztree})
    if (draws(*tree)) return true;
  for (const Tree& tree : grid.cutplanenormal)
    if (draws(tree)) return true;
  if (only && grid.gridmapped)
    for (const TreeVector& compartments : only->plottrees)
      for (const Tree& tree : compartments)
        if (draws(tree)) return true;
  return false;
}

}  // namespace

/// Two evaluators on the problem's mesh, current solution set and time.
struct PlotDriver::Evaluators {
  explicit Evaluators(PDEData& problem)
      : first(source_of(problem), &problem.solution(), problem.current_time()),
        second(source_of(problem), &problem.solution(), problem.current_time()) {}
  EvaluatorLease first, second;
};

PlotDriver::PlotDriver(PDEData& of, ExportWriters& writers, std::unique_ptr<PlotKinds> kinds)
    : problem(of), exports(writers), kinds_(std::move(kinds)) {
  kinds_->writers = &writers;
  problem.job.view.bind_status(status_content_);
}

PlotDriver::~PlotDriver() = default;

void PlotDriver::bind_plots() {
  works_.clear();
  for (int n = 1; n <= problem.plots.size(); ++n)
    works_.push_back(std::make_unique<PlotWork>(problem, problem.plots[n]));
  if (problem.eigen_summary)
    summary_work_ = std::make_unique<PlotWork>(problem, *problem.eigen_summary);
  JobView& view = problem.job.view;
  contents_.clear();
  for (auto& work : works_) {
    Plot& plot = work->request;
    if (plot.panenum <= 0) continue;
    work->drawing.connect(view.pane(plot.panenum));
    contents_.push_back(std::make_unique<Content>(*this, *work));
    view.bind_plot(plot.panenum, *contents_.back());
  }
}

PlotWork& PlotDriver::work(int plotnum) {
  if (plotnum == kEigenSummaryNumber && summary_work_) return *summary_work_;
  if (plotnum < 1 || plotnum > static_cast<int>(works_.size()))
    Exec_Error(format_text("Plot %d has no drawing", plotnum));
  return *works_[plotnum - 1];
}

void PlotDriver::write_plot_record(PlotWork& work) {
  bfilio& stream = problem.job.plot_stream;
  if (!stream.is_open()) return;
  const Plot& plot = work.request;
  std::string caption = plot.title();
  if (problem.eigen_mode()) caption += format_text(" #%d", plot.modenum);
  put_record(stream, {.pane = plot.fileslot,
                      .plot = plot.plotnum,
                      .sequence = plot.modenum,
                      .frame = plot.framecount,
                      .caption = caption});
  work.drawing.writeplot(stream, plot.fileslot);
}

void PlotDriver::show_list(const NVector& list, bool numbered, bool with_exports, int& drawn) {
  Evaluators evaluators{problem};
  for (int n : list) {
    PlotWork& plot = work(n);
    const PlotKind kind = plot.request.kind;
    if (kind < PlotKind::lineout || kind > PlotKind::restartexport)
      Exec_Error("Plot type not handled in Show_Plots!");
    if (is_export(kind) && !with_exports) continue;
    do_plot(plot, numbered, *evaluators.first, *evaluators.second);
    problem.job.view.increment_progress();
    ++drawn;
  }
}

void PlotDriver::show_plots(const NVector& list) {
  TraceScope trace{"doplot::show_plots"};
  if (problem.eigen_mode()) return show_eig_plots();
  if (list.empty()) return;
  const std::uint32_t start = elapsed_ms(0);
  PlotLock lock{problem, "show_plots", list.size()};
  JobView& view = problem.job.view;
  if (!plots_shown_) {
    if (problem.time_dependent) {
      view.show_all();
      monitors_shown_ = true;
    } else {
      view.show_group(problem.plot_panes);
      monitors_shown_ = false;
    }
    plots_shown_ = true;
  }
  Evaluators evaluators{problem};
  get_mesh_list(list, "Plots", *evaluators.first);
  int drawn = 0;
  show_list(list, true, false, drawn);
  if (drawn > 0 && problem.job.plot_stream.is_open()) {
    pdedata::put_group(problem, drawn);
    for (int n : list)
      if (!is_export(work(n).request.kind)) write_plot_record(work(n));
    put_group_end(problem.job.plot_stream);
  }
  if (problem.controls.pauseplots) front_end().okdlg(product_name, "Pause");
  view.idle_progress();
  if (timing_flag) problem.job.debug_print("Timing: SHOW_PLOTS TIME=%u MS\n", elapsed_ms(start));
}

std::uint32_t PlotDriver::show_monitors(const NVector& list, std::uint32_t interval_ms) {
  TraceScope trace{"doplot::show_monitors"};
  if (problem.eigen_mode()) {
    show_eig_monitors();
    return 0;
  }
  if (list.empty()) return 0;
  if (monitors_drawn_ && elapsed_ms(last_monitor_ms_) < interval_ms && !problem.controls.busymon)
    return 0;
  PlotLock lock{problem, "show_monitors", list.size()};
  const std::uint32_t start = elapsed_ms(0);
  JobView& view = problem.job.view;
  if (!monitors_shown_) {
    if (problem.time_dependent) {
      view.show_all();
      plots_shown_ = true;
    } else {
      view.show_group(problem.monitor_panes);
      plots_shown_ = false;
    }
    monitors_shown_ = true;
  }
  Evaluators evaluators{problem};
  get_mesh_list(list, "Monitors", *evaluators.first);
  const bool hard = problem.controls.hardmonitor;
  int drawn = 0;
  // An export among the monitors has no export list of its own: it is written here.
  show_list(list, hard, true, drawn);
  const std::uint32_t spent = elapsed_ms(start);
  last_monitor_ms_ = elapsed_ms(0);
  monitors_drawn_ = true;
  if (hard && problem.job.plot_stream.is_open()) {
    pdedata::put_group(problem, list.size());
    for (int n : list) write_plot_record(work(n));
    put_group_end(problem.job.plot_stream);
  }
  view.idle_progress();
  return spent;
}

void PlotDriver::point_at_mode(int mode, Evaluator& first, Evaluator& second) {
  problem.current_mode = mode;
  if (mode < 1 || mode > problem.eigen_sets.size()) return;
  first.set_state(&problem.eigen_sets[mode], problem.current_time());
  second.set_state(&problem.eigen_sets[mode], problem.current_time());
}

void PlotDriver::show_eig_plots() {
  TraceScope trace{"doplot::show_eig_plots"};
  const NVector& list = problem.plot_list;
  Evaluators evaluators{problem};
  PlotLock lock{problem, "show_eig_plots", list.size()};
  JobView& view = problem.job.view;
  if (!plots_shown_) {
    view.show_group(problem.plot_panes);
    plots_shown_ = true;
    monitors_shown_ = false;
  }
  const bool writing = problem.job.plot_stream.is_open();
  if (writing) pdedata::put_group(problem, static_cast<int>(problem.plot_panes.size()));
  eig_list(true);
  get_mesh_list(list, "Plots", *evaluators.first);
  std::vector<int> order;
  const int modes = std::min(problem.controls.modes, problem.eigenvalues.size());
  for (int m = 1; m <= modes; ++m) {
    point_at_mode(m, *evaluators.first, *evaluators.second);
    fit::invalidate_fits(problem.formulas.fits, RhsClass::Varex);
    problem.plot_grids.invalidate_ongrids();
    for (int n : list) {
      PlotWork& plot = work(n);
      if (plot.request.modenum != m || is_export(plot.request.kind)) continue;
      do_plot(plot, true, *evaluators.first, *evaluators.second);
      view.increment_progress();
      order.push_back(n);
    }
  }
  for (int n : list) {
    PlotWork& plot = work(n);
    if (plot.request.modenum != 0 || is_export(plot.request.kind)) continue;
    do_plot(plot, true, *evaluators.first, *evaluators.second);
    view.increment_progress();
    order.push_back(n);
  }
  if (writing) {
    for (int n : order) write_plot_record(work(n));
    put_group_end(problem.job.plot_stream);
  }
  if (problem.controls.pauseplots) front_end().okdlg(product_name, "Pause");
  view.idle_progress();
}

void PlotDriver::show_eig_monitors() {
  TraceScope trace{"doplot::show_eig_monitors"};
  const NVector& list = problem.monitor_list;
  if (list.empty()) return;
  Evaluators evaluators{problem};
  PlotLock lock{problem, "show_eig_monitors", list.size()};
  if (!monitors_shown_) {
    problem.job.view.show_group(problem.monitor_panes);
    monitors_shown_ = true;
    plots_shown_ = false;
  }
  eig_list(false);
  get_mesh_list(list, "Monitors", *evaluators.first);
  const int modes = std::min(problem.controls.modes, problem.eigenvalues.size());
  for (int m = 0; m <= modes; ++m) {
    // Mode 0 last: the plots that belong to no mode.
    const int mode = m < modes ? m + 1 : 0;
    if (mode > 0) {
      point_at_mode(mode, *evaluators.first, *evaluators.second);
      fit::invalidate_fits(problem.formulas.fits, RhsClass::Varex);
      problem.plot_grids.invalidate_ongrids();
    }
    for (int n : list) {
      PlotWork& plot = work(n);
      Plot& request = plot.request;
      if (request.modenum != mode) continue;
      // An export among the monitors is written here, one file a mode, as in do_exports.
      Plot* first = is_export(request.kind) ? request.firstmode : nullptr;
      if (first) {
        request.framecount = first->framecount;
        request.exportname = first->exportname;
      }
      do_plot(plot, false, *evaluators.first, *evaluators.second);
      if (first) first->framecount = request.framecount;
    }
  }
  problem.job.view.idle_progress();
}

void PlotDriver::do_exports(const NVector& list) {
  TraceScope trace{"doplot::do_exports"};
  if (list.empty()) return;
  Evaluators evaluators{problem};
  if (!problem.eigen_mode()) {
    for (int n : list) do_plot(work(n), true, *evaluators.first, *evaluators.second);
    return;
  }
  const int modes = std::min(problem.controls.modes, problem.eigenvalues.size());
  for (int m = 1; m <= modes; ++m) {
    point_at_mode(m, *evaluators.first, *evaluators.second);
    fit::invalidate_fits(problem.formulas.fits, RhsClass::Varex);
    for (int n : list) {
      PlotWork& plot = work(n);
      Plot& request = plot.request;
      if (request.modenum != m) continue;
      if (Plot* first = request.firstmode) {
        request.framecount = first->framecount;
        request.exportname = first->exportname;
      }
      do_plot(plot, true, *evaluators.first, *evaluators.second);
      if (Plot* first = request.firstmode) first->framecount = request.framecount;
    }
  }
}

void PlotDriver::get_mesh_list(const NVector& list, const std::string& caption,
                               Evaluator& evaluator) {
  TraceScope trace{"doplot::get_mesh_list"};
  struct Entry {
    int grid;
    bool path;
    std::vector<int> plots;
  };
  std::vector<Entry> entries;
  for (int n : list) {
    const Plot& plot = work(n).request;
    if (!draws_grid(plot.kind) || plot.kind == PlotKind::gridplot3 || plot.meshnum == 0) continue;
    const PlotBase& record = problem.plot_grids[plot.meshnum];
    const bool path = plot.kind == PlotKind::lineout || plot.kind == PlotKind::gridplot1;
    if (record.pvalid || (path ? record.arraygrid : record.matrixgrid)) continue;
    auto found = std::find_if(entries.begin(), entries.end(),
                              [&](const Entry& e) { return e.grid == plot.meshnum; });
    if (found == entries.end()) {
      entries.push_back({plot.meshnum, path, {}});
      found = entries.end() - 1;
    }
    found->plots.push_back(n);
  }
  JobView& view = problem.job.view;
  view.start_progress(caption, static_cast<int>(entries.size()) + list.size());
  if (!problem.controls.preplot || entries.empty()) return;

  // The grids are made here, on the job thread; workers only fill them.
  std::vector<PlotGrid*> grids;
  for (const Entry& entry : entries) grids.push_back(&kinds_->grid(entry.grid));
  const auto build = [&](std::size_t index, Evaluator& with) {
    const Entry& entry = entries[index];
    PlotGrid& grid = *grids[index];
    if (entry.path) {
      kinds_->validate_1dplot_mesh(grid, with);
    } else {
      const Plot* only = entry.plots.size() == 1 ? &work(entry.plots.front()).request : nullptr;
      kinds_->validate_plot_mesh(grid, with, only);
    }
  };
  // Workers only read the finder and the FIT records.
  problem.mesh.finder.build_finder();
  for (const Entry& entry : entries)
    for (int n : entry.plots) fit::validate_fits(problem, work(n).request.fitlist, evaluator);
  bool draws_random = false;
  for (std::size_t i = 0; i < entries.size() && !draws_random; ++i) {
    const Entry& entry = entries[i];
    const Plot* only = entry.plots.size() == 1 ? &work(entry.plots.front()).request : nullptr;
    draws_random = grid_draws_random(problem, grids[i]->base, only);
  }
  ServiceThreadVector* pool = problem.job.pool;
  if (problem.controls.doplotthreads && pool && problem.job.worker_count > 1 &&
      entries.size() > 1 && !draws_random) {
    try {
      pool->sequential_service(
          static_cast<int>(entries.size()), "Plot", [&](int first, int last, int) {
            EvaluatorLease own{source_of(problem), evaluator.solution, evaluator.time};
            for (int i = first; i <= last; ++i) {
              build(i - 1, *own);
              problem.job.view.increment_progress();
            }
          });
    } catch (const RTException& failure) {
      failure.report(main_thread_context().out, "get_mesh_list");
      if (std::FILE* debug = problem.job.debug_file()) failure.report(debug, "get_mesh_list");
      throw;
    }
  } else {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      build(i, evaluator);
      view.increment_progress();
    }
  }
  if (debug_level(DebugTopic::plotgrid) > 0)
    for (std::size_t i = 0; i < entries.size(); ++i) show_debug_mesh(*grids[i], entries[i].path);
}

void PlotDriver::show_debug_mesh(const PlotGrid& grid, bool path) {
  PlotPane* pane = problem.job.view.status_pane(StatusWindow::mesh);
  if (!pane || !grid.pmesh) return;
  status_drawing_.connect(pane);
  if (path)
    plot::show_path_mesh(grid, status_drawing_);
  else
    plot::show_own_dbmesh(*grid.pmesh, status_drawing_, "PX", "PY", {}, false, Palette::red);
  problem.job.pause_quit(path ? "Path Mesh" : "Plot Mesh", true);
}

}  // namespace quorvex
