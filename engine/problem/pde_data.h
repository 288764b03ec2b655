// The problem object of one run of one script. A job makes a new one for every parse.
#pragma once

#include <memory>
#include <string>

#include "baselib/parsing/text_file_group.h"
#include "engine/domain/domain_spec.h"
#include "engine/element/quadrature.h"
#include "engine/host/job_state.h"
#include "engine/mesh/comp_mesh.h"
#include "engine/problem/controls.h"
#include "engine/problem/formulas.h"
#include "engine/problem/id_record.h"
#include "engine/problem/metrics.h"
#include "engine/problem/plot_setup.h"
#include "engine/problem/run_state.h"
#include "engine/problem/select.h"
#include "engine/problem/solve_sets.h"

namespace quorvex {

struct OBJData;  ///< of the data exchange, which makes and reads it

/// Composed of plain records; a function that needs only one of them takes that one.
struct PDEData : ProblemShape,
                 ProblemVariables,
                 EquationSets,
                 Solutions,
                 TimeState,
                 ErrorState,
                 PlotSetup {
  /// With the default controls, which follow the user's settings.
  explicit PDEData(JobState& owner, int stage_number = 1);
  PDEData(const PDEData&) = delete;
  PDEData& operator=(const PDEData&) = delete;

  JobState& job;  ///< its `files` hold the script's folder and name
  int stage;      ///< from 1
  std::string title;
  std::string header_line;  ///< the script's file name and `start_stamp`
  std::string start_stamp;

  Controls controls;
  DeferredSelects selects;
  TextFileGroup script_files;  ///< what the spans of trees and records point into
  symtab symbols;
  Metrics metrics;

  DomainSpec domain_spec;                           ///< as the script describes it
  std::unique_ptr<quorvex::domain> layered_domain;  ///< made from that in three dimensions
  quorvex::domain* domain = &domain_spec;           ///< the one of the two that is meshed
  Vector<MeshSpacing> mesh_spacings;                ///< named by the domain's `spacings`
  CompMesh mesh{&domain_spec};
  Quadrature volume_rule, surface_rule, line_rule;

  Formulas formulas;
  OptimizerSetup optimization;
  std::shared_ptr<OBJData> obj_record;  ///< the surface of IMPORT OBJ, when it could be read
  HistoryStore history_store;           ///< passes from one problem object of a job to the next
  mutable TableRangeError table_error;

  bool eigen_mode() const { return controls.modes > 0; }
  void tick() const { job.tick(); }
  void test_interrupt() const { job.test_interrupt(); }
  void log_report(const std::string& text) const { job.log.log_report(text); }
  /// A fault that the run goes on after: in the run log, and on the view of a run nobody watches;
  /// once in a run.
  void warn(const std::string& warning) const {
    if (!job.first_warning(warning)) return;
    log_report("***** " + warning + "\n");
    job.view.show_warning(job.files.name, warning);
  }
  void log_elapsed_time(const std::string& text = {}) const { job.log.log_elapsed_time(text); }
  /// Raises the pending table error, if any, as a script error.
  void check_table_range() const;
  void clear_table_range() const { table_error.clear(); }

  // These set `active_vars` and `active_eqs`, and tell whether an active equation is nonlinear.
  /// Returns whether the set has a variable.
  bool select_solve_set(bool& nonlinear, int set);
  /// Selects the first FINALLY set of the list; false when it has none.
  bool select_final_set(bool& nonlinear, const NVector& list);
  /// All the sets at once; a later set's equation replaces an earlier one's. Returns the number of
  /// active variables.
  int select_solve_sets(bool& nonlinear, const NVector& list);
  /// The same for their time-dependent equations alone.
  int select_time_sets(bool& nonlinear, const NVector& list);
  /// Appends " label=(1,2)" to the log's current line, if any set failed.
  void log_failed_sets(const std::string& solver_label) const;

  /// Fills the three rules for the dimension and order in force.
  void select_quadrature();
};

}  // namespace quorvex
