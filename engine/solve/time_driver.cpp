#include "engine/solve/time_driver.h"

#include <algorithm>
#include <cmath>

#include "baselib/runtime/thread_context.h"
#include "baselib/runtime/trace.h"
#include "engine/analysis/modifier.h"
#include "engine/analysis/problem_context.h"
#include "engine/host/front_end.h"
#include "engine/host/launch_options.h"
#include "engine/problem/run_setup.h"
#include "engine/problem/status.h"
#include "engine/refine/comp_refine.h"
#include "engine/refine/moving_mesh.h"
#include "engine/solve/fit_evaluation.h"
#include "engine/solve/integrals.h"
#include "engine/solve/measure.h"
#include "engine/solve/steady.h"

namespace quorvex::timsolve {
namespace {

/// A time counts as reached when a step ends this share of the step before it.
constexpr double kReached = 1e-4;

double first_after(const DVector& times, double t) {
  for (double time : times)
    if (time > t) return time;
  return INFINITY;
}

void check_select_override(PDEData& problem) {
  control::check_select_override(
      problem, [&](const TreeNode& tree) { return ProblemContext{problem}.evaluate(tree); });
}

bool has_clauses(const Formulas& formulas) {
  return !formulas.front_list.empty() || !formulas.resolve_list.empty();
}

/// The evaluator of one level at its own time, for the records that look back in time.
void advance_time_integrals(PDEData& problem, const SolutionSet& set, double time, double from) {
  fit::solution_changed(problem);
  EvaluatorLease state{source_of(problem), problem.mesh, &set, time};
  fit::time_integrals(problem, *state, from);
}

void sample_time_extremes(PDEData& problem, const SolutionSet& set, double time) {
  EvaluatorLease state{source_of(problem), problem.mesh, &set, time};
  fit::sample_time_extremes(problem, *state);
}

class Driver {
 public:
  Driver(PDEData& problem, SolveHooks& hooks)
      : run_(problem, hooks), problem_(problem), controls_(problem.controls) {}

  bool evolve() {
    TraceScope trace{"timsolve::evolve"};
    begin();
    startup_stage();
    if (!run_.stopped_above(stop_stages) && !at_end()) cycles();
    if (halted_) return halt();
    problem_.dt = run_.proposed_dt;
    pdedata::tr_status(problem_);
    return problem_.job.stop_level <= 0;
  }

 private:
  /// The run ends before a plot time beyond its range, whose plots would then be missing
  /// without a word. Every stage runs the same range, so the first one tells.
  void warn_of_late_plot_times() {
    if (problem_.stage > 1) return;
    double latest = -INFINITY;
    for (const PlotTimeRecord& record : problem_.plot_times)
      if (!record.monitor && !record.times.empty()) latest = std::max(latest, record.times.back());
    const double span = std::abs(controls_.endtime - controls_.starttime);
    if (!(latest > controls_.endtime + kReached * span)) return;
    const std::string warning =
        format_text("Plot time %g lies after the end of the TIME range (%g): nothing is drawn then",
                    latest, controls_.endtime);
    problem_.warn(warning);
  }

  void begin() {
    double dt = controls_.deltat;
    if (!(dt > 0)) {
      dt = (controls_.endtime - controls_.starttime) * 1e-4;
      if (dt == 0) dt = 1e-4;
    }
    problem_.cycle = 0;
    run_.steps_taken = run_.crawl_steps = 0;
    run_.crawl_watched = false;
    problem_.active_set = 0;
    problem_.dt = run_.previous_dt = run_.proposed_dt = run_.initial_dt = dt;
    problem_.time_levels.fill(controls_.starttime);
    run_.size_time();
    for (int which : {Level::previous, Level::older, Level::oldest})
      run_.level(which).copy_from(run_.current);
    std::sort(problem_.critical_times.begin(), problem_.critical_times.end());
    std::sort(problem_.export_times.begin(), problem_.export_times.end());
    for (PlotTimeRecord& record : problem_.plot_times)
      std::sort(record.times.begin(), record.times.end());
    warn_of_late_plot_times();
    if (problem_.halt_condition) {
      ProblemContext context{problem_};
      halt_tree_ = Modifier::value_tree(context, problem_.halt_condition);
    }

    JobView& view = problem_.job.view;
    const double errlim = controls_.errlim, overshoot = controls_.overshoot;
    std::vector<ErrorTarget> targets{{errlim, overshoot * errlim}};
    if (controls_.terrlim != controls_.xerrlim)
      targets = {{controls_.xerrlim, overshoot * controls_.xerrlim},
                 {controls_.terrlim, controls_.terrlim * overshoot}};
    view.start_errorplot(has_clauses(problem_.formulas) ? 5 : 4, targets);
    view.start_convergence(1, errlim * overshoot);
    view.setup_plot(StatusPlotKind::timestep, 1);
    view.show_all();

    advance_time_integrals(problem_, run_.current, run_.t(2), run_.t(2));
    sample_time_extremes(problem_, run_.current, run_.t(2));
    if (!problem_.history_list.empty()) run_.hooks.history_point();
    // A plot time counts as reached within a hundredth of the step; at the start that is the
    // step the first cycle will take, not a first step that overshoots the plot times.
    showplots(run_, 0, false, run_.t(2), first_step(dt));
    check_select_override(problem_);
  }

  /// The first step, kept within half the way to the first time that the steps must land on.
  double first_step(double dt) const {
    const double t0 = run_.t(2);
    const double first = next_landing(problem_, t0, 0);
    return first > t0 ? std::min(dt, 0.5 * (first - t0)) : dt;
  }

  bool at_end() const { return run_.t(3) + kReached * problem_.dt > controls_.endtime; }

  void startup_stage() {
    // Start-up covers two steps; they must not pass the first time to be landed on.
    run_.first_dt = first_step(problem_.dt);
    startup(run_.first_dt);
    if (run_.stopped_above(stop_stages)) return;
    if (controls_.fixdt) {
      run_.proposed_dt = controls_.deltat > 0 ? controls_.deltat : run_.initial_dt;
    } else {
      // Half the way to the next plot time from the middle level of the start-up: a plot time
      // just after its end is then landed on by the first cycle, and the proposal is kept. A plot
      // time that the start-up ends on has been drawn, and the one after it counts.
      double next = next_plot_time(problem_, run_.t(2));
      const double reached = run_.t(3) + kReached * problem_.dt;
      if (next <= reached) next = next_plot_time(problem_, reached);
      run_.proposed_dt = problem_.dt;
      if (next > run_.t(2)) run_.proposed_dt = std::min(problem_.dt, 0.5 * (next - run_.t(2)));
    }
    run_.set_udot(2);
    measure::get_range(problem_, run_.current);
  }

  /// Three steps of orders 1, 1 and 2 that fill the levels; repeated with a smaller step while the
  /// difference of the last two says that the step was too large.
  void startup(double first) {
    TraceScope trace{"timsolve::startup"};
    JobView& view = problem_.job.view;
    SolutionSet &current = run_.current, &older = run_.level(Level::older),
                &previous = run_.level(Level::previous), &oldest = run_.level(Level::oldest);
    older.copy_from(current);
    previous.copy_from(current);
    run_.t(1) = run_.t(2);
    if (controls_.moving) run_.nodes_before = problem_.mesh.POS;
    const Vector<DPoint3> start_nodes = problem_.mesh.POS, start_bulges = problem_.mesh.BULGE;
    const int newton_count = std::exchange(run_.newton_count, 5);
    measure::get_range(problem_, current);
    view.clear_plot(StatusPlotKind::timestep);
    view.clear_plot(StatusPlotKind::error);
    const double floor = controls_.terrlim * controls_.overshoot;
    std::optional<ScopedStatusLine> retry_line;

    double k = first;
    for (int attempt = 0;; ++attempt) {
      run_.previous_dt = k;
      problem_.cycle = 0;
      run_.max_error.reset();
      run_.proposed_dt = k;
      problem_.dt = k;
      run_.t(2) = run_.t(1);
      run_.t(3) = run_.t(2) + k;
      pdedata::tr_status(problem_);
      view.push_xy(StatusPlotKind::timestep, 0, k);
      if (attempt > 0) {
        if (!retry_line) retry_line.emplace(view, "STEP FAILED. RETRY");
        problem_.job.debug_print("STEP FAILED. RETRY\n");
        run_.log_retry();
        previous.copy_from(older);
        current.copy_from(older);
        if (controls_.moving) {
          problem_.mesh.POS = start_nodes;
          if (start_bulges.size() == problem_.mesh.BULGE.size()) problem_.mesh.BULGE = start_bulges;
          problem_.mesh.mesh_bounds();
        }
        fit::solution_changed(problem_);
      }
      run_.check_halt_dt();

      // Two steps of order 1.
      StepResult result = run_.step(1, floor);
      if (result != StepResult::solved && !controls_.fixdt) {
        k = 0.1 * problem_.dt;
        if (run_.stopped_above(stop_stages)) break;
        continue;
      }
      if (result == StepResult::solve_failed) Fatal_Error("Solver Failed to Converge!");
      run_.reset_dtinit();
      if (!after_startup_step(1)) break;

      run_.t(2) = run_.t(3);
      problem_.cycle = 1;
      run_.t(3) = run_.t(2) + problem_.dt;
      previous.copy_from(current);
      if (run_.step(1, floor) == StepResult::solve_failed) {
        if (!retry_after_failure(k)) break;
        continue;
      }
      if (!after_startup_step(2)) break;

      // Order 2 from t(n-1) to the same end, the first-order result kept for comparison.
      problem_.cycle = 2;
      problem_.dt = 2 * run_.previous_dt;
      run_.t(3) = run_.t(1) + problem_.dt;
      oldest.copy_from(current);
      if (run_.step(2, floor) == StepResult::solve_failed) {
        if (!retry_after_failure(k)) break;
        continue;
      }
      if (!after_startup_step(2)) break;

      const double error = startup_error();
      problem_.rms_terror = error;
      problem_.max_terror = run_.max_error.value;
      problem_.terror_is_global = run_.max_error.kind == 'G';
      problem_.dt = run_.previous_dt;
      if (!std::isfinite(error)) {
        if (!retry_after_failure(k)) break;
        continue;
      }
      if (controls_.fixdt || error <= 0) break;
      const double allowed =
          std::min(problem_.dt, std::sqrt(controls_.terrlim / error) * run_.previous_dt);
      if (allowed >= 0.5 * run_.previous_dt) {
        // The first cycle takes the step that the start-up's error allows.
        problem_.dt = allowed;
        break;
      }
      k = (allowed < 0.1 * run_.previous_dt ? 0.1 : 0.5) * run_.previous_dt;
      push_errors(0, 0);
    }
    if (!run_.stopped_above(stop_stages)) accept_startup();
    view.push_xy(StatusPlotKind::nodes, 0, problem_.mesh.live_nodes());
    view.push_xy(StatusPlotKind::nodes, 1, problem_.mesh.live_cells());
    view.sync_plot(StatusPlotKind::nodes);
    run_.newton_count = newton_count;
  }

  /// After a failed solve in start-up: whether to try again with a tenth of the step.
  bool retry_after_failure(double& k) {
    if (controls_.fixdt) Fatal_Error("Solver Failed to Converge!");
    k = 0.1 * run_.previous_dt;
    return !run_.stopped_above(stop_stages);
  }

  bool after_startup_step(int cycle) {
    if (controls_.busymon) showplots(run_, cycle, true, run_.t(3), problem_.dt);
    if (run_.stopped_above(stop_stages)) return false;
    problem_.check_table_range();
    return true;
  }

  /// The difference of the first- and second-order results at the end of start-up.
  double startup_error() {
    const CompMesh& mesh = problem_.mesh;
    const SolutionSet& first_order = run_.level(Level::oldest);
    SolutionSet difference;
    difference.create(problem_.nvars, problem_.nglobals, false);
    double largest = 0;
    for (int g = 1; g <= problem_.nglobals; ++g) {
      const Variable& record = problem_.variables[problem_.nvars + g];
      const double scale = record.scale > 0 ? record.scale : 1;
      const double error =
          std::abs(first_order.global_values[g] - run_.current.global_values[g]) / scale;
      run_.max_error.keep_max('G', problem_.nvars + g, g, error, [] { return DPoint3{}; });
      largest = std::max(largest, error);
      if (!std::isfinite(error)) return error;
    }
    if (problem_.nvars == 0) return largest;
    for (int v = 1; v <= problem_.nvars; ++v) {
      difference.values[v] = first_order.values[v];
      difference.values[v].sub(run_.current.values[v]);
      run_.norms[v].reset();
    }
    EvaluatorLease evaluator{source_of(problem_), mesh, &difference, run_.t(3)};
    TreeVector fields(problem_.nvars);
    for (int v = 1; v <= problem_.nvars; ++v) fields[v] = trees::new_node(Op::varble, v);
    for (int cell = 1; cell <= mesh.cells(); ++cell) {
      if (!mesh.cell_live(cell)) continue;
      mesh.load_cell(evaluator->element, cell);
      evaluator->cell_field_quadrature();
      const double measure = evaluator->element.quad_measure;
      if (!(measure > 0)) continue;
      for (int v = 1; v <= problem_.nvars; ++v) {
        if (!exists_in(problem_, v, mesh.CELLREG[cell])) continue;
        const double scale = problem_.variables[v].scale > 0 ? problem_.variables[v].scale : 1;
        const double square = evaluator->cell_integral_and_square(fields[v]).square;
        const double error = run_.steady_weight(v) / scale * std::sqrt(std::abs(square) / measure);
        run_.norms[v].add(cell, error);
        run_.max_error.keep_max('C', v, cell, error, [&] { return mesh.cell_point(cell); });
      }
    }
    for (int v = 1; v <= problem_.nvars; ++v) {
      const double error = run_.norms[v].norm();
      if (!std::isfinite(error)) return error;
      largest = std::max(largest, error);
    }
    if (controls_.moving && run_.nodes_before.size() == mesh.nodes())
      largest = std::max(largest, 4 * run_.volume_change(run_.nodes_before, mesh.POS).change *
                                      controls_.terrlim / controls_.sizechange);
    return largest;
  }

  void push_errors(double max_error, double rms_error) {
    JobView& view = problem_.job.view;
    const double values[5] = {max_error, rms_error, problem_.max_terror, problem_.rms_terror,
                              std::max(problem_.front_error, problem_.resolve_error)};
    const int traces = has_clauses(problem_.formulas) ? 5 : 4;
    for (int trace = 0; trace < traces; ++trace)
      view.push_xy(StatusPlotKind::error, trace, values[trace]);
    view.sync_plot(StatusPlotKind::error);
  }

  void accept_startup() {
    tmeasure();
    run_.level(Level::oldest).copy_from(run_.level(Level::older));
    problem_.cycle = 2;
    run_.steps_taken = 2;
    advance_time_integrals(problem_, run_.level(Level::previous), run_.t(2), run_.t(1));
    advance_time_integrals(problem_, run_.current, run_.t(3), run_.t(2));
    sample_time_extremes(problem_, run_.level(Level::previous), run_.t(2));
    sample_time_extremes(problem_, run_.current, run_.t(3));
    pdedata::tr_status(problem_);
    log_step();
    fit::solution_changed(problem_);
    if (!problem_.history_list.empty()) run_.hooks.history_point();
    showplots(run_, 2, false, run_.t(3), problem_.dt);
    if (controls_.regrid_in_force && !run_.stopped_above(stop_stages)) regrid(true);
  }

  void cycles() {
    JobView& view = problem_.job.view;
    for (;;) {
      ++problem_.cycle;
      check_select_override(problem_);
      pdedata::tr_status(problem_);
      problem_.clear_table_range();
      run_.timeshift(true);
      if (halt_tree_ && halt_condition()) {
        halted_ = true;
        return;
      }

      double dt = run_.proposed_dt;
      const double gap = next_landing(problem_, run_.t(2), kReached * dt) - run_.t(2);
      bool landed = gap > 0 && gap < 1.25 * run_.proposed_dt;
      if (landed) dt = gap;
      if (problem_.dt_limit > 0 && dt > problem_.dt_limit) {
        dt = run_.proposed_dt = problem_.dt_limit;
        landed = false;
      }
      problem_.dt = dt;
      run_.t(3) = run_.t(2) + dt;
      const CompMesh& mesh = problem_.mesh;
      problem_.job.debug_print("\nCYCLE %d TIME (%g,%g), DT=%g, %d NODES, %d CELLS, %d DOF\n",
                               problem_.cycle, run_.t(2), run_.t(3), dt, mesh.live_nodes(),
                               mesh.live_cells(), mesh.coefficients());
      problem_.job.show_elapsed();

      const double next = run_.controlstep(dt);
      if (run_.stopped_above(stop_stages)) break;
      if (!controls_.fixdt && (!landed || gap > next)) run_.proposed_dt = next;

      view.push_xy(StatusPlotKind::timestep, 0, run_.proposed_dt);
      view.sync_plot(StatusPlotKind::timestep);
      advance_time_integrals(problem_, run_.current, run_.t(3), run_.t(2));
      sample_time_extremes(problem_, run_.current, run_.t(3));
      tmeasure();
      view.push_xy(StatusPlotKind::nodes, 0, mesh.live_nodes());
      view.push_xy(StatusPlotKind::nodes, 1, mesh.live_cells());
      pdedata::tr_status(problem_);
      problem_.check_table_range();
      log_step();
      fit::solution_changed(problem_);
      if (!problem_.history_list.empty()) run_.hooks.history_point();
      showplots(run_, problem_.cycle, false, run_.t(3), run_.proposed_dt);
      if (controls_.regrid_in_force && !run_.stopped_above(stop_stages)) regrid(!landed);

      problem_.test_interrupt();
      if (at_end() || run_.stopped_above(stop_stages)) break;
    }
  }

  bool halt_condition() {
    EvaluatorLease evaluator{source_of(problem_), problem_.mesh, &run_.current, run_.t(2)};
    if (problem_.mesh.cells() > 0) fit::enter_cell(problem_.mesh, *evaluator, 1);
    return evaluator->eval_in_context(halt_tree_) != 0;
  }

  bool halt() {
    for (const PlotTimeRecord& record : problem_.plot_times) {
      if (record.monitor || problem_.optimization.requested) continue;
      run_.hooks.show_plots(record.plots, false);
      run_.hooks.do_exports(record.exports);
    }
    problem_.log_elapsed_time("Halt on User Condition\n");
    if (!problem_.job.unattended() && !launch_options().no_dialogs)
      front_end().okdlg("Halt", "Halt on User Condition");
    return true;
  }

  void tmeasure() {
    if (problem_.nvars > 0) {
      problem_.rms_error =
          measure::measure_ss(problem_, run_.current, false, problem_.solve_list, 1);
      cgsolve::measure_clauses(problem_);
    }
    push_errors(problem_.max_error, problem_.rms_error);
  }

  void log_step() {
    const CompMesh& mesh = problem_.mesh;
    const AllocCounter* memory = thread_context().alloc_counter;
    problem_.log_elapsed_time(format_text(
        "Step %d Time=%s Dt=%s Nodes=%d Cells=%d DOF=%d RMS ERR=%s MAX ERR=%s TIME ERR=%s",
        problem_.cycle, log_text(run_.t(3)).c_str(), log_text(problem_.dt).c_str(),
        mesh.live_nodes(), mesh.live_cells(), mesh.coefficients(),
        log_text(problem_.rms_error).c_str(), log_text(problem_.max_error).c_str(),
        log_text(problem_.rms_terror).c_str()));
    problem_.log_failed_sets(run_.assembly.master.label);
    problem_.job.log.write(format_text(" MEM=%d\n", memory ? static_cast<int>(*memory / 1024) : 0));
    problem_.job.log.flush();
  }

  /// Adapts the mesh to the error of the step just taken; `merge` allows coarsening. A moving
  /// mesh also has its links kept in shape first.
  void regrid(bool merge) {
    CompMesh& mesh = problem_.mesh;
    const double split = controls_.xerrlim;
    const double merge_below =
        controls_.xerrlim * (controls_.mergerr < 0 ? 0.01 : controls_.mergerr);
    int moved = 0;
    if (controls_.moving && controls_.reconnect > 0 && mesh.dimension == 2) {
      const auto& movers = problem_.mesh_motion_vars;
      if (movers[1] > 0 && movers[2] > 0)
        moving_.set_velocity(run_.current.dots[movers[1]], run_.current.dots[movers[2]]);
      moved =
          CompRefine2d::maintain_moving_mesh(moving_, mesh, controls_, problem_.dt, merge_below);
    }
    int changes = CompRefine::count_splits(mesh, split, merge_below);
    if (changes > 0) changes = run_.refine(merge && controls_.cellmerge, split, merge_below);
    if (changes <= 0) run_.check_cell_limit();
    if (changes <= 0 && moved <= 0) {
      if (controls_.moving) run_.hooks.redraw_status();
      return;
    }
    if (changes <= 0) {
      // The refinement does this itself.
      fit::invalidate_fits(problem_.formulas.fits, RhsClass::Constex);
      run_.hooks.redraw_status();
      pdedata::tr_status(problem_);
    }
    run_.size_time();
    problem_.plot_grids.invalidate_plotmeshes();
  }

  TimeRun run_;
  PDEData& problem_;
  const Controls& controls_;
  MovingMesh2d moving_{problem_.mesh};
  Tree halt_tree_;
  bool halted_ = false;
};

}  // namespace

double next_plot_time(const PDEData& problem, double t) {
  double next = problem.controls.endtime;
  for (const PlotTimeRecord& record : problem.plot_times)
    if (record.cycle_interval <= 0) next = std::min(next, first_after(record.times, t));
  return next;
}

double next_landing(const PDEData& problem, double t, double tolerance) {
  const double after = t + tolerance;
  return std::min({next_plot_time(problem, after), first_after(problem.critical_times, after),
                   first_after(problem.export_times, after)});
}

void showplots(TimeRun& run, int cycle, bool monitors_only, double at, double dt) {
  PDEData& problem = run.problem;
  problem.plot_grids.invalidate_ongrids();
  const double saved = run.t(3);
  run.t(3) = at;
  const bool everything = run.stopped_above(stop_solver);
  const bool searching = problem.optimization.requested;
  bool drawn = false;
  for (PlotTimeRecord& record : problem.plot_times) {
    if (monitors_only) {
      if (record.monitor) run.hooks.show_plots(record.plots, true);
      continue;
    }
    const int index = std::max(record.next_index, 1);
    const bool by_cycles = record.cycle_interval > 0;
    const bool due = everything || (by_cycles ? cycle >= record.next_cycle
                                              : index <= record.times.size() &&
                                                    at + 0.01 * dt > record.times[index]);
    if (!due) continue;
    // A search draws its plots and writes its exports once, for the best set, when it ends.
    if (record.monitor || !searching) {
      run.hooks.show_plots(record.plots, record.monitor);
      // The exports of a MONITORS record are written at its own times, as those of PLOTS are.
      if (!record.monitor || !record.exports.empty()) run.hooks.do_exports(record.exports);
    }
    if (by_cycles) {
      record.next_cycle += record.cycle_interval;
    } else {
      int next = index + 1;
      while (next <= record.times.size() && at + 0.01 * dt > record.times[next]) ++next;
      record.next_index = next;
    }
    drawn = true;
  }
  if (drawn && problem.controls.autohist && !problem.history_list.empty())
    run.hooks.show_plots(problem.history_list, true);
  run.t(3) = saved;
}

bool evolve(PDEData& problem, SolveHooks& hooks) { return Driver{problem, hooks}.evolve(); }

}  // namespace quorvex::timsolve
