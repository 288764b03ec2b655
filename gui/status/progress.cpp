#include "gui/status/progress.h"

#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "gui/base/main_thread.h"
#include "gui/base/text_convert.h"
#include "gui/status/status_fonts.h"

namespace quorvex::gui {

Progress::Progress(wxWindow* side_panel)
    : wxPanel(side_panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
              "Progress") {
  Hide();
  frame_ = new wxStaticBox(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "groupBox");
  frame_->SetFont(status_font());
  gauge_ = new wxGauge(frame_, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize,
                       wxGA_HORIZONTAL | wxGA_SMOOTH | wxGA_TEXT, wxDefaultValidator, "gauge");
  auto* inner = new wxBoxSizer(wxVERTICAL);
  inner->AddStretchSpacer(1);
  inner->Add(gauge_, 2, wxEXPAND);
  auto* box = new wxStaticBoxSizer(frame_, wxHORIZONTAL);
  box->Add(inner, 1, wxEXPAND | wxALL, 2);
  SetSizer(box);
  SetMinSize(wxSize(-1, 40));
}

void Progress::report(ProgressMode mode, const std::string& text, std::int64_t value) {
  on_main_thread(TaskCode::progress, [&] { GUIprogress(mode, text, value); });
}

void Progress::start(const std::string& text, int total, bool percent) {
  const std::int64_t value = std::int64_t{total} * 2 + (percent ? 1 : 0);
  if (is_thread(kGuiThread))
    GUIprogress(ProgressMode::start, text, value);
  else
    state.apply(ProgressMode::start, text, value);
}

void Progress::hold(const std::string& text) { report(ProgressMode::hold, text, 0); }
void Progress::release() { report(ProgressMode::release, {}, 0); }

void Progress::GUIprogress(ProgressMode mode, const std::string& text, std::int64_t value) {
  state.apply(mode, text, value);
  if (mode != ProgressMode::start) return;
  show_state();
  if (!IsShown()) {
    Show();
    if (wxWindow* panel = GetParent()) panel->Layout();
  }
  Refresh();
}

void Progress::show_state() {
  const GaugeView view = state.take_view();
  if (view.caption_changed) frame_->SetLabel(to_wx(view.caption));
  if (gauge_->GetRange() != view.range) gauge_->SetRange(view.range);
  if (gauge_->GetValue() != view.value) gauge_->SetValue(view.value);
}

}  // namespace quorvex::gui
