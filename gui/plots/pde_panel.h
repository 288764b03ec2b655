// The area of a plot page that shows the panes of the current group in a grid, or one of them
// maximised. Engine threads use the forms without the GUI prefix and the setters; the rest is
// for the main thread.
#pragma once

#include <wx/panel.h>

#include <atomic>
#include <string>
#include <vector>

#include "baselib/runtime/bfilio.h"
#include "graphics/page_list.h"
#include "gui/base/main_thread.h"
#include "gui/plots/pane_grid.h"
#include "gui/plots/plot_pane.h"

namespace quorvex {
class JobState;
class Mutex;
}  // namespace quorvex

namespace quorvex::gui {

class RotateControls;

class PDEPanel : public wxPanel {
 public:
  /// Script pages have the side panel's mesh pane as pane 0.
  PDEPanel(wxWindow* page, bool script_page);
  ~PDEPanel() override;

  /// Grid panes, -1 before the first creation.
  int count = -1;
  /// Panes in the current group.
  int shown = 0;
  /// The pane that the BigPane shows, -1 while the grid is up.
  int maximised = -1;
  PaneGrid grid;
  PlotPane* big_pane = nullptr;
  bool layout_done = false;
  /// The job whose plot lock the menus and the rotation take; null on viewer pages.
  std::atomic<JobState*> job = nullptr;
  /// The plot lock while a pane's menu or the rotation controls hold it.
  Mutex* held_lock = nullptr;
  /// The rotation controls of the page's side panel, when it has them.
  RotateControls* rotation = nullptr;
  const bool script_page;

  /// The pane of this number (0 .. count), or null. Pane 0 is there before the others.
  PlotPane* get_pane(int n) const;
  /// Makes `pane` entry 0, the side panel's mesh pane.
  void set_mesh_pane(PlotPane* pane);

  // Any thread; each waits for the main thread, except explode and implode.
  void createplotpanel(int count, int version);
  void displayplotgroup(const std::vector<int>& group);
  void displayall_anythread();
  void redraw_pane(int n);
  void showlayout();
  void clearplotpanel(bool reshow);
  void readplot(bfilio& stream, int n, bool redraw);
  void setcaption_anythread(int n, const std::string& text);
  void explode(int n);
  void implode(int n);
  /// Lets go of everything that points into the job's problem, which is about to be deleted:
  /// closes the rotation controls, releases a held plot lock and forgets every plot.
  void release_problem();

  // Main thread.
  /// A count of `kBigPaneNumber` or more is refused as a damaged plot file.
  void GUIcreateplotpanel(int count, int version);
  void GUIdisplayplotgroup(const std::vector<int>& group);
  void displayall();
  void GUIredraw(int n);
  void GUIlayout(int w, int h);
  void GUIshowlayout();
  void GUIclearplotpanel(bool reshow);
  void GUIreadplot(bfilio& stream, int n, bool redraw);
  void setcaption(int n, const std::string& text);
  void GUIexplode(int n);
  void GUIimplode(int n);
  void GUIrelease_problem();
  /// Closes the rotation controls when they are up, which releases the plot lock.
  void close_rotation();
  /// Releases the plot lock that the panel holds, if it holds one.
  void release_lock(const char* owner);

  // Setters for engine threads: plain values that the main thread reads when it paints.
  void set_plot_numbers(int n, int plot_number, int sequence, int frame);
  void set_frame_counter(int n, int frame);
  void set_plot(int n, PaneContent* plot);
  void set_rotatable(int n, bool flag);
  void set_pen_width(int n, int width);

  // The lists of plot-file panes, which the panes own.
  void make_page_lists(const PaneGeometry& geometry, int version);
  void make_page_list(PlotPane& pane, const PaneGeometry& geometry, int version);
  void free_page_lists();

 private:
  void resize_evt(wxSizeEvent& event);
  void place_big_pane(int w, int h);

  /// Entry 0 is the mesh pane or null; 1 .. count the grid panes. It grows with the count.
  std::vector<PlotPane*> panes_;
  Lifeline<PDEPanel> lifeline_{this};
};

}  // namespace quorvex::gui
