#include "engine/meshgen/meshing_context.h"

#include "engine/host/front_end.h"

namespace quorvex {

MeshPictures& MeshPictures::none() {
  static MeshPictures silent;
  return silent;
}

SizeControls MeshingContext::size_controls(double growth, int feature_induction) const {
  return {controls.gridarc,    growth,
          controls.aspect,     controls.min_feature,
          controls.proximity,  feature_induction,
          controls.cell_limit, spacing};
}

void MeshingContext::report_failure(const std::string& message) const {
  if (trial) return;
  job.debug_print("%s\n", message.c_str());
  job.mark_failed();
  job.pause_quit(message, true);
  job.raise_stop_level(stop_grids);
}

void MeshingContext::show_note(const std::string& caption, const std::string& message) const {
  job.debug_print("%s: %s\n", caption.c_str(), message.c_str());
  if (!job.unattended()) front_end().okdlg(caption, message);
}

void MeshingContext::plot_counts(int nodes, int cells) const {
  job.view.push_xy(StatusPlotKind::nodes, 0, nodes);
  job.view.push_xy(StatusPlotKind::nodes, 1, cells);
  job.view.sync_plot(StatusPlotKind::nodes);
}

MeshProgress::MeshProgress(const MeshingContext& context, const CompMesh& mesh,
                           const std::string& phase)
    : context_(context),
      mesh_(mesh),
      nodes_(context.job.view, "Nodes"),
      cells_(context.job.view, "Cells") {
  context.job.view.setup_plot(StatusPlotKind::nodes, 2);
  context.job.view.start_progress(phase, 100, true);
}

void MeshProgress::report_progress() {
  const double percent =
      mesh_.total_measure > 0 ? 100 * mesh_.measure_so_far / mesh_.total_measure : 0;
  if (!(percent >= reported_ + 1) || reported_ == 100) return;
  reported_ = static_cast<int>(std::min(percent, 100.0));
  context_.job.tick();
  context_.job.view.update_progress(reported_);
  context_.plot_counts(mesh_.live_nodes(), mesh_.live_cells());
  nodes_.set(mesh_.live_nodes());
  cells_.set(mesh_.live_cells());
}

}  // namespace quorvex
