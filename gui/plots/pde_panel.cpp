#include "gui/plots/pde_panel.h"

#include <algorithm>
#include <exception>

#include "baselib/runtime/date_time.h"
#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/mutex.h"
#include "baselib/runtime/thread_context.h"
#include "engine/host/job_state.h"
#include "engine/host/launch_options.h"
#include "gui/base/main_thread.h"
#include "gui/base/top_windows.h"
#include "gui/plots/rotate_controls.h"

namespace quorvex::gui {
namespace {

/// Runs the body on the main thread and waits; what it throws reaches the caller, so that the
/// engine never takes a refused request for done.
template <class Body>
void on_main_and_wait(TaskCode code, Body&& body) {
  std::exception_ptr failure;
  on_main_thread(code, [&] {
    try {
      body();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  if (failure) std::rethrow_exception(failure);
}

constexpr char kReleaseOwner[] = "PDEPanel::release_problem";

}  // namespace

PDEPanel::PDEPanel(wxWindow* page, bool script)
    : wxPanel(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
              "panel"),
      script_page(script),
      panes_(1, nullptr) {
  Bind(wxEVT_SIZE, &PDEPanel::resize_evt, this);
}

PDEPanel::~PDEPanel() = default;

PlotPane* PDEPanel::get_pane(int n) const {
  if (n == 0) return panes_[0];  // the mesh pane draws before the grid panes exist
  if (n < 0 || n > count || n >= static_cast<int>(panes_.size())) return nullptr;
  return panes_[n];
}

void PDEPanel::set_mesh_pane(PlotPane* pane) {
  panes_[0] = pane;
  if (!pane) return;
  pane->panel = this;
  pane->show_mask = pane->default_mask = kShowAll;
  pane->plot_number = 0;
}

// ---------------------------------------------------------------------------------------------
// Any thread

void PDEPanel::createplotpanel(int n, int version) {
  on_main_and_wait(TaskCode::createpanel, [&] { GUIcreateplotpanel(n, version); });
}

void PDEPanel::displayplotgroup(const std::vector<int>& group) {
  on_main_thread(TaskCode::displaygroup, [&] { GUIdisplayplotgroup(group); });
}

void PDEPanel::displayall_anythread() {
  on_main_thread(TaskCode::displayall, [&] { displayall(); });
}

void PDEPanel::redraw_pane(int n) {
  on_main_thread(TaskCode::redrawpane, [&] { GUIredraw(n); });
}

void PDEPanel::showlayout() {
  on_main_thread(TaskCode::showlayout, [&] { GUIshowlayout(); });
}

void PDEPanel::clearplotpanel(bool reshow) {
  on_main_thread(TaskCode::clearplotpanel, [&] { GUIclearplotpanel(reshow); });
}

void PDEPanel::readplot(bfilio& stream, int n, bool redraw) {
  on_main_and_wait(TaskCode::readplot, [&] { GUIreadplot(stream, n, redraw); });
}

void PDEPanel::setcaption_anythread(int n, const std::string& text) {
  on_main_thread(TaskCode::setcaption, [&] { setcaption(n, text); });
}

void PDEPanel::explode(int n) {
  on_main_thread(
      TaskCode::explode,
      [panel = lifeline_.handle(), n] {
        if (PDEPanel* shown = panel.get()) shown->GUIexplode(n);
      },
      Wait::no);
}

void PDEPanel::implode(int n) {
  on_main_thread(
      TaskCode::implode,
      [panel = lifeline_.handle(), n] {
        if (PDEPanel* shown = panel.get()) shown->GUIimplode(n);
      },
      Wait::no);
}

void PDEPanel::release_problem() {
  on_main_thread(TaskCode::destructpde, [&] { GUIrelease_problem(); });
}

// ---------------------------------------------------------------------------------------------
// Main thread

void PDEPanel::GUIcreateplotpanel(int n, int version) {
  hide_about();
  // The count comes from a plot file or from the script; the BigPane's number bounds it.
  if (n < 0 || n >= kBigPaneNumber) Fatal_Error("CORRUPTED PLOTFILE");
  if (maximised > n) GUIimplode(maximised);
  for (int i = n + 1; i <= count; ++i)
    if (PlotPane* pane = panes_[i]) {
      pane->show_mask = 0;
      pane->Hide();
    }
  count = n;
  if (static_cast<int>(panes_.size()) <= n) panes_.resize(n + 1, nullptr);
  for (int i = 1; i <= n; ++i) {
    PlotPane*& pane = panes_[i];
    if (!pane) {
      pane = new PlotPane(this, i, i == n ? "Debug" : format_text("Plot%d", i), version);
      pane->Hide();
    }
    pane->panel = this;
    pane->version = version;
    pane->show_mask = pane->default_mask = kShowAll;
  }
  if (!big_pane) {
    big_pane = new PlotPane(this, kBigPaneNumber, "BigPane", version);
    big_pane->Hide();
  }
  big_pane->panel = this;
  big_pane->version = version;
}

void PDEPanel::GUIclearplotpanel(bool reshow) {
  for (int i = 1; i <= count; ++i)
    if (PlotPane* pane = panes_[i]) {
      pane->show_mask = 0;
      pane->Hide();
    }
  shown = 0;
  if (reshow) GUIshowlayout();
}

void PDEPanel::GUIdisplayplotgroup(const std::vector<int>& group) {
  for (int i = 1; i <= count; ++i) {
    PlotPane* pane = panes_[i];
    if (!pane) continue;
    if (pane->show_mask != 0 && std::ranges::find(group, i) == group.end()) pane->Hide();
    pane->show_mask = 0;
  }
  int members = 0;
  const int considered = std::min(static_cast<int>(group.size()), std::max(count, 0));
  for (int k = 0; k < considered; ++k) {
    PlotPane* pane = group[k] >= 1 ? get_pane(group[k]) : nullptr;
    if (!pane || pane->show_mask != 0) continue;  // no such pane, or named twice
    pane->show_mask = pane->default_mask;
    ++members;
  }
  shown = members;
  const wxSize size = GetClientSize();
  GUIlayout(size.x, size.y);
  GUIshowlayout();
}

void PDEPanel::displayall() {
  shown = 0;
  for (int i = 1; i <= count; ++i)
    if (PlotPane* pane = panes_[i]) {
      pane->show_mask = pane->default_mask;
      ++shown;
    }
  const wxSize size = GetClientSize();
  GUIlayout(size.x, size.y);
  GUIshowlayout();
}

void PDEPanel::GUIredraw(int n) {
  const std::uint32_t start = elapsed_ms(0);
  if (n == maximised && big_pane) {
    big_pane->PlotWindow::changed();
    if (maximised == 0 && panes_[0]) panes_[0]->PlotWindow::changed();
  } else if (PlotPane* pane = get_pane(n)) {
    pane->changed();
  }
  if (timing_flag) cprint("GUIredraw = %d ms\n", static_cast<int>(elapsed_ms(start)));
}

void PDEPanel::place_big_pane(int w, int h) {
  const PaneBox box = big_pane_box(w, h);
  big_pane->SetSize(box.x, box.y, std::max(box.width, 1), std::max(box.height, 1));
  big_pane->Layout();
}

void PDEPanel::GUIlayout(int w, int h) {
  if (big_pane) {
    place_big_pane(w, h);
    big_pane->Hide();
  }
  maximised = -1;
  layout_done = true;
  if (shown > 0) {
    grid.packpanes(shown, w, h);
    if (grid.columns > 0) {
      int k = 0;
      for (int i = 1; i <= count; ++i) {
        PlotPane* pane = panes_[i];
        if (!pane || pane->show_mask == 0) continue;
        const PaneBox box = grid.cell(k++);
        pane->SetSize(box.x, box.y, box.width, box.height);
        pane->Layout();
      }
    }
  }
  Layout();
}

void PDEPanel::GUIshowlayout() {
  if (count >= 0) {
    if (big_pane) big_pane->Hide();
    for (int i = 1; i <= count; ++i) {
      PlotPane* pane = panes_[i];
      if (!pane) continue;
      if (pane->show_mask != 0) {
        pane->Layout();
        pane->Show();
        pane->repaint();
      } else {
        pane->Hide();
      }
    }
    maximised = -1;
  }
  // The side panel shows the view pane in place of the mesh pane while the rotation is up.
  if (PlotPane* mesh = panes_[0]; mesh && !(rotation && rotation->active))
    mesh->Show(mesh->show_mask != 0);
  Show();
  Refresh();
}

void PDEPanel::setcaption(int n, const std::string& text) {
  if (n < 1 || n > count || !panes_[n]) return;
  panes_[n]->set_caption(text);
  if (n == maximised && big_pane) big_pane->set_caption(text);
}

void PDEPanel::GUIexplode(int n) {
  hide_about();
  const wxSize size = GetClientSize();
  PlotPane* pane = get_pane(n);
  if (!pane || pane->show_mask == 0 || !big_pane) return;
  if (maximised < 0)
    for (int i = 1; i <= count; ++i)
      if (panes_[i]) panes_[i]->Hide();
  // The BigPane looks its pane up by this number whenever it paints or exports.
  big_pane->pane_number = n;
  big_pane->default_mask = pane->default_mask;
  big_pane->show_mask = pane->show_mask;
  big_pane->pen_width = pane->pen_width.load();
  big_pane->version = pane->version;
  big_pane->copy_caption(*pane);
  if (!layout_done) {
    place_big_pane(size.x, size.y);
    layout_done = true;
  }
  big_pane->Show();
  big_pane->PlotWindow::changed();
  maximised = n;
  if (!launch_options().silent) big_pane->focus_picture();
}

void PDEPanel::GUIimplode(int n) {
  if (n < 0 || n > count) return;
  hide_about();
  if (n != maximised) return;
  maximised = -1;
  if (big_pane) big_pane->Hide();
  GUIshowlayout();
}

void PDEPanel::GUIreadplot(bfilio& stream, int n, bool redraw) {
  PlotPane* pane = get_pane(n);
  if (!pane) return;
  if (!pane->owns_lists()) make_page_list(*pane, PaneGeometry{}, kPlotVersion);
  PageList& lists = *pane->page_list();
  lists.read(stream, n);
  lists.swap();
  if (redraw) pane->changed();
}

void PDEPanel::close_rotation() {
  if (rotation && rotation->active) rotation->cancel();
}

void PDEPanel::release_lock(const char* owner) {
  if (Mutex* lock = std::exchange(held_lock, nullptr)) lock->unlock(owner);
}

void PDEPanel::GUIrelease_problem() {
  if (rotation) rotation->forget_pane();
  release_lock(kReleaseOwner);
  const auto forget = [](PlotPane* pane) {
    if (!pane) return;
    pane->plot = nullptr;
    pane->viewpoint.reset();
  };
  for (PlotPane* pane : panes_) forget(pane);
  forget(big_pane);
}

// ---------------------------------------------------------------------------------------------
// Setters for engine threads

void PDEPanel::set_plot_numbers(int n, int plot_number, int sequence, int frame) {
  if (n < 1 || n > count || !panes_[n]) return;
  panes_[n]->plot_number = plot_number;
  panes_[n]->sequence = sequence;
  panes_[n]->frame_counter = frame;
}

void PDEPanel::set_frame_counter(int n, int frame) {
  if (n >= 1 && n <= count && panes_[n]) panes_[n]->frame_counter = frame;
}

void PDEPanel::set_plot(int n, PaneContent* plot) {
  if (n >= 1 && n <= count && panes_[n]) panes_[n]->plot = plot;
}

void PDEPanel::set_rotatable(int n, bool flag) {
  if (PlotPane* pane = get_pane(n)) pane->rotatable = flag;
}

void PDEPanel::set_pen_width(int n, int width) {
  if (n >= 1 && n <= count && panes_[n]) panes_[n]->pen_width = width;
}

// ---------------------------------------------------------------------------------------------
// Plot-file lists

void PDEPanel::make_page_lists(const PaneGeometry& geometry, int version) {
  for (int i = 0; i <= count; ++i)
    if (PlotPane* pane = get_pane(i)) make_page_list(*pane, geometry, version);
}

void PDEPanel::make_page_list(PlotPane& pane, const PaneGeometry& geometry, int version) {
  pane.make_own_lists(geometry, version);
}

void PDEPanel::free_page_lists() {
  for (int i = 0; i <= count; ++i)
    if (PlotPane* pane = get_pane(i)) pane->free_own_lists();
}

void PDEPanel::resize_evt(wxSizeEvent& event) {
  event.Skip();
  if (count < 0) return;
  const wxSize size = GetClientSize();
  if (maximised < 0) {
    GUIlayout(size.x, size.y);
    GUIshowlayout();
  } else {
    layout_done = false;
    GUIexplode(maximised);
  }
}

}  // namespace quorvex::gui
