#include "gui/status/status_pad.h"

#include <wx/dcbuffer.h>

#include "baselib/runtime/thread_context.h"
#include "gui/base/text_convert.h"

namespace quorvex::gui {

StatusPad::StatusPad(wxWindow* side_panel)
    : wxPanel(side_panel, wxID_ANY, wxDefaultPosition, wxSize(180, 220),
              wxTAB_TRAVERSAL | wxNO_BORDER | wxFULL_REPAINT_ON_RESIZE, "StatusPad") {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &StatusPad::paint_evt, this);
}

StatusPad::~StatusPad() {
  // The fault is logged; a destructor cannot pass it on.
  try {
    require_gui_thread("StatusPad::Destructor");
  } catch (...) {
  }
}

void StatusPad::set_size(int width, int height) {
  width_ = width;
  height_ = height;
  layout();
  SetSize(width, height);
}

void StatusPad::layout() { layout_ = pad_layout(layout_, lines.count(), height_); }

void StatusPad::paint_evt(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  try {
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const wxSize size = GetClientSize();
    width_ = size.GetWidth();
    height_ = size.GetHeight();
    const std::vector<StatusLine> shown = lines.lines();
    layout_ = pad_layout(layout_, static_cast<int>(shown.size()), height_);
    wxFont font = GetFont();
    font.SetPixelSize(wxSize(0, layout_.line_height));
    dc.SetFont(font);
    dc.SetTextForeground(GetForegroundColour());
    for (size_t j = 1; j <= shown.size(); ++j) {
      const int y = static_cast<int>(j) * layout_.line_height + kMargin;
      if (y > height_) break;  // below the window: nothing to see
      dc.DrawText(to_wx(shown[j - 1].label), kMargin, y);
      if (shown[j - 1].text.empty()) continue;
      const wxString text = to_wx(shown[j - 1].text);
      dc.DrawText(text, width_ - dc.GetTextExtent(text).GetWidth() - kMargin, y);
    }
  } catch (...) {
    // A paint handler must not let an exception into the toolkit; the next paint tries again.
  }
}

}  // namespace quorvex::gui
