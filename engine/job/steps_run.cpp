// The steps from the solution on: run, final plots, next stage or optimisation pass, stop, close.
#include <algorithm>
#include <cstdio>

#include "baselib/runtime/date_time.h"
#include "baselib/runtime/trace.h"
#include "engine/host/front_end.h"
#include "engine/host/launch_options.h"
#include "engine/job/job_steps.h"
#include "engine/problem/run_setup.h"
#include "engine/problem/status.h"

namespace quorvex {

Command JobSteps::do_runjob() {
  TraceScope trace{"control::do_runjob"};
  if (problem_.time_dependent && problem_.optimization.requested) {
    // Each pass of a search through time is a run of its own from the start, and so are its
    // histories: those drawn at the end are the best set's alone.
    problem_.clear_histories();
  } else {
    if (controls_.stagegrid && !problem_.staged_time && problem_.stage > 1)
      problem_.history_store.restore_histories(problem_, 1);
    if (problem_.staged_time && problem_.stage > 1)
      problem_.history_store.continue_merged_files(problem_, problem_.stage);
  }
  problem_.mesh.set_materials();

  const int order_before = problem_.order_in_force;
  check_select_override();
  control::order_selection(problem_);
  problem_.select_quadrature();
  if (problem_.order_in_force != order_before) {
    problem_.mesh.set_basis(problem_.dimension, problem_.order_in_force, problem_.geometry_order);
    problem_.mesh.convert_coefficients();
  }
  if (problem_.unknown_count() == 0) return Command::final_plots;

  problem_.mesh.split_recording |= problem_.time_dependent;
  pipeline_.initial_values(problem_);
  show_start("Initial Value");
  if (controls_.debug.init > 2) {
    front_end().okdlg("", "DBINIT>2 ENDS RUN");
    return Command::final_plots;
  }

  if (problem_.time_dependent && !problem_.initial_sets.empty()) {
    problem_.solving_initial = true;
    control::apply_selects(problem_, true);
    pipeline_.solve_steady(problem_, problem_.initial_sets);
    show_start("Initial Equation");
    problem_.solving_initial = false;
  }
  control::apply_selects(problem_);
  if (problem_.time_dependent)
    return pipeline_.evolve(problem_) ? Command::final_plots : Command::stop;
  if (problem_.eigen_mode()) {
    pipeline_.solve_eigen(problem_);
  } else {
    pipeline_.solve_steady(problem_, problem_.solve_list);
  }
  return Command::final_plots;
}

void JobSteps::show_start(const std::string& what) {
  if (controls_.debug.init == 0) return;
  pipeline_.show_monitors(problem_);
  front_end().okdlg("", what + " Monitors");
  pipeline_.show_plots(problem_);
  front_end().okdlg("", what + " Plots");
}

Command JobSteps::do_finalplots() {
  TraceScope trace{"control::do_finalplots"};
  // The time stepper draws its own.
  if (problem_.time_dependent) return Command::end_stage;
  const std::uint32_t start = elapsed_ms(0);
  const auto timing = [&](const char* what) {
    if (timing_flag) job_.debug_print("Timing: %s ms=%u\n", what, elapsed_ms(start));
  };
  // Solving the best set of a search again is no pass of its own: its point is already there.
  if (controls_.stages > 1 && !problem_.optimization.final_pass) {
    pipeline_.history_point(problem_);
    timing("History_Point");
  }
  if (!problem_.optimization.requested) {
    pipeline_.show_plots(problem_);
    timing(problem_.eigen_mode() ? "Show_Eig_Plots" : "Show_Plots");
    pipeline_.do_exports(problem_);
    timing("Do_Exports");
  }
  return Command::end_stage;
}

Command JobSteps::do_nextstage() {
  TraceScope trace{"control::do_nextstage"};
  const OptimizerSetup& search = problem_.optimization;
  job_.debug_print("DO_NEXTSTAGE pde %p  MAXSTAGE=%d\n", static_cast<void*>(&problem_),
                   controls_.stages);
  if (search.requested) {
    problem_.log_elapsed_time(format_text("End Optimization Step %d  Fmin=%g Fmax=%g\n",
                                          problem_.stage, search.lowest, search.highest));
  } else if (controls_.stages > 1) {
    problem_.log_elapsed_time(format_text("END STAGE %d\n", problem_.stage));
  }

  if (problem_.stage < controls_.stages && job_.stop_level <= stop_close && !search.final_pass) {
    job_.test_interrupt();
    if (user_wants_next_stage()) {
      if (!search.requested) return enter_next_stage();
      const DVector solved = search.current_set;
      if (do_nextoptimize()) return enter_next_stage();
      // The last pass solved a trial set: the plots and reports of the run belong to the best.
      if (!std::ranges::equal(solved, search.current_set)) {
        problem_.optimization.final_pass = true;
        return enter_next_stage();
      }
    }
  }
  finish_run();
  return Command::done;
}

bool JobSteps::user_wants_next_stage() {
  const bool windows = front_end().has_windows();
  if (!controls_.autostage && !job_.unattended())
    return windows && front_end().confirmdlg(job_.files.name, "Start Next Stage?", true);
  for (int second = 0; windows && second < controls_.delay; ++second) {
    sleep_ms(1000);
    job_.tick();
  }
  return true;
}

Command JobSteps::enter_next_stage() {
  ++problem_.stage;
  // A search keeps the results of its last pass alone.
  if (job_.searching) {
    job_.pass_failed = false;
    job_.fallback_solves = 0;
  }
  invalidate_results();
  if (!controls_.stagegrid && !problem_.staged_time) return Command::analyse;
  problem_.history_store.save_histories(problem_, problem_.staged_time ? problem_.stage : 1);
  return Command::parse;
}

void JobSteps::invalidate_results() {
  fit::invalidate_fits(problem_.formulas.fits, RhsClass::Constex);
  problem_.plot_grids.invalidate_plotmeshes();
}

void JobSteps::finish_run() {
  if (job_.pass_failed) job_.mark_failed();
  eig_write();
  if (problem_.optimization.requested) {
    invalidate_results();
    pipeline_.show_plots(problem_);
    pipeline_.do_exports(problem_);
  }
  pipeline_.close_exports();
  if (job_.plot_stream.is_open()) job_.plot_stream.closeput();
  pdedata::do_status(problem_);
  warn_of_fallback_solves();

  const std::string line = "--DONE-- " + control::time_stamp();
  problem_.log_report(line + "\n");
  job_.view.run_done(line);
  job_.view.idle_progress();
  if (controls_.notify_done && !job_.batch.is_slave && !launch_options().exit_when_done)
    front_end().okdlg("", "DONE\nClick to continue");
}

void JobSteps::warn_of_fallback_solves() {
  const int solves = job_.fallback_solves;
  if (solves == 0) return;
  const std::string warning = format_text(
      "Results rest on %d unconverged solve%s (SELECT FALLBACK)", solves, solves == 1 ? "" : "s");
  problem_.log_report("***** " + warning + "\n");
  if (job_.unattended())
    job_.view.show_warning(job_.files.name, warning);
  else
    front_end().warningdlg(job_.files.name, warning);
}

void JobSteps::do_optimize() {
  TraceScope trace{"control::do_optimize"};
  check_select_override();
  if (controls_.opterrlim == 0) controls_.opterrlim = controls_.errlim * kSteadyOvershoot;
  pipeline_.start_search(problem_, controls_.opterrlim);
  problem_.optimization.set_up = true;
  job_.searching = true;
  define_optimised_parameters();
}

bool JobSteps::do_nextoptimize() {
  TraceScope trace{"control::do_nextoptimize"};
  const bool goes_on = pipeline_.continue_search(problem_);
  define_optimised_parameters();
  return goes_on;
}

void JobSteps::define_optimised_parameters() {
  const OptimizerSetup& search = problem_.optimization;
  Parameter& parameters = problem_.formulas.parameters;
  std::string& named = job_.trial_parameters;
  named = "The search's parameters were";
  for (int i = 1; i <= search.parameter_ids.size(); ++i) {
    parameters.define_param(search.parameter_ids[i], 0, 0, trees::new_real(search.current_set[i]));
    parameters[search.parameter_ids[i]].unlock();
    if (i <= search.current_set.size())
      named += format_text("%s %s = %g", i == 1 ? "" : ",",
                           parameters[search.parameter_ids[i]].name.c_str(), search.current_set[i]);
  }
  named += ".";
}

Command JobSteps::do_stop() {
  TraceScope trace{"control::do_stop"};
  eig_write();
  pipeline_.close_exports();
  problem_.log_report("--STOP--\n");
  return Command::end_stage;
}

void JobSteps::do_close() {
  problem_.log_report("END " + job_.files.name + " " + control::time_stamp() + "\n");
  if (!launch_options().parse_only) job_.view.hide();
}

void JobSteps::eig_write() {
  if (!problem_.eigen_mode()) return;
  std::string text = problem_.header_line + "\n\nEIGENVALUES\n";
  for (int mode = 1; mode <= std::min(controls_.modes, problem_.eigenvalues.size()); ++mode)
    text += format_text("%4d: %s\n", mode,
                        real_text(10, false, false, problem_.eigenvalues[mode]).c_str());
  std::FILE* file = std::fopen(job_.files.output_path("_eigen.txt").c_str(), "w");
  if (!file) Exec_Error("Can't open Eigenvalue File");
  const bool written = std::fputs(text.c_str(), file) >= 0;
  if (std::fclose(file) != 0 || !written) throw RTException("Can't write Eigenvalue File", sys_err);
}

}  // namespace quorvex
