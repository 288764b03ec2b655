// The steps of a run. Each works on the run's problem and returns the command that follows it.
#pragma once

#include "engine/job/pipeline.h"

namespace quorvex {

enum class Command {
  idle = 1,
  start_run = 2,
  parse = 4,
  mesh = 5,
  analyse = 6,
  run = 7,
  final_plots = 8,
  end_stage = 9,
  done = 10,
  stop = 11,
  close = 12,
  end = 13,
  batch_run = 14,
};

class JobSteps {
 public:
  JobSteps(PDEData& problem, Pipeline& pipeline)
      : problem_(problem), controls_(problem.controls), job_(problem.job), pipeline_(pipeline) {}

  /// `first` tells the run's first parse from those of later stages and passes.
  Command do_parse(bool first);
  void log_options();
  Command do_gridgen();
  Command do_analyze();
  Command do_runjob();
  Command do_finalplots();
  Command do_nextstage();
  Command do_stop();
  void do_close();

 private:
  void check_select_override();
  void prepare_batch();
  void initialize_plots(bool first);
  /// At the DEBUG level INIT: shows the monitors and the plots, and waits for the user after each.
  void show_start(const std::string& what);
  void do_optimize();
  bool do_nextoptimize();
  void define_optimised_parameters();
  void invalidate_results();
  bool user_wants_next_stage();
  Command enter_next_stage();
  void finish_run();
  /// Every solve that SELECT FALLBACK let pass was reported where it happened; the end of the run
  /// counts them, so that no result looks sound that is not.
  void warn_of_fallback_solves();
  void eig_write();

  PDEData& problem_;
  Controls& controls_;
  JobState& job_;
  Pipeline& pipeline_;
};

}  // namespace quorvex
