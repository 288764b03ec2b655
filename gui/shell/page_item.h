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
struct ParseReport;

/// The plot side of a script page: the pane grid and the side panel live here.
class PDEPage : public wxPanel {
 public:
  explicit PDEPage(wxWindow* owner);
  void set_state(const std::string& text);

  bool batch = false;

 private:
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

  // What the job thread shows.
  void edit_mode(EditMode mode) override;
  void active_tab(bool running) override;
  bool show_parse_error(const TextLoc& where, Text message) override;
  void show_run_error(Text caption, Text message, bool attended) override;
  void run_done(Text line) override;
  void hide() override;
  /// Shows a parse error in the editor of the file it is in. Main thread.
  void catch_parse_error(const TextLoc& where, ParseReport& report);

 private:
  void note_job_thread();
  std::atomic<int> job_thread_number_ = 0;
};

}  // namespace quorvex::gui
