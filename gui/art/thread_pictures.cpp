#include "gui/art/thread_pictures.h"

#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>
#include <array>
#include <vector>

namespace quorvex::gui {
namespace {

const wxColour kOutline("#393939");
const wxColour kShadowDark("#848484");
const wxColour kShadowLight("#c6c6c6");
const wxColour kFill("#ffff00");
const wxColour kFillDark("#bdbd00");
/// Not in the pictures' palette: it stands for transparent.
const wxColour kClear(255, 0, 255);

/// One bolt in a cell 16 pixels high whose left edge is `left`.
void bolt(wxDC& dc, int left, int top) {
  const std::vector<wxPoint> shape{{9, 0}, {3, 8}, {7, 8}, {4, 15}, {13, 6}, {9, 6}, {12, 0}};
  std::vector<wxPoint> shadow = shape;
  for (wxPoint& p : shadow) p += wxPoint(left + 1, top + 1);
  dc.SetPen(wxPen(kShadowLight));
  dc.SetBrush(wxBrush(kShadowDark));
  dc.DrawPolygon(static_cast<int>(shadow.size()), shadow.data());
  std::vector<wxPoint> body = shape;
  for (wxPoint& p : body) p += wxPoint(left, top);
  dc.SetPen(wxPen(kOutline));
  dc.SetBrush(wxBrush(kFill));
  dc.DrawPolygon(static_cast<int>(body.size()), body.data());
  dc.SetPen(wxPen(kFillDark));
  dc.DrawLine(left + 9, top + 2, left + 6, top + 7);
}

wxBitmap picture(int n) {
  const int bolts = std::min(n, 7);
  const wxSize size = n == 1 ? wxSize(18, 18) : n == 9 ? wxSize(128, 16) : wxSize(16 * n, 16);
  wxBitmap bitmap(size, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(kClear));
    dc.Clear();
    const int top = n == 1 ? 1 : 0;
    for (int b = 0; b < bolts; ++b) bolt(dc, (n == 1 ? 2 : 0) + 16 * b, top);
    if (n == 9) {
      dc.SetPen(wxPen(kOutline));
      dc.SetBrush(wxBrush(kShadowDark));
      for (int k = 0; k < 3; ++k) dc.DrawRectangle(16 * 7 + 2 + 5 * k, 12, 3, 3);
    }
  }
  wxImage image = bitmap.ConvertToImage();
  image.SetMaskColour(kClear.Red(), kClear.Green(), kClear.Blue());
  return wxBitmap(image);
}

}  // namespace

const wxBitmap& thread_picture(int n) {
  // Never freed: the toolkit may be gone when static objects are destroyed.
  static const std::array<wxBitmap, 9>* pictures = [] {
    auto* made = new std::array<wxBitmap, 9>;
    for (int k = 1; k <= 9; ++k) (*made)[k - 1] = picture(k);
    return made;
  }();
  return (*pictures)[std::clamp(n, 1, 9) - 1];
}

}  // namespace quorvex::gui
