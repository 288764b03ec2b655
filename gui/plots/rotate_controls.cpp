#include "gui/plots/rotate_controls.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <numbers>

#include "gui/plots/pde_panel.h"
#include "gui/plots/plot_pane.h"

namespace quorvex::gui {
namespace {

constexpr char kCancelOwner[] = "RotateWindow::cancel";
constexpr int kMargin = 5;

wxBoxSizer* labelled_row(wxWindow* parent, const char* label, wxSlider* slider) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
           kMargin);
  row->Add(slider, 1, wxEXPAND);
  return row;
}

}  // namespace

RotateControls::RotateControls(wxWindow* parent, PlotPane& view, RotationHost& host)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      view_pane(view),
      host_(host),
      cube_(PaneGeometry::full_pane()) {
  polar_slider_ = new wxSlider(this, kPolarId, 0, 0, 180);
  azimuth_slider_ = new wxSlider(this, kAzimuthId, 0, -180, 180);
  redraw_button_ = new wxButton(this, kRedrawId, "Redraw");
  close_button_ = new wxButton(this, kCloseId, "Close");
  switch_button_ = new wxButton(this, kSwitchId, "");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(labelled_row(this, "Azi", azimuth_slider_), 0, wxEXPAND | wxALL, kMargin);
  sizer->Add(labelled_row(this, "Pol", polar_slider_), 0, wxEXPAND | wxALL, kMargin);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(redraw_button_, 1, wxRIGHT, kMargin);
  buttons->Add(close_button_, 1);
  sizer->Add(buttons, 0, wxEXPAND | wxALL, kMargin);
  sizer->Add(switch_button_, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, kMargin);
  SetSizer(sizer);
  show_mode();
  view_pane.set_lists(&cube_.lists());

  Bind(wxEVT_BUTTON, &RotateControls::redraw_evt, this, kRedrawId);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { cancel(); }, kCloseId);
  Bind(wxEVT_BUTTON, &RotateControls::switch_evt, this, kSwitchId);
  for (wxSlider* slider : {polar_slider_, azimuth_slider_})
    for (const auto& type :
         {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
          wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
          wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
      slider->Bind(type, &RotateControls::slider_evt, this);
  Hide();
}

int RotateControls::polar() const { return polar_slider_->GetValue(); }
int RotateControls::azimuth() const { return azimuth_slider_->GetValue(); }

void RotateControls::show_mode() {
  switch_button_->SetLabel(live ? "switch to Static Redraw" : "switch to Live Redraw");
  redraw_button_->Enable(!live);
}

void RotateControls::start(PlotPane& target, int polar_degrees, int azimuth_degrees) {
  pane = &target;
  active = true;
  polar_slider_->SetValue(polar_degrees);
  azimuth_slider_->SetValue(azimuth_degrees);
  host_.show_rotation(true);
  Show();
  Layout();
  set_orientation(polar_degrees, azimuth_degrees);
}

void RotateControls::set_orientation(int polar_degrees, int azimuth_degrees) {
  constexpr double kRadians = std::numbers::pi / 180;
  cube_.select_list(GridList);
  cube_.draw_orientation(3.0, polar_degrees * kRadians, azimuth_degrees * kRadians);
  cube_.lists().swap();
  view_pane.changed();
}

void RotateControls::cancel() {
  active = false;
  Hide();
  host_.show_rotation(false);
  if (pane && pane->panel) pane->panel->release_lock(kCancelOwner);
}

void RotateControls::forget_pane() {
  if (active) cancel();
  pane = nullptr;
}

void RotateControls::redraw_evt(wxCommandEvent&) {
  set_orientation(polar(), azimuth());
  Refresh();
  if (pane) pane->rotate_once(polar(), azimuth());
}

void RotateControls::switch_evt(wxCommandEvent&) {
  live = !live;
  show_mode();
}

void RotateControls::slider_evt(wxScrollEvent& event) {
  event.Skip();
  set_orientation(polar(), azimuth());
  if (live && pane) pane->rotate_once(polar(), azimuth());
}

}  // namespace quorvex::gui
