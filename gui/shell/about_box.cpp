#include "gui/shell/about_box.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include "baselib/runtime/identity.h"
#include "gui/base/text_convert.h"

namespace quorvex::gui {
namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 200;
constexpr int kEmblem = 80;

wxBitmap background() {
  wxBitmap bitmap(kWidth, kHeight, 24);
  wxMemoryDC dc(bitmap);
  for (int y = 0; y < kHeight; ++y) {
    const int shade = 255 - y * 50 / kHeight;
    dc.SetPen(wxPen(wxColour(shade - 30, shade - 10, shade)));
    dc.DrawLine(0, y, kWidth, y);
  }
  // A coarse triangle mesh along the bottom edge.
  dc.SetPen(wxPen(wxColour(150, 170, 210)));
  for (int x = 0; x <= kWidth; x += 40) {
    dc.DrawLine(x, kHeight - 40, x, kHeight);
    dc.DrawLine(x, kHeight - 40, x + 40, kHeight);
  }
  dc.DrawLine(0, kHeight - 40, kWidth, kHeight - 40);
  return bitmap;
}

wxBitmap emblem() {
  wxBitmap bitmap(kEmblem, kEmblem, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(wxPen(wxColour(30, 50, 90), 3));
    dc.SetBrush(wxBrush(wxColour(250, 250, 235)));
    dc.DrawRectangle(6, 6, 68, 68);
    dc.SetPen(wxPen(wxColour(40, 90, 200)));
    for (int k = 6; k <= 74; k += 17) {
      dc.DrawLine(6, k, 74, k);
      dc.DrawLine(k, 6, k, 74);
    }
    dc.SetPen(wxPen(wxColour(200, 30, 30), 5));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawCircle(40, 40, 22);
  }
  bitmap.SetMask(new wxMask(bitmap, *wxWHITE));
  return bitmap;
}

}  // namespace

AboutBox::AboutBox(wxWindow* main_window)
    : wxDialog(nullptr, wxID_ANY, "", wxDefaultPosition, wxSize(kWidth, kHeight),
               wxBORDER_SIMPLE | wxDIALOG_NO_PARENT, "dialog"),
      main_window_(main_window),
      picture_(background()),
      emblem_(emblem()) {
  // A box without children would be shrunk to nothing when shown.
  SetMinClientSize(wxSize(kWidth, kHeight));
  SetClientSize(kWidth, kHeight);
  Bind(wxEVT_PAINT, &AboutBox::on_paint, this);
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { Hide(); });
  Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
    // Placed when shown: a paint handler must not move the window.
    if (event.IsShown()) {
      const wxRect main = main_window_->GetScreenRect();
      Move(main.x + (main.width - kWidth) / 2, main.y + (main.height - kHeight) / 2);
    }
    event.Skip();
  });
}

void AboutBox::show_centred() {
  Hide();
  // The keys stay with the main window.
  ShowWithoutActivating();
  Raise();
}

void AboutBox::on_paint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.DrawBitmap(picture_, 0, 0, true);
  dc.DrawBitmap(emblem_, 20, 14, true);
  const wxFont title(wxFontInfo(wxSize(0, 36)).Family(wxFONTFAMILY_ROMAN).Italic().Bold());
  const wxFont text(wxFontInfo(wxSize(0, 16)).Family(wxFONTFAMILY_ROMAN).Italic().Bold());
  const struct {
    std::string line;
    const wxFont& font;
    double fraction;
  } lines[] = {
      {name_version, title, 0.1},
      {product_description, text, 0.5},
      {build_line().str(), text, 0.6},
  };
  dc.SetTextForeground(GetForegroundColour());
  for (const auto& [line, font, fraction] : lines) {
    dc.SetFont(font);
    const wxString shown = to_wx(line);
    const int width = dc.GetTextExtent(shown).GetWidth();
    dc.DrawText(shown, kWidth / 2 + 10 - width / 2, static_cast<int>(fraction * kHeight));
  }
}

}  // namespace quorvex::gui
