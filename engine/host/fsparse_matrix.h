#pragma once

#include "baselib/linalg/sparse_matrix.h"
#include "engine/host/job_state.h"

namespace quorvex {

/// A sparse matrix whose long operations show in a job's view and obey the job's stop requests.
class FSparseMatrix : public SparseMatrix {
 public:
  JobState* job = nullptr;  ///< Without one the hooks do nothing.

  int progress_start(const char* title, int total) const override {
    if (job) job->view.start_progress(title, total);
    return 0;
  }
  void progress_update(int, int count) const override {
    if (job) job->view.update_progress(count);
  }
  void progress_end(int) const override { progress_start("", 100); }
  void show_residual(double relative) const override {
    if (!job) return;
    job->view.push_xy(StatusPlotKind::convergence, 0, relative);
    job->view.sync_plot(StatusPlotKind::convergence);
  }
  void poll() const override {
    if (job) job->tick();
  }
  bool abort_requested() const override { return job && job->stop_level >= stop_solver; }
};

}  // namespace quorvex
