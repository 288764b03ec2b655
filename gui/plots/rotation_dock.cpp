#include "gui/plots/rotation_dock.h"

#include <wx/sizer.h>

#include "graphics/page_list.h"
#include "gui/plots/pde_panel.h"
#include "gui/plots/plot_pane.h"

namespace quorvex::gui {
namespace {

constexpr int kDockWidth = 190;

}  // namespace

RotationDock::RotationDock(PDEPanel& panel)
    : wxPanel(&panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxTAB_TRAVERSAL | wxBORDER_SIMPLE),
      panel_(panel) {
  SetBackgroundColour(*wxWHITE);
  view_ = new PlotPane(this, 0, "View", kPlotVersion);
  view_->plot_number = 0;
  view_->show_mask = view_->default_mask = kShowAll;
  view_->SetMinSize(wxSize(kDockWidth - 10, (kDockWidth - 10) * 3 / 4));
  controls_ = new RotateControls(this, *view_, *this);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(view_, 0, wxEXPAND | wxALL, 4);
  sizer->Add(controls_, 0, wxEXPAND);
  SetSizer(sizer);
  Hide();
}

void RotationDock::show_rotation(bool active) {
  if (!active) {
    Hide();
    return;
  }
  controls_->Show();
  GetSizer()->Layout();
  const wxSize wanted = GetSizer()->GetMinSize();
  const wxSize room = panel_.GetClientSize();
  SetSize(4, std::max(0, room.y - wanted.y - 4), kDockWidth, wanted.y);
  Layout();
  Show();
  Raise();
}

}  // namespace quorvex::gui
