// The steps that lead up to the solution: parse, mesh and analyse.
#include <algorithm>

#include "baselib/runtime/identity.h"
#include "baselib/runtime/trace.h"
#include "engine/host/front_end.h"
#include "engine/host/launch_options.h"
#include "engine/host/task_list.h"
#include "engine/job/job_steps.h"
#include "engine/problem/plot_file_header.h"
#include "engine/problem/run_setup.h"
#include "engine/problem/status.h"

namespace quorvex {

void JobSteps::check_select_override() {
  control::check_select_override(
      problem_, [this](const TreeNode& tree) { return pipeline_.value_of(problem_, tree); });
}

Command JobSteps::do_parse(bool first) {
  TraceScope trace{"control::do_parse"};
  control::build_header(problem_);
  if (first) {
    job_.start_clock();
    job_.log.write("\nSTART " + job_.files.folder + problem_.header_line + "\n");
  }
  if (!pipeline_.parse(problem_)) {
    const std::string message = "Can't Open File: " + job_.files.script_path();
    job_.mark_failed();
    job_.log.log_report(message + "\n");
    job_.view.show_run_error("ERROR", message, !job_.unattended());
    return Command::close;
  }
  job_.worker_count =
      job_.pool ? job_.pool->count() : std::clamp(job_.worker_count, 1, kMaxWorkers);

  if (job_.batch.is_master) {
    prepare_batch();
    return Command::batch_run;
  }
  if (launch_options().ends_after_parse()) return Command::done;
  control::aliases(problem_);
  initialize_plots(first);
  return Command::mesh;
}

/// The entries inherit controls from this problem, which is never run itself.
void JobSteps::prepare_batch() {
  problem_.selects.apply_script();
  check_select_override();
  controls_.errlim_default = controls_.errlim;
  controls_.order = problem_.order_in_force;
}

void JobSteps::initialize_plots(bool first) {
  TraceScope trace{"control::initialize_plots"};
  if (problem_.eigen_mode() && std::exchange(controls_.hardmonitor, false))
    front_end().okdlg("", "HARDMONITOR is not supported in Eigenvalue problems.");
  problem_.assign_panes(problem_.eigen_mode(), controls_.hardmonitor);
  if (first) job_.view.create_panes(problem_.pane_count);
  for (const Plot& plot : problem_.plots) {
    if (plot.panenum == 0) continue;
    const std::string mode = plot.modenum > 0 ? " #" + std::to_string(plot.modenum) : "";
    job_.view.set_caption(plot.panenum, plot.title() + mode);
  }
  pipeline_.bind_plots(problem_);
  if (first) pdedata::put_header(problem_);
  job_.view.layout(pdedata::status_items(problem_), job_.worker_count);
  task_list().synchronize();
}

void JobSteps::log_options() {
  static constexpr const char* kOrderNames[] = {"Null", "Linear", "Quadratic", "Cubic"};
  const Controls& c = controls_;
  job_.debug_print("LOG Threads=%d Order=%d Speed=%d Stability=%d\n", job_.worker_count, c.order,
                   c.prefer_speed, c.prefer_stability);
  std::string line =
      format_text("Using %d Threads  %s ", job_.worker_count, kOrderNames[problem_.order_in_force]);
  if (problem_.mixed_orders) {
    for (int v = 1; v <= problem_.variables.size(); ++v)
      line += (v == 1 ? "(" : ",") + std::to_string(problem_.variables[v].order);
    line += ") ";
  }
  if (problem_.time_dependent)
    line += c.prefer_speed ? "speed " : c.prefer_stability ? "stability " : "";
  line += c.error_measure == ErrorMeasure::galerkin ? "Galerkin " : "Curvature ";
  job_.log.write(line + (c.direct ? "MKL\n" : "\n"));
}

Command JobSteps::do_gridgen() {
  TraceScope trace{"control::do_gridgen"};
  const int dimension = problem_.dimension;
  if (dimension < 1 || dimension > 3) Exec_Error(format_text("ILLEGAL DIMENSION %d", dimension));
  control::apply_selects(problem_);
  check_select_override();
  control::order_selection(problem_);
  log_options();
  control::sizes(problem_);

  // Linear fields gain nothing from curved cells.
  if (problem_.order_in_force == 1) controls_.curvegrid = controls_.curveall = false;
  const bool curved = controls_.curvegrid && (problem_.domain_spec.curved || controls_.curveall);
  problem_.geometry_order = curved ? 2 : 1;
  CompMesh& mesh = problem_.mesh;
  mesh.CURVEGRID = controls_.curvegrid;
  mesh.CURVEALL = controls_.curveall;
  mesh.BULGEMIN = controls_.bulgemin;
  mesh.moving = dimension == 2 && controls_.moving;
  mesh.set_basis(dimension, problem_.order_in_force, problem_.geometry_order);
  pdedata::do_status(problem_);

  std::string saved_mesh;
  const bool may_load = controls_.automesh && !controls_.stagegrid && !job_.domain_review;
  const std::string saved_name = job_.files.output_path("_initialmesh.xfr");
  if (!may_load || !job_.files.locate_file(saved_name, saved_mesh)) saved_mesh.clear();
  problem_.mesh_imported = false;
  try {
    pipeline_.build_mesh(problem_, saved_mesh);
  } catch (const RTException& stop) {
    // The user ended the run while the mesher worked: the log would not say that no mesh was made.
    if (stop.category == stop_now || stop.category == stop_quit)
      problem_.log_report("Mesh Generation Interrupted\n");
    throw;
  }
  problem_.log_report(problem_.mesh_imported ? "Mesh Import Complete\n"
                                             : "Mesh Generation Complete\n");

  problem_.region_count = problem_.domain->regions.size();
  mesh.set_basis(dimension, problem_.order_in_force, problem_.geometry_order);
  mesh.mesh_bounds();
  control::ulinks(problem_);
  mesh.build_coefficients();
  if (!problem_.mesh_imported) pipeline_.mesh_dump(problem_);
  return Command::analyse;
}

Command JobSteps::do_analyze() {
  TraceScope trace{"control::do_analyze"};
  if (problem_.optimization.requested && !problem_.optimization.set_up) {
    do_optimize();
    // The first trial may have another shape than the one just meshed.
    if (controls_.stagegrid) return Command::parse;
  }
  pipeline_.analyze(problem_);
  return Command::run;
}

}  // namespace quorvex
