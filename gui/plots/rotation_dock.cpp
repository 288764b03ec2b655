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
    : wxMiniFrame(wxGetTopLevelParent(&panel), wxID_ANY, "Rotate", wxDefaultPosition, wxDefaultSize,
                  wxCAPTION | wxCLOSE_BOX | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW),
      panel_(panel) {
  view_ = new PlotPane(this, 0, "View", kPlotVersion);
  view_->plot_number = 0;
  view_->show_mask = view_->default_mask = kShowAll;
  view_->SetMinSize(wxSize(kDockWidth - 10, (kDockWidth - 10) * 3 / 4));
  controls_ = new RotateControls(this, *view_, *this);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(view_, 0, wxEXPAND | wxALL, 4);
  sizer->Add(controls_, 0, wxEXPAND);
  SetSizer(sizer);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
    if (controls_->active) controls_->cancel();
  });
  Hide();
}

void RotationDock::show_rotation(bool active) {
  if (!active) {
    Hide();
    return;
  }
  controls_->Show();
  SetClientSize(wxSize(kDockWidth, GetSizer()->GetMinSize().y));
  Layout();
  const wxPoint corner = panel_.ClientToScreen(wxPoint(0, panel_.GetClientSize().y));
  Move(corner.x + 4, std::max(0, corner.y - GetSize().y - 4));
  // The keyboard stays with the page, whose menus and keys the user goes on using.
  ShowWithoutActivating();
}

}  // namespace quorvex::gui
