// The column on the left of a job's plots: status lines, worker threads, progress gauge, status
// plots and, on script pages, the small "Mesh" and "View" panes with the rotation controls.
#pragma once

#include <wx/panel.h>

#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "engine/host/job_view.h"
#include "gui/plots/rotate_controls.h"

class wxStaticBitmap;
class wxBoxSizer;

namespace quorvex::gui {

class PlotPane;
class Progress;
class StatusPad;
class StatusPlot;

class SidePanel : public wxPanel, public RotationHost {
 public:
  /// The page passes a size of 180 pixels by its client height.
  SidePanel(wxWindow* page, bool small_panes, const wxPoint& position, const wxSize& size);
  ~SidePanel() override;

  static constexpr int kWidth = 180;

  // Status lines; any thread. `locked` says that the caller holds the lines' lock, through
  // `lock_report`.
  /// Line 0 appends; returns the line's number, or 0 for a line beyond the last. A null label or
  /// text keeps that half.
  int report(int line, const std::string* label, const std::string* text, bool locked);
  void clear_report(int first, bool locked);
  void lock_report(const char* owner);
  void unlock_report();
  void replace_all(const std::vector<StatusLine>& lines);

  /// Any thread: shows the items of `mask` (`StatusItem` bits) and, when `threads` > 0, the
  /// thread picture; waits until the main thread has laid out the panel.
  void resizesidepanel(unsigned mask, int threads);
  void GUIresizesidepanel(int threads);

  /// Main thread, from the notebook's tick: repaints what changed.
  void refresh();

  // Status plots; any thread.
  StatusPlot& plot(StatusPlotKind kind) const;
  void start_errorplot(int traces, const std::vector<ErrorTarget>& targets);

  Progress& progress() const { return *progress_; }
  StatusPad& pad() const { return *pad_; }
  wxStaticBitmap& thread_picture() const { return *threads_; }
  bool has_small_panes() const { return small_panes_; }
  /// The "Mesh" pane of a script page, which shows the status drawing; null on other pages.
  PlotPane* mesh_pane() const { return mesh_; }
  /// The "View" pane of a script page, which shows the rotation's orientation cube; null on other
  /// pages.
  PlotPane* view_pane() const { return view_; }
  /// The rotation controls at the foot of a script page's column; null on other pages.
  RotateControls* rotation_controls() const { return rotation_; }
  /// Shows the "View" pane and the controls in place of the "Mesh" pane while they are up.
  void show_rotation(bool active) override;

  /// Which of the two small panes a re-layout shows.
  bool mesh_in_front = true;

 private:
  void size_evt(wxSizeEvent& event);

  const bool small_panes_;
  StatusPad* pad_;
  wxStaticBitmap* threads_;
  Progress* progress_;
  std::array<StatusPlot*, 4> plots_{};  ///< by `StatusPlotKind`
  PlotPane* mesh_ = nullptr;
  PlotPane* view_ = nullptr;
  RotateControls* rotation_ = nullptr;
  std::atomic<int> last_threads_ = 0;
};

}  // namespace quorvex::gui
