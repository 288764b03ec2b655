// Printing a plot pane, in a real toolkit; skipped without a display.
#include <gtest/gtest.h>
#include <wx/dcps.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <array>
#include <cstdlib>

#include "graphics/palette.h"
#include "gui/plots/plot_window.h"
#include "gui/viewer/plot_print.h"
#include "tests/gui/toolkit.h"
#include "tests/support/scratch_folder.h"

namespace quorvex::gui {
namespace {

TEST(PlotPrint, FitsThePictureToTheWidthAndTheHeightOfThePage) {
  const struct {
    int width, height;
    double aspect;
    PrintArea area;
  } cases[] = {
      {2970, 2100, 4.0 / 3, {85, 0, 2800, 2100}},   // landscape A4: the height decides
      {2100, 2970, 4.0 / 3, {0, 697, 2100, 1575}},  // portrait: the width decides
      {800, 600, 4.0 / 3, {0, 0, 800, 600}},
      {800, 600, 0, {0, 0, 800, 600}},  // no aspect yet: the plot's 4:3
  };
  for (const auto& c : cases) {
    const PrintArea got = fit_picture(c.width, c.height, c.aspect);
    EXPECT_EQ(got.x, c.area.x) << c.width;
    EXPECT_EQ(got.y, c.area.y) << c.width;
    EXPECT_EQ(got.width, c.area.width) << c.width;
    EXPECT_EQ(got.height, c.area.height) << c.width;
  }
}

/// The box of the pixels that are not white, as {left, top, right, bottom}.
std::array<int, 4> inked_box(const wxImage& image) {
  std::array<int, 4> box{image.GetWidth(), image.GetHeight(), -1, -1};
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x)
      if (image.GetRed(x, y) < 200 || image.GetGreen(x, y) < 200 || image.GetBlue(x, y) < 200) {
        box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
      }
  return box;
}

TEST(PlotPrintWindow, APageHoldsTheWholePictureInItsMiddle) {
  NEED_TOOLKIT();
  const testing_support::ScratchFolder folder;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "print", wxDefaultPosition, wxSize(400, 300));
  auto* pane = new PlotWindow(frame, "Plot1", kPlotVersion);
  pane->make_own_lists(PaneGeometry{}, kPlotVersion);
  pane->show_mask = kShowAll;
  // A black frame round the whole picture, and a filled box in its middle.
  PageList& lists = *pane->page_list();
  lists[PlotList].colors(Palette::black, Palette::black);
  lists[PlotList].rectop({0.001f, 0.001f, 0.999f, 0.999f}, DLrect);
  lists[GridList].rectop({0.4f, 0.4f, 0.6f, 0.6f}, DLrectfill);
  lists.swap();

  // A portrait A4 sheet: the width decides, and the picture sits in the middle of the height.
  wxPrintData data;
  data.SetPaperId(wxPAPER_A4);
  data.SetOrientation(wxPORTRAIT);
  data.SetPrintMode(wxPRINT_MODE_FILE);
  data.SetFilename(folder / "plot.ps");
  {
    wxPostScriptDC dc(data);
    ASSERT_TRUE(dc.IsOk());
    PlotPrintout printout("heat_01", *pane);
    printout.SetDC(&dc);
    dc.StartDoc("heat_01");
    dc.StartPage();
    EXPECT_TRUE(printout.OnPrintPage(1));
    dc.EndPage();
    dc.EndDoc();
  }
  const std::string command =
      "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r40 -sPAPERSIZE=a4 -dFIXEDMEDIA -o '" +
      folder / "plot.png" + "' '" + folder / "plot.ps" + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  wxImage page(folder / "plot.png");
  ASSERT_TRUE(page.IsOk());
  // The frame is whole, 4:3, and as wide as the sheet.
  const auto box = inked_box(page);
  const int width = box[2] - box[0], height = box[3] - box[1];
  EXPECT_NEAR(double(width) / height, 4.0 / 3, 0.02);
  EXPECT_GT(width, 0.95 * page.GetWidth());
  EXPECT_GE(box[0], 0);
  EXPECT_GE(box[1], 0);
  EXPECT_LT(box[2], page.GetWidth());
  EXPECT_LT(box[3], page.GetHeight());
  EXPECT_NEAR((box[1] + box[3]) / 2.0, page.GetHeight() / 2.0, 2);
  frame->Destroy();
}

}  // namespace
}  // namespace quorvex::gui
