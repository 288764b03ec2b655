#include "engine/problem/plot_setup.h"

#include <algorithm>

#include "baselib/runtime/errors.h"

namespace quorvex {

const char* kind_name(PlotKind kind) {
  static constexpr const char* kNames[] = {"noplot",
                                           "lineout",
                                           "gridplot1",
                                           "gridplot",
                                           "gridplot3",
                                           "contourplot",
                                           "surfaceplot",
                                           "vectorplot",
                                           "flowplot",
                                           "historyplot",
                                           "summaryplot",
                                           "modesummaryplot",
                                           "cdfexport",
                                           "tecpexport",
                                           "tblexport",
                                           "xferexport",
                                           "vtkexport",
                                           "vtklinexport",
                                           ""};
  return kNames[static_cast<int>(kind)];
}

void Plot::setup(int number, PlotKind plot_kind, bool paint, const PlotControls& controls) {
  plotnum = number;
  kind = plot_kind;
  painted = paint;
  notips = controls.notips;
  merge = controls.printmerge;
  notags = controls.notags;
  minmax = controls.minmax;
  loglimit = controls.loglimit;
  ncontours = controls.contours;
  penwidth = controls.penwidth;
  style = {.colour_mode = static_cast<ColourMode>(controls.colour_mode),
           .thermal_colors = controls.thermal_colors,
           .font_family = controls.font_family,
           .font_style = controls.font_style,
           .textsize = controls.textsize,
           .textsize2 = controls.textsize2};
}

std::string Plot::title() const { return captions.empty() ? std::string() : captions[1].str(); }

void PlotSetup::assign_panes(bool eigenvalue_problem, bool hardmonitor) {
  pane_count = slot_count = eigenvalue_problem ? 1 : 0;
  monitor_panes.assign(pane_count, 1);
  plot_panes = monitor_panes;
  if (eigen_summary) eigen_summary->panenum = eigen_summary->fileslot = 1;
  for (int n : monitor_list) {
    if (hardmonitor) plots[n].fileslot = ++slot_count;
    monitor_panes.push_back(plots[n].panenum = ++pane_count);
  }
  for (int n : plot_list) {
    plots[n].fileslot = ++slot_count;
    plot_panes.push_back(plots[n].panenum = ++pane_count);
  }
}

void PlotSetup::clear_histories() {
  history_times = DVector{};
  for (Plot& plot : plots) {
    if (plot.kind != PlotKind::historyplot) continue;
    for (DVector2& function : plot.histvalues)
      for (DVector& series : function) series = DVector{};
    plot.histintegrals.fill(0);
    plot.histvsvalues = DVector{};
  }
}

void HistoryStore::save_histories(const PlotSetup& setup, int row) {
  if (setup.plots.empty()) return;
  Row& saved = rows_[row] = {.times = setup.history_times};
  for (const Plot& plot : setup.plots)
    saved.plots.push_back({plot.kind == PlotKind::historyplot, plot.framecount,
                           plot.stage_file_begun, plot.histvalues, plot.histvsvalues});
}

void HistoryStore::restore_histories(PlotSetup& setup, int row) const {
  const Row* saved = find(row);
  if (!saved) return;
  setup.history_times = saved->times;
  int n = 0;
  for (const PlotEntry& entry : saved->plots) {
    Plot* plot = setup.plots.has(++n) ? &setup.plots[n] : nullptr;
    if (plot) plot->framecount = entry.framecount;
    if (!entry.is_history) continue;
    if (!plot || plot->kind != PlotKind::historyplot) Exec_Error("Inconsistent History Restore");
    // A REPEAT over a staged range can change the shape of the table between stages.
    for (int f = 1; f <= std::min(entry.values.size(), plot->histvalues.size()); ++f)
      for (int p = 1; p <= std::min(entry.values[f].size(), plot->histvalues[f].size()); ++p)
        plot->histvalues[f][p] = entry.values[f][p];
    plot->histvsvalues = entry.abscissas;
  }
}

void HistoryStore::continue_merged_files(PlotSetup& setup, int row) const {
  const Row* saved = find(row);
  if (!saved) return;
  int n = 0;
  for (const PlotEntry& entry : saved->plots)
    if (setup.plots.has(++n) && setup.plots[n].merge)
      setup.plots[n].stage_file_begun = entry.file_begun;
}

const HistoryStore::Row* HistoryStore::find(int row) const {
  const auto found = rows_.find(row);
  return found == rows_.end() ? nullptr : &found->second;
}

}  // namespace quorvex
