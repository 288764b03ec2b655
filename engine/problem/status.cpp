#include "engine/problem/status.h"

#include "baselib/runtime/thread_context.h"

namespace quorvex::pdedata {
namespace {

/// Writes the lines anew under the lines' lock, so that the painter never sees them half done.
class StatusLines {
 public:
  StatusLines(const PDEData& problem, const char* owner)
      : p_(problem), view_(problem.job.view), hold_(view_, owner) {
    view_.clear_report(1, true);
    p_.job.report_elapsed(true);
    if (p_.controls.stages > 0) count("Stage", p_.stage);
  }

  void count(const char* label, long long n) { view_.report_int(0, label, n, true); }
  void real(const char* label, double x) { view_.report_real(0, label, true, x); }
  void note(const char* label) { view_.report(0, label, "", true); }

  void mesh_size() {
    const int cells = p_.mesh.live_cells();
    const long long dof = p_.mesh.coefficients();
    const AllocCounter* memory = thread_context().alloc_counter;
    count("Nodes", p_.mesh.live_nodes());
    count(cells < p_.controls.cell_limit ? "Cells" : "Cells>Limit", cells);
    count("DOF", dof);
    count("Unknowns", dof * p_.nvars + p_.nglobals + p_.nconstraints);
    count("Mem(K)", memory ? *memory / 1024 : 0);
  }
  void grid_and_errors() {
    count("Grid", p_.grid_number);
    mesh_size();
    real("RMS Error", p_.rms_error);
    real("Max Error", p_.max_error);
  }
  void table_error() {
    if (p_.table_error.pending()) note("TABLE RANGE Error");
  }
  void active_set() {
    if (p_.active_set > 0) count("PDE set", p_.active_set);
    if (p_.active_set < 0) note("Final set");
  }

 private:
  const PDEData& p_;
  JobView& view_;
  StatusLock hold_;
};

}  // namespace

void ss_status(const PDEData& problem) {
  StatusLines lines{problem, "pdedata::ss_status"};
  lines.grid_and_errors();
  if (!problem.formulas.resolve_list.empty()) lines.real("Resolve Error", problem.resolve_error);
  lines.table_error();
  lines.active_set();
  if (problem.active_set == 0) lines.note("");
}

void tr_status(const PDEData& problem) {
  StatusLines lines{problem, "pdedata::tr_status"};
  lines.count("Cycle", problem.cycle);
  lines.real("Time", problem.current_time());
  lines.real("Dt", problem.dt);
  lines.mesh_size();
  lines.real("RMS XError", problem.rms_error);
  lines.real("Max XError", problem.max_error);
  lines.real("RMS TError", problem.rms_terror);
  lines.real(problem.terror_is_global ? "Max TError(G)" : "Max TError", problem.max_terror);
  lines.table_error();
  lines.active_set();
}

void eig_status(const PDEData& problem) {
  StatusLines lines{problem, "pdedata::eig_status"};
  lines.grid_and_errors();
  lines.table_error();
}

void do_status(const PDEData& problem) {
  (problem.time_dependent ? tr_status : problem.eigen_mode() ? eig_status : ss_status)(problem);
}

unsigned status_items(const PDEData& problem) {
  const unsigned always =
      StatusItem::progress | StatusItem::convergence | StatusItem::nodes | StatusItem::error;
  return problem.time_dependent ? always | StatusItem::timestep : always;
}

}  // namespace quorvex::pdedata
