#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "baselib/runtime/errors.h"
#include "engine/host/launch_options.h"
#include "graphics/eps.h"
#include "graphics/page_list.h"
#include "graphics/palette.h"
#include "gui/plots/wplaylist.h"
#include "tests/gui/toolkit.h"

namespace quorvex::gui {
namespace {

wxColour palette_colour(int index) {
  const Rgb c = Palette::of_version(kPlotVersion).get_rgb(index);
  return {c.red, c.green, c.blue};
}

/// Replays the page's lists on white into a bitmap of the given size.
wxImage paint(PageList& page, int width, int height) {
  wxBitmap bitmap(width, height, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    WPlayList device(width, height, page.version(), 1);
    for (DrawList& list : page) device.replay(list, dc);
  }
  return bitmap.ConvertToImage();
}

wxColour pixel(const wxImage& image, int x, int y) {
  return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

/// Smoothed edges may round a channel by a unit or two; a seam lets the white through.
bool near(const wxColour& a, const wxColour& b) {
  return std::abs(a.Red() - b.Red()) <= 4 && std::abs(a.Green() - b.Green()) <= 4 &&
         std::abs(a.Blue() - b.Blue()) <= 4;
}

TEST(BitmapName, AppendsTheExtensionUnlessTheNameHoldsIt) {
  const struct {
    const char* name;
    PictureFormat format;
    const char* written;
  } cases[] = {{"plot.PNG", PictureFormat::png, "plot.PNG"},
               {"plot", PictureFormat::jpeg, "plot.jpeg"},
               {"plot.jpg", PictureFormat::jpeg, "plot.jpg.jpeg"},
               {"dir/a.bmp.old", PictureFormat::bmp, "dir/a.bmp.old"},
               {"x", PictureFormat::tiff, "x.tiff"},
               {"x", PictureFormat::eps, "x"}};
  for (const auto& c : cases) EXPECT_EQ(bitmap_file_name(c.name, c.format), c.written) << c.name;
}

TEST(Replay, TrianglesOfOneColourLeaveNoSeam) {
  NEED_TOOLKIT();
  // Two triangles that share the diagonal of a square, as painted bands are made of.
  PageList page(PaneGeometry::full_pane());
  DrawList& list = page[PlotList];
  const int band = Palette::of_version(kPlotVersion).spectrum(5);
  list.colors(band, band);
  const std::array<SPoint, 3> lower{{{0.1f, 0.1f}, {0.9f, 0.1f}, {0.9f, 0.9f}}};
  const std::array<SPoint, 3> upper{{{0.1f, 0.1f}, {0.9f, 0.9f}, {0.1f, 0.9f}}};
  list.polyop(lower, DLpolyfill);
  list.polyop(upper, DLpolyfill);
  page.swap();
  const wxImage image = paint(page, 300, 300);
  int white = 0, wrong = 0;
  for (int y = 40; y < 260; ++y)
    for (int x = 40; x < 260; ++x) {
      const wxColour c = pixel(image, x, y);
      white += c == *wxWHITE;
      if (!near(c, palette_colour(band)) && wrong++ < 5)
        ADD_FAILURE() << x << "," << y << ": " << c.GetAsString(wxC2S_HTML_SYNTAX) << " for "
                      << palette_colour(band).GetAsString(wxC2S_HTML_SYNTAX);
    }
  EXPECT_EQ(white, 0);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(pixel(image, 10, 10), *wxWHITE);
}

int toolkit_asserts = 0;

void count_assert(const wxString&, int, const wxString&, const wxString&, const wxString&) {
  ++toolkit_asserts;
}

// A damaged plot file may hold a filled polygon of a single corner, where the toolkit would stop
// on an assertion: it is drawn as a point, as a line of one point is.
TEST(Replay, APolygonOfOneCornerIsAPoint) {
  NEED_TOOLKIT();
  PageList page(PaneGeometry::full_pane());
  DrawList& list = page[PlotList];
  list.colors(Palette::red, Palette::red);
  const std::array<SPoint, 1> corner{{{0.5f, 0.5f}}};
  list.polyop(corner, DLpolyfill);
  list.polyop(corner, DLpoly);
  page.swap();
  toolkit_asserts = 0;
  const wxAssertHandler_t before = wxSetAssertHandler(count_assert);
  const wxImage image = paint(page, 200, 200);
  wxSetAssertHandler(before);
  EXPECT_EQ(toolkit_asserts, 0);
  int red = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) red += pixel(image, x, y) == palette_colour(Palette::red);
  EXPECT_GE(red, 1) << "the point is drawn";
  EXPECT_LE(red, 4);
}

TEST(Replay, ClipsToTheListsWindowAndLeavesItsMapping) {
  NEED_TOOLKIT();
  PageList page;  // the grid list lies in part of the pane
  DrawList& grid = page[GridList];
  grid.colors(Palette::red, Palette::red);
  grid.rectop({-1, -1, 2, 2}, DLrectfill);  // far beyond its window
  grid.setplotmap({.y = true}, 0, 0, 1, std::log(100.0f));
  page.swap();
  const wxImage image = paint(page, 400, 300);
  const ReplayMapping& m = grid.mapping;
  EXPECT_EQ(m.x_origin, static_cast<int>(400 * grid.window.xmin));
  EXPECT_EQ(m.y_origin, static_cast<int>(300 * (1 - grid.window.ymin)));
  EXPECT_EQ(pixel(image, m.x_origin + m.width / 2, m.y_origin - m.height / 2),
            palette_colour(Palette::red));
  EXPECT_EQ(pixel(image, 2, 2), *wxWHITE);
  EXPECT_EQ(pixel(image, 398, 150), *wxWHITE);
  EXPECT_TRUE(grid.plot_map.valid);
  EXPECT_TRUE(grid.plot_map.log.y);
  EXPECT_FALSE(grid.busy);
}

TEST(Replay, DrawsTextInUtf8AndInLatin1) {
  NEED_TOOLKIT();
  for (const char* text : {"\xC2\xB5m = 3", "\xB5m = 3"}) {
    PageList page(PaneGeometry::full_pane());
    DrawList& list = page[PlotList];
    list.txfont(FontWord::sans_serif, 10, 0, 0);
    list.txcolor(Palette::black, false);
    list.move({0.1f, 0.5f});
    list.print(text);
    page.swap();
    const wxImage image = paint(page, 300, 300);
    int dark = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 300; ++x) dark += image.GetRed(x, y) < 128;
    EXPECT_GT(dark, 20) << text;
  }
}

TEST(Replay, FloodIsRefusedAndTheListIsFreedAgain) {
  NEED_TOOLKIT();
  PageList page(PaneGeometry::full_pane());
  page[PlotList].flood({0.5f, 0.5f}, Palette::red);
  page.swap();
  EXPECT_THROW(paint(page, 100, 100), RTException);
  EXPECT_FALSE(page[PlotList].busy);
}

/// Width and height from a PNG's header.
std::array<int, 2> png_size(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  unsigned char head[24] = {};
  file.read(reinterpret_cast<char*>(head), sizeof head);
  const auto word = [&](int at) {
    return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3];
  };
  return {word(16), word(20)};
}

TEST(BitmapExport, WritesTheSizeAskedAndReportsWhatItCannotWrite) {
  NEED_TOOLKIT();
  const auto folder = std::filesystem::temp_directory_path() / "quorvex-bitmap-export";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  PageList page;
  page[PlotList].colors(Palette::blue, Palette::blue);
  page[PlotList].rectop({0.2f, 0.2f, 0.8f, 0.8f}, DLrectfill);
  page.swap();

  WPlayList big(2048, 1536, kPlotVersion, 1);
  const std::string name = (folder / "plot").string();
  EXPECT_TRUE(big.exportbitmap(name, PictureFormat::png, &page[PlotList], &page[GridList],
                               &page[LabelList]));
  EXPECT_EQ(png_size(folder / "plot.png"), (std::array{2048, 1536}));
  wxImage read(wxString::FromUTF8((folder / "plot.png").string()), wxBITMAP_TYPE_PNG);
  ASSERT_TRUE(read.IsOk());
  EXPECT_EQ(pixel(read, 1024, 768), palette_colour(Palette::blue));
  EXPECT_EQ(pixel(read, 5, 5), *wxWHITE);

  WPlayList empty(0, 0, kPlotVersion, 1);
  EXPECT_FALSE(
      empty.exportbitmap(name + "0", PictureFormat::png, &page[PlotList], nullptr, nullptr));
  EXPECT_FALSE(std::filesystem::exists(folder / "plot0.png"));

  const auto locked = folder / "locked";
  std::filesystem::create_directories(locked);
  ::chmod(locked.c_str(), 0500);
  if (::access(locked.c_str(), W_OK) != 0) {  // root writes anywhere
    EXPECT_FALSE(big.exportbitmap((locked / "plot").string(), PictureFormat::png, &page[PlotList],
                                  nullptr, nullptr));
  }
  EXPECT_FALSE(big.exportbitmap((folder / "no" / "such" / "plot").string(), PictureFormat::png,
                                &page[PlotList], nullptr, nullptr));
  ::chmod(locked.c_str(), 0700);
  std::filesystem::remove_all(folder);
}

/// The smallest box that holds every dark pixel: left, top, right, bottom.
std::array<int, 4> inked_box(const wxImage& image) {
  std::array<int, 4> box{image.GetWidth(), image.GetHeight(), -1, -1};
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x)
      if (image.GetRed(x, y) < 128 && image.GetGreen(x, y) < 128 && image.GetBlue(x, y) < 128)
        box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
  return box;
}

TEST(BitmapExport, TheFrameLiesWhereTheEpsDrawingPutsIt) {
  NEED_TOOLKIT();
  if (std::system("gs -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "no PostScript renderer";
  const auto folder = std::filesystem::temp_directory_path() / "quorvex-frame-corners";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  PageList page;
  page[PlotList].colors(Palette::black, Palette::black);
  page[PlotList].rectop({0.15f, 0.2f, 0.8f, 0.9f}, DLrect);
  page.swap();

  WPlayList device(800, 600, kPlotVersion, 1);
  ASSERT_TRUE(device.exportbitmap((folder / "frame").string(), PictureFormat::png, &page[PlotList],
                                  nullptr, nullptr));
  exporteps((folder / "frame").string(), page, 800, 600, 1);
  // One point a pixel, cropped to the bounding box: the margin falls away.
  const std::string command =
      "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=png16m -o '" +
      (folder / "eps.png").string() + "' '" + (folder / "frame.eps").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const wxImage bitmap(wxString::FromUTF8((folder / "frame.png").string()), wxBITMAP_TYPE_PNG);
  const wxImage rendered(wxString::FromUTF8((folder / "eps.png").string()), wxBITMAP_TYPE_PNG);
  ASSERT_TRUE(bitmap.IsOk() && rendered.IsOk());
  EXPECT_EQ(rendered.GetWidth(), 800);
  EXPECT_EQ(rendered.GetHeight(), 600);
  const auto painted = inked_box(bitmap);
  const auto printed = inked_box(rendered);
  ASSERT_GE(painted[2], painted[0]);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(painted[k], printed[k], 2) << "side " << k;
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quorvex::gui
