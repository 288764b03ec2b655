// The notebook of job pages: each tab is a script with its editor, plot page and job thread, or a
// plain text file. It also serves the engine's task list on the main thread.
#pragma once

#include <wx/notebook.h>
#include <wx/timer.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quorvex {
class JobState;
}

namespace quorvex::gui {

class PageItem;

enum class PageKind { script = 1, viewer = 2, text = 3 };

/// The stop menu's items in its order; each one's number is its command identifier.
enum class StopItem : int { now = 1025, solver, modes, iteration, grid, stage, timestep };

/// Bits of a page's mode word.
struct PageMode {
  enum : int { edit = 1, plot = 2, run = 4, idle = 8 };
};

class PageStack : public wxNotebook {
 public:
  explicit PageStack(wxWindow* parent);
  ~PageStack() override;

  /// Null when the page could not be made.
  PageItem* create_job(const std::string& path, PageKind kind, bool batch = false);
  /// Closes the rotation controls of the page's panes when they are up.
  static void close_rotation(PageItem* page);
  /// `review` runs the domain review only.
  void run_job(PageItem* page, bool review);
  void edit_mode(PageItem* page, int flags);
  void set_button_state(PageItem* page, int mask);
  void active_tab(PageItem* page, bool running);
  /// Asks and closes; a script page goes once its job thread has ended.
  void close_file(PageItem* page);
  /// Removes the page of a job that has ended.
  void close_job(PageItem* page);
  /// Asks every page to close, and ends the program once all have gone. False when a page stays.
  bool exit_all();
  PageItem* batch_run(const std::string& path, JobState& master);
  /// Carries out an item of the stop menu on the selected page.
  void stop_job(StopItem item);
  void pause_job();

  PageItem* selected_page() const;
  PageItem* find_page(const std::string& path) const;
  /// The page of a script job; null when it has gone.
  PageItem* find_job(const JobState* job) const;
  /// Hides a page whose job is closing, and shows a neighbour in its place when it was selected.
  void hide_tab(PageItem* page);
  int page_index(const PageItem* page) const;
  void select_quietly(int index);
  /// Saves the editor of `path` when its text has changed. Main thread.
  void save_if_modified(const std::string& path);
  void refresh_editors();
  /// Closes `page` without a question, and opens `path` as a script once the page has gone.
  void reopen_after_close(PageItem* page, const std::string& path);
  /// The filter that the next Open starts with: scripts, plot files, drawings, surfaces, all.
  int last_filter = 0;
  /// Applies the selected page's mask to the main window, or 0 without pages.
  void apply_selected_mask();

 private:
  void on_idle(wxIdleEvent& event);
  /// Repaints what changed in the selected page's side panel.
  void status_tick();
  void on_page_changed(wxBookCtrlEvent& event);
  void on_tab_menu(wxMouseEvent& event);
  void finish_exit();
  /// A viewer page: stopping ends the indexing of the file, keeping the frames read so far, and a
  /// pause holds it while the question is open.
  void stop_reading(PageItem& page);
  void pause_reading(PageItem& page);

  wxTimer timer_;
  std::int64_t tick_ms_ = 0;
  PageItem* menu_page_ = nullptr;
  bool exiting_ = false;
  bool exit_guard_ = false;
  std::vector<std::pair<PageItem*, std::string>> reopen_;
};

}  // namespace quorvex::gui
