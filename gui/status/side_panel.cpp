#include "gui/status/side_panel.h"

#include <wx/sizer.h>
#include <wx/statbmp.h>

#include <algorithm>

#include "graphics/page_list.h"
#include "gui/art/thread_pictures.h"
#include "gui/base/main_thread.h"
#include "gui/plots/plot_pane.h"
#include "gui/status/progress.h"
#include "gui/status/status_pad.h"
#include "gui/status/status_plot.h"

namespace quorvex::gui {

SidePanel::SidePanel(wxWindow* page, bool small_panes, const wxPoint& position, const wxSize& size)
    : wxPanel(page, wxID_ANY, position, size, wxTAB_TRAVERSAL | wxNO_BORDER, "SidePanel"),
      small_panes_(small_panes) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  pad_ = new StatusPad(this);
  pad_->set_size(kWidth, 220);
  sizer->Add(pad_, 15, wxEXPAND);
  threads_ = new wxStaticBitmap(this, wxID_ANY, gui::thread_picture(1));
  threads_->Hide();
  sizer->Add(threads_, 0, wxALIGN_CENTER_HORIZONTAL);
  progress_ = new Progress(this);
  sizer->Add(progress_, 2, wxEXPAND);
  // The order of the column: mesh size above convergence, error and time step.
  for (StatusPlotKind kind : {StatusPlotKind::nodes, StatusPlotKind::convergence,
                              StatusPlotKind::error, StatusPlotKind::timestep}) {
    plots_[static_cast<int>(kind)] = new StatusPlot(this, kind);
    sizer->Add(plots_[static_cast<int>(kind)], 5, wxEXPAND);
  }
  sizer->AddStretchSpacer(1);
  if (small_panes_) {
    mesh_ = new PlotPane(this, 0, "Mesh", kPlotVersion);
    view_ = new PlotPane(this, 0, "View", kPlotVersion);
    for (PlotPane* small : {mesh_, view_}) {
      small->SetMinSize(wxSize(kWidth, kWidth));
      small->Hide();
      sizer->Add(small, 0, wxEXPAND);
    }
    view_->show_mask = view_->default_mask = kShowAll;
    rotation_ = new RotateControls(this, *view_, *this);
    sizer->Add(rotation_, 0, wxEXPAND);
  } else {
    sizer->Add(new wxPanel(this, wxID_ANY), 30, wxEXPAND);
  }
  sizer->SetMinSize(wxSize(kWidth, 600));
  SetSizer(sizer);
  sizer->FitInside(this);
  Bind(wxEVT_SIZE, &SidePanel::size_evt, this);
  Show();
}

SidePanel::~SidePanel() { progress_->Hide(); }

int SidePanel::report(int line, const std::string* label, const std::string* text, bool locked) {
  return pad_->lines.report(line, label, text, locked);
}

void SidePanel::clear_report(int first, bool locked) { pad_->lines.clear_from(first, locked); }

void SidePanel::lock_report(const char* owner) { pad_->lines.lock(owner); }

void SidePanel::unlock_report() { pad_->lines.unlock(); }

void SidePanel::replace_all(const std::vector<StatusLine>& lines) {
  pad_->lines.replace_all(lines);
}

StatusPlot& SidePanel::plot(StatusPlotKind kind) const { return *plots_[static_cast<int>(kind)]; }

void SidePanel::start_errorplot(int traces, const std::vector<ErrorTarget>& targets) {
  StatusHistory& errors = plot(StatusPlotKind::error).history;
  if (targets.empty())
    errors.reset(traces);
  else if (targets.size() == 1)
    errors.start_errorplot(traces, targets[0].limit, targets[0].floor);
  else
    errors.start_errorplot2(traces, targets[0].limit, targets[0].floor, targets[1].limit,
                            targets[1].floor);
}

void SidePanel::resizesidepanel(unsigned mask, int threads) {
  progress_->state.set_visible(mask & StatusItem::progress);
  plot(StatusPlotKind::convergence).visible = mask & StatusItem::convergence;
  plot(StatusPlotKind::nodes).visible = mask & StatusItem::nodes;
  plot(StatusPlotKind::error).visible = mask & StatusItem::error;
  plot(StatusPlotKind::timestep).visible = mask & StatusItem::timestep;
  if (threads > 0) last_threads_ = threads;
  on_main_thread(TaskCode::sidepanelresize, [this, threads] {
    GUIresizesidepanel(threads);
    Refresh();
  });
}

void SidePanel::GUIresizesidepanel(int threads) {
  pad_->layout();
  progress_->Show(progress_->state.visible());
  for (StatusPlot* shown : plots_) shown->Show(shown->visible);
  if (threads > 0) {
    threads_->SetBitmap(gui::thread_picture(std::min(threads, 9)));
    threads_->Show();
  }
  if (mesh_) mesh_->Show(mesh_in_front);
  if (view_) view_->Show(!mesh_in_front);
  Layout();
  pad_->lines.mark_changed();
}

void SidePanel::show_rotation(bool active) {
  mesh_in_front = !active;
  if (rotation_) rotation_->Show(active);
  GUIresizesidepanel(last_threads_);
}

void SidePanel::size_evt(wxSizeEvent& event) {
  event.Skip();
  GUIresizesidepanel(small_panes_ ? last_threads_.load() : 0);
}

void SidePanel::refresh() {
  if (pad_->lines.take_changed()) pad_->Refresh();
  if (progress_->state.visible() && progress_->state.dirty()) {
    // A phase started by the job thread shows the gauge here.
    if (!progress_->IsShown()) {
      progress_->Show();
      Layout();
    }
    progress_->show_state();
    progress_->Refresh();
    progress_->Update();
  }
  for (StatusPlotKind kind : {StatusPlotKind::convergence, StatusPlotKind::nodes,
                              StatusPlotKind::error, StatusPlotKind::timestep}) {
    StatusPlot& shown = plot(kind);
    if (shown.history.take_changed()) shown.area()->Refresh();
  }
}

}  // namespace quorvex::gui
