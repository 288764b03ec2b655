// The page of a plot-file viewer: the side panel and the pane grid, shown by the viewer thread.
#pragma once

#include <wx/panel.h>

#include <atomic>
#include <functional>
#include <vector>

#include "gui/viewer/view_surface.h"

namespace quorvex::gui {

class PDEPanel;
class SidePanel;

class ViewPage : public wxPanel, public ViewSurface {
 public:
  /// `close_page` runs on the main thread once the viewer thread has closed the file.
  ViewPage(wxWindow* owner, std::function<void()> close_page);

  SidePanel& side_panel() const { return *side_panel_; }
  PDEPanel& panes() const { return *panes_; }

  /// Shows the frame selector; true when a frame was picked. Main thread.
  bool select_frame();
  /// Forgets the frame picked last.
  void clear_selection() { picked_ = 0; }
  /// What to do on the main thread each time a load has ended: told whether a frame is shown.
  void when_loaded(std::function<void(bool)> then) { after_load_ = std::move(then); }

  // The viewer thread's requests.
  void bind() override;
  void create_panes(int count, int version) override;
  void set_grid_visible(bool visible) override;
  void read_pane(bfilio& stream, const PlotRecordHeader& record) override;
  void show_group(const std::vector<int>& panes) override;
  int maximised() override;
  void restore_grid() override;
  void repaint(int pane) override;
  void export_frame(int pane, const MovieExport& how) override;
  void release_lists() override;
  void start_progress(const std::string& phase, int total, bool percent) override;
  void update_progress(int position) override;
  void clear_progress() override;
  void status_lines(const std::vector<StatusLine>& lines) override;
  void build_selector(const std::vector<double>& times) override;
  int selection() override { return picked_; }
  void message(const std::string& text) override;
  void warning(const std::string& text) override;
  void error(const std::string& text) override;
  void loaded(bool shown) override;
  void closed() override;

 private:
  std::function<void()> close_page_;
  SidePanel* side_panel_;
  PDEPanel* panes_;
  std::vector<double> times_;  ///< Of the frames of the last load; main thread.
  std::atomic<int> picked_ = 0;
  std::function<void(bool)> after_load_;  ///< main thread
};

}  // namespace quorvex::gui
