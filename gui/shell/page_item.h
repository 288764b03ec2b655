// One tab of the job notebook and everything that belongs to its file.
#pragma once

#include <wx/panel.h>

#include <atomic>
#include <memory>
#include <string>

#include "engine/host/job_view.h"
#include "gui/shell/page_stack.h"

class wxStaticText;

namespace quorvex {
class PDEThread;
class ViewThread;
}  // namespace quorvex

namespace quorvex::gui {

class EditPage;
class PDEPanel;
class SidePanel;
struct ParseReport;
class ViewPage;

/// The plot side of a script page: the pane grid and the side panel live here.
class PDEPage : public wxPanel {
 public:
  explicit PDEPage(wxWindow* owner);
  PDEPanel* pane_grid() const { return pane_grid_; }
  void set_state(const std::string& text);
  SidePanel* side_panel() const { return side_panel_; }

  bool batch = false;

 private:
  PDEPanel* pane_grid_;
  wxStaticText* state_;
  SidePanel* side_panel_;
};

class PageItem : public wxPanel, public JobView {
 public:
  PageItem(wxWindow* parent, const std::string& path, PageKind kind);
  ~PageItem() override;

  /// Offers to save, or to interrupt a running job. False when the page stays.
  bool oktoclose();
  /// Offers to save changed text. False when the user keeps the page.
  bool savechanges();
  /// Asks the job to end; the page goes when its thread has ended.
  void force_close();
  void start_run(bool review);

  // The plot panes.
  void create_panes(int count) override;
  void clear_panes() override;
  void show_group(const std::vector<int>& panes) override;
  void show_all() override;
  void set_caption(int pane, Text caption) override;
  void bind_plot(int pane, PaneContent& content) override;
  void set_rotatable(int pane, bool flag) override;
  void set_export_sequence(int pane, int number) override;
  void set_pen_width(int pane, int width) override;
  quorvex::PlotPane* pane(int number) override;
  void release_problem() override;
  /// Closes the rotation controls, whose plot lock would stop the job.
  void close_rotation();

  const std::string path;
  std::string name;  ///< without folder
  PageKind kind;
  int mask = 0;
  int mode = 0;
  bool closing = false;
  bool hidden = false;  ///< hidden while its job closes

  std::unique_ptr<PDEThread> job;
  EditPage* editor = nullptr;
  PDEPage* plot_page = nullptr;
  // A plot file's page: its viewer thread and what the thread shows.
  std::unique_ptr<ViewThread> viewer;
  ViewPage* view_page = nullptr;

  // What the job thread shows.
  void edit_mode(EditMode mode) override;
  void active_tab(bool running) override;
  bool show_parse_error(const TextLoc& where, Text message) override;
  void show_run_error(Text caption, Text message, bool attended) override;
  void show_warning(Text caption, Text message) override;
  void run_done(Text line) override;
  void hide() override;
  /// Shows a parse error in the editor of the file it is in. Main thread.
  void catch_parse_error(const TextLoc& where, ParseReport& report);

  // The side panel: progress, status lines and status plots.
  void start_progress(Text phase, int total, bool percent) override;
  void update_progress(int position) override;
  void increment_progress(int steps) override;
  void idle_progress() override;
  void layout(unsigned status_items, int threads) override;
  int report_line(int line, const std::string* label, const std::string* text,
                  bool locked) override;
  void clear_report(int first, bool locked) override;
  void lock_status(const char* owner) override;
  void unlock_status() override;
  void setup_plot(StatusPlotKind kind, int traces) override;
  void clear_plot(StatusPlotKind kind) override;
  void start_convergence(int traces, double floor) override;
  void start_errorplot(int traces, const std::vector<ErrorTarget>& targets) override;
  void push_xy(StatusPlotKind kind, int trace, double y) override;
  void rename_plot(StatusPlotKind kind, Text title) override;
  void sync_plot(StatusPlotKind kind) override;
  quorvex::PlotPane* status_pane(StatusWindow window) override;
  void bind_status(PaneContent& content) override;

 private:
  SidePanel* side_panel() const;
  /// The panel whose status lines the job thread holds locked; null while none.
  SidePanel* locked_panel_ = nullptr;
  void note_job_thread();
  PDEPanel* pane_grid() const;
  std::atomic<int> job_thread_number_ = 0;
};

}  // namespace quorvex::gui
