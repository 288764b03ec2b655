// All the plots of a problem, and the histories that outlive a problem object.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/problem/plot_base.h"
#include "engine/problem/plot_request.h"
#include "engine/problem/record_list.h"

namespace quorvex {

using PlotVector = RecordList<Plot>;
using PlotTimeVector = RecordList<PlotTimeRecord>;

inline constexpr int kEigenSummaryNumber = 999;

struct PlotSetup {
  PlotVector plots;
  PlotBaseVector plot_grids;
  PlotTimeVector plot_times;
  /// Collects every SUMMARY of an eigenvalue problem; it is in no list.
  std::unique_ptr<Plot> eigen_summary;

  // Plot numbers. A history is also in the list of its section.
  NVector monitor_list;
  NVector plot_list;
  NVector export_list;
  NVector history_list;
  NVector cell_error_plots;  ///< those that read the cells' errors

  DVector history_times;      ///< the time or stage of each history sample
  DVector export_times;       ///< of all EXPORT ONLY clauses, ascending
  double last_plot_time = 0;  ///< stands in for a missing end time
  Viewpoint viewpoint;        ///< SELECT VIEWPOINT or VIEWANGLE
  Viewpoint status_viewpoint;

  // Set by `assign_panes`.
  std::vector<int> monitor_panes;
  std::vector<int> plot_panes;
  int pane_count = 0;  ///< with the pane of the eigenvalue summary, which is the first
  int slot_count = 0;  ///< the last `fileslot` handed out

  /// Numbers the panes, and the slots in the plot file, which monitors get only if `hardmonitor`.
  void assign_panes(bool eigenvalue_problem, bool hardmonitor);
  /// Empties every HISTORY series, keeping its shape, for a run that starts again at its start.
  void clear_histories();
};

/// The HISTORY series and frame counts of earlier stages, for a job that parses every stage anew.
class HistoryStore {
 public:
  struct PlotEntry {
    bool is_history = false;
    int framecount = 0;
    bool file_begun = false;
    DVector3 values;  ///< [function][point][sample]
    DVector abscissas;
  };
  struct Row {
    DVector times;
    std::vector<PlotEntry> plots;  ///< plot n at n - 1
  };

  void save_histories(const PlotSetup& setup, int row);
  /// Does nothing when the row was never saved.
  void restore_histories(PlotSetup& setup, int row) const;
  /// In a staged run through time a merged export keeps one file for the whole run: the requests
  /// of a new stage go on at the end of the files that the stages before began.
  void continue_merged_files(PlotSetup& setup, int row) const;
  /// Null when the row was never saved.
  const Row* find(int row) const;

 private:
  std::map<int, Row> rows_;
};

}  // namespace quorvex
