#include "gui/art/pictures.h"

#include <wx/dcmemory.h>
#include <wx/image.h>

#include <functional>

namespace quorvex::gui {
namespace {

using Painter = std::function<void(wxDC&)>;

wxBitmap paint(int size, const Painter& painter) {
  wxImage canvas(size, size);
  canvas.InitAlpha();
  wxBitmap bitmap(size, size, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    painter(dc);
  }
  wxImage image = bitmap.ConvertToImage();
  image.SetMaskColour(255, 255, 255);
  return wxBitmap(image);
}

const wxColour kInk(30, 50, 90);
const wxColour kPaper(250, 250, 235);
const wxColour kGreen(20, 150, 60);
const wxColour kRed(200, 30, 30);
const wxColour kBlue(40, 90, 200);
const wxColour kGold(230, 170, 20);

void sheet(wxDC& dc) {
  dc.SetPen(wxPen(kInk));
  dc.SetBrush(wxBrush(kPaper));
  dc.DrawPolygon(5, std::vector<wxPoint>{{3, 1}, {11, 1}, {15, 5}, {15, 16}, {3, 16}}.data());
  dc.DrawLine(11, 1, 11, 5);
  dc.DrawLine(11, 5, 15, 5);
}

void lines(wxDC& dc) {
  dc.SetPen(wxPen(kBlue));
  for (int y = 8; y <= 14; y += 2) dc.DrawLine(5, y, 13, y);
}

void mesh(wxDC& dc, wxColour colour) {
  dc.SetPen(wxPen(colour));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(2, 2, 14, 14);
  dc.DrawLine(2, 2, 16, 16);
  dc.DrawLine(9, 2, 16, 9);
  dc.DrawLine(2, 9, 9, 16);
}

void play(wxDC& dc, wxColour colour) {
  dc.SetPen(wxPen(colour));
  dc.SetBrush(wxBrush(colour));
  dc.DrawPolygon(3, std::vector<wxPoint>{{4, 2}, {15, 9}, {4, 16}}.data());
}

const std::vector<Painter>& tool_painters() {
  static const std::vector<Painter> painters = {
      [](wxDC& dc) {  // new
        sheet(dc);
        dc.SetPen(wxPen(kGold, 2));
        dc.DrawLine(9, 7, 9, 14);
        dc.DrawLine(6, 10, 12, 10);
      },
      [](wxDC& dc) {  // open
        dc.SetPen(wxPen(kInk));
        dc.SetBrush(wxBrush(kGold));
        dc.DrawRectangle(1, 5, 15, 11);
        dc.SetBrush(wxBrush(wxColour(250, 210, 90)));
        dc.DrawPolygon(4, std::vector<wxPoint>{{4, 8}, {17, 8}, {14, 16}, {1, 16}}.data());
      },
      [](wxDC& dc) {  // save
        dc.SetPen(wxPen(kInk));
        dc.SetBrush(wxBrush(kBlue));
        dc.DrawRectangle(2, 2, 14, 14);
        dc.SetBrush(wxBrush(kPaper));
        dc.DrawRectangle(5, 2, 8, 6);
        dc.DrawRectangle(4, 11, 10, 5);
      },
      [](wxDC& dc) {  // print
        dc.SetPen(wxPen(kInk));
        dc.SetBrush(wxBrush(kPaper));
        dc.DrawRectangle(5, 1, 8, 6);
        dc.SetBrush(wxBrush(wxColour(160, 160, 170)));
        dc.DrawRectangle(1, 6, 16, 7);
        dc.SetBrush(wxBrush(kPaper));
        dc.DrawRectangle(5, 11, 8, 6);
      },
      [](wxDC& dc) { mesh(dc, kInk); },    // domain
      [](wxDC& dc) { play(dc, kGreen); },  // run
      [](wxDC& dc) {                       // stop
        dc.SetPen(wxPen(kRed));
        dc.SetBrush(wxBrush(kRed));
        dc.DrawPolygon(8,
                       std::vector<wxPoint>{
                           {6, 1}, {12, 1}, {17, 6}, {17, 12}, {12, 17}, {6, 17}, {1, 12}, {1, 6}}
                           .data());
        dc.SetPen(wxPen(*wxWHITE, 2));
        dc.DrawLine(5, 9, 13, 9);
      },
      [](wxDC& dc) {  // editor
        sheet(dc);
        lines(dc);
      },
      [](wxDC& dc) {  // plots
        dc.SetPen(wxPen(kInk));
        dc.DrawLine(2, 1, 2, 16);
        dc.DrawLine(2, 16, 17, 16);
        dc.SetPen(wxPen(kRed, 2));
        dc.DrawSpline(4, std::vector<wxPoint>{{3, 14}, {7, 3}, {11, 12}, {16, 4}}.data());
      },
      [](wxDC& dc) {  // help
        dc.SetPen(wxPen(kBlue));
        dc.SetBrush(wxBrush(kBlue));
        dc.DrawCircle(9, 9, 8);
        dc.SetTextForeground(*wxWHITE);
        dc.SetFont(wxFontInfo(wxSize(0, 13)).Bold());
        dc.DrawText("?", 6, 2);
      },
  };
  return painters;
}

}  // namespace

wxIcon program_icon() {
  wxIcon icon;
  icon.CopyFromBitmap(paint(32, [](wxDC& dc) {
    dc.SetPen(wxPen(kInk, 2));
    dc.SetBrush(wxBrush(kPaper));
    dc.DrawRectangle(2, 2, 28, 28);
    dc.SetPen(wxPen(kBlue));
    for (int k = 2; k <= 30; k += 7) {
      dc.DrawLine(2, k, 30, k);
      dc.DrawLine(k, 2, k, 30);
    }
    dc.SetPen(wxPen(kRed, 3));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawCircle(16, 16, 9);
  }));
  return icon;
}

std::vector<ToolPicture> tool_pictures() {
  std::vector<ToolPicture> pictures;
  for (const Painter& painter : tool_painters()) {
    const wxBitmap normal = paint(18, painter);
    pictures.push_back({normal, wxBitmap(normal.ConvertToImage().ConvertToDisabled())});
  }
  return pictures;
}

std::vector<wxBitmap> tab_pictures() {
  return {
      paint(18,
            [](wxDC& dc) {
              sheet(dc);
              lines(dc);
            }),
      paint(18, [](wxDC& dc) { play(dc, kGreen); }),
      paint(18,
            [](wxDC& dc) {
              dc.SetPen(wxPen(kInk));
              dc.SetBrush(wxBrush(kGold));
              dc.DrawRectangle(4, 3, 4, 12);
              dc.DrawRectangle(10, 3, 4, 12);
            }),
      paint(18, [](wxDC& dc) { mesh(dc, kBlue); }),
  };
}

}  // namespace quorvex::gui
