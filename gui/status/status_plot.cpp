#include "gui/status/status_plot.h"

#include <wx/dcbuffer.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <algorithm>

#include "graphics/palette.h"
#include "gui/status/status_fonts.h"

namespace quorvex::gui {
namespace {

struct KindInfo {
  const char* title;
  bool logarithmic;
  std::vector<const char*> legend;
};

const KindInfo& info(StatusPlotKind kind) {
  static const KindInfo kinds[] = {
      {"log Convergence",
       true,
       {"--- Conjugate Gradient Convergence error", "--- PDE Residual Error"}},
      {"Nodes/Cells", false, {"--- Mesh Nodes", "--- Mesh Cells"}},
      {"log Error",
       true,
       {"--- Maximum spatial error", "--- RMS spatial error", "--- Maximum time error",
        "--- RMS time error", "--- RMS Front or Resolve error"}},
      {"log Timestep", true, {"--- Timestep"}},
  };
  return kinds[static_cast<int>(kind)];
}

constexpr int kBar1 = 5;
constexpr int kBar2 = 6;

}  // namespace

wxColour status_colour(int index) {
  static const char* const names[] = {
      "gray40", "red2", "orange", "mediumseagreen", "mediumorchid", "lightsalmon", "lightskyblue"};
  const Rgb rgb = named_rgb(names[std::clamp(index, 0, 6)]);
  return wxColour(rgb.red, rgb.green, rgb.blue);
}

const char* StatusPlot::title_of(StatusPlotKind kind) { return info(kind).title; }

StatusPlot::StatusPlot(wxWindow* side_panel, StatusPlotKind plot_kind)
    : wxPanel(side_panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER,
              "panel"),
      kind(plot_kind),
      history(info(plot_kind).logarithmic) {
  auto* box = new wxStaticBox(this, wxID_ANY, info(kind).title, wxDefaultPosition, wxDefaultSize, 0,
                              "groupBox");
  box->SetFont(status_font());
  auto* sizer = new wxStaticBoxSizer(box, wxVERTICAL);
  area_ = new StatusPlotwin(this);
  sizer->Add(area_, 20, wxEXPAND);
  sizer->SetMinSize(wxSize(-1, 40));
  SetSizer(sizer);
  Hide();
  legend_ = new StatusHelp(this);
  const std::vector<const char*>& legend = info(kind).legend;
  std::copy(legend.begin(), legend.end(), legend_->lines.begin());
}

StatusPlotwin::StatusPlotwin(StatusPlot* plot)
    : wxPanel(plot, wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxNO_BORDER | wxFULL_REPAINT_ON_RESIZE, "panel"),
      plot_(plot) {
  // The whole area is painted by the handler; erasing first would only flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &StatusPlotwin::paint_evt, this);
  Bind(wxEVT_LEFT_DOWN, &StatusPlotwin::click_evt, this);
}

void draw_status_picture(wxDC& dc, const StatusPicture& picture, const wxSize& size) {
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  if (picture.empty) return;
  for (size_t b = 0; b < picture.bar_rows.size(); ++b) {
    dc.SetPen(wxPen(status_colour(picture.bar_kinds[b] == 0 ? kBar1 : kBar2), 1));
    dc.DrawLine(0, picture.bar_rows[b], size.GetWidth(), picture.bar_rows[b]);
  }
  std::vector<wxPoint> points;
  for (int i = 0; i < kStatusTraces; ++i) {
    const std::vector<StatusPicture::Point>& trace = picture.traces[i];
    if (trace.size() < 2) continue;
    dc.SetPen(wxPen(status_colour(i), 1));
    points.clear();
    for (const StatusPicture::Point& p : trace) points.emplace_back(p.x, p.y);
    dc.DrawLines(static_cast<int>(points.size()), points.data());
  }
  dc.SetFont(tiny_font());
  dc.SetTextForeground(*wxBLACK);
  for (const StatusPicture::Label& label : picture.labels) {
    const wxString text = wxString::Format("%d", label.exponent);
    // A label sits 4 pixels above its decade's row, but never beyond the area: the lowest
    // decade often lies on the bottom row, and the highest near the top.
    const int high = dc.GetTextExtent(text).GetHeight();
    dc.DrawText(text, 0, std::clamp(label.y - 4, 0, std::max(size.GetHeight() - high, 0)));
  }
}

void StatusPlotwin::paint_evt(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  try {
    const wxSize size = GetClientSize();
    draw_status_picture(dc, plot_->history.picture(size.GetWidth(), size.GetHeight()), size);
  } catch (...) {
    // No exception may leave a paint handler; the next paint tries again.
  }
}

void StatusPlotwin::click_evt(wxMouseEvent& event) {
  event.Skip();
  StatusHelp* legend = plot_->legend();
  if (legend->IsShown())
    legend->Hide();
  else
    legend->show_beside();
}

StatusHelp::StatusHelp(StatusPlot* plot)
    : wxFrame(plot, wxID_ANY, "", wxPoint(10, 10), wxSize(200, 100),
              wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW | wxBORDER_SIMPLE, "frame"),
      plot_(plot) {
  lines.fill("This is a dialog to explain status plots.");
  lines[5] = "--- Errlim target";
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &StatusHelp::paint_evt, this);
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { Hide(); });
}

std::vector<StatusHelp::Row> StatusHelp::rows(wxSize* size) const {
  std::vector<Row> found;
  int y = 8;
  int width = 10;
  const auto add = [&](int line) {
    int w = 0, h = 0;
    GetTextExtent(wxString::FromUTF8(lines[line]), &w, &h, nullptr, nullptr, &legend_font());
    found.push_back({line, y});
    y += h + 2;
    width = std::max(width, w);
  };
  const int traces = std::min(plot_->history.traces(), 5);
  for (int i = 0; i < traces; ++i) add(i);
  if (plot_->history.bar_on()) add(5);
  if (size) *size = wxSize(width + 20, y + 10);
  return found;
}

void StatusHelp::show_beside() {
  wxSize size;
  rows(&size);
  SetSize(size);
  const wxPoint at = plot_->GetScreenPosition();
  Move(at.x + plot_->GetSize().GetWidth(), at.y);
  // The keyboard stays with the main window.
  ShowWithoutActivating();
}

void StatusHelp::paint_evt(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  try {
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetFont(legend_font());
    for (const Row& row : rows(nullptr)) {
      dc.SetTextForeground(status_colour(row.line));
      dc.DrawText(wxString::FromUTF8(lines[row.line]), 5, row.y);
    }
  } catch (...) {
    // No exception may leave a paint handler.
  }
}

}  // namespace quorvex::gui
