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
}

namespace quorvex::gui {

class EditPage;
class PDEPanel;

/// The plot side of a script page: the pane grid and the side panel live here.
class PDEPage : public wxPanel {
 public:
  explicit PDEPage(wxWindow* owner);
  PDEPanel* pane_grid() const { return pane_grid_; }
  void set_state(const std::string& text);

  bool batch = false;

 private:
  PDEPanel* pane_grid_;
  wxStaticText* state_;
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

  const std::string path;
  std::string name;  ///< without folder
  PageKind kind;
  int mask = 0;
  int mode = 0;
  bool closing = false;

  std::unique_ptr<PDEThread> job;
  EditPage* editor = nullptr;
  PDEPage* plot_page = nullptr;

  // What the job thread shows.
  void edit_mode(EditMode mode) override;
  void active_tab(bool running) override;
  bool show_parse_error(const TextLoc& where, Text message) override;
  void show_run_error(Text caption, Text message, bool attended) override;
  void run_done(Text line) override;
  void hide() override;

 private:
  void note_job_thread();
  PDEPanel* pane_grid() const;
  std::atomic<int> job_thread_number_ = 0;
};

}  // namespace quorvex::gui
