// Everything that the job steps ask of the parser, the meshers, the drivers, the plots and the
// exporters. The steps decide what happens when; this is how it gets done.
#pragma once

#include <memory>
#include <string>

#include "engine/problem/pde_data.h"

namespace quorvex {

/// One per job, used by the job thread alone. It owns what the lower folders keep for a problem
/// (plot meshes, drawings) or for a run (open export files, the optimiser's simplex).
class Pipeline {
 public:
  virtual ~Pipeline() = default;

  /// Fills a fresh problem from the job's script. False when the script cannot be opened.
  virtual bool parse(PDEData&) = 0;
  /// Drops all that refers to the problem, which is about to be deleted.
  virtual void release_problem() = 0;
  /// The value of a definition that needs no location.
  virtual double value_of(PDEData&, const TreeNode& definition) = 0;

  /// Builds the domain and meshes it, or takes the mesh of the script's transfer file, or else the
  /// one at `saved_mesh` if that is not empty and can be read. Sets `mesh_imported`.
  virtual void build_mesh(PDEData&, const std::string& saved_mesh) = 0;
  virtual void analyze(PDEData&) = 0;

  virtual void initial_values(PDEData&) = 0;
  virtual void solve_steady(PDEData&, const NVector& sets) = 0;
  /// False when the run ended on a halt before its end time.
  virtual bool evolve(PDEData&) = 0;
  virtual void solve_eigen(PDEData&) = 0;

  /// Starts a search and puts its first trial into `optimization.current_set`.
  virtual void start_search(PDEData&, double tolerance) = 0;
  /// Scores the present solution and puts the next trial into `optimization.current_set`; when the
  /// search is over, puts the best set there and returns false.
  virtual bool continue_search(PDEData&) = 0;

  /// Gives the plots, which have their panes and slots, their drawings.
  virtual void bind_plots(PDEData&) = 0;
  virtual void history_point(PDEData&) = 0;
  virtual void show_monitors(PDEData&) = 0;
  /// In an eigenvalue problem, those of every mode.
  virtual void show_plots(PDEData&) = 0;
  virtual void do_exports(PDEData&) = 0;
  /// The PLOTS, or with `monitors` the MONITORS, of one group of a time-dependent run.
  virtual void show_group(PDEData&, const NVector& plots, bool monitors) = 0;
  /// The EXPORT requests of one group of a time-dependent run.
  virtual void export_group(PDEData&, const NVector& exports) = 0;
  /// Called at every end of a run, perhaps more than once.
  virtual void close_exports() = 0;
  /// Draws the status picture again, when there is one.
  virtual void redraw_status(PDEData&) {}
  /// Writes the new mesh as "_initialmesh.xfr", and logs that.
  virtual void mesh_dump(PDEData&) = 0;
  /// Writes the solution as "_restart.xfr".
  virtual void restart_dump(PDEData&) = 0;
};

/// The engine's own.
std::unique_ptr<Pipeline> make_pipeline();

}  // namespace quorvex
