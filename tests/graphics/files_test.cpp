#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <random>
#include <set>
#include <sstream>

#include "baselib/runtime/errors.h"
#include "graphics/eps.h"
#include "graphics/play_list.h"
#include "graphics/plot_file.h"
#include "tests/graphics/pictures.h"
#include "tests/support/captured_log.h"
#include "tests/support/scratch_folder.h"

namespace quorvex {
namespace {

using testing_support::ScratchFolder;

void write_plot_file(const std::string& path, Drawing& drawing, bool swapped) {
  bfilio stream;
  stream.openput(bfilio::kUsualBufferSize, path);
  stream.set_swap(swapped);
  put_header(stream, {.name = "run", .panes = 2});
  for (int step : {1, 2}) {
    put_group(stream, {.nodes = 9, .time = 0.5 * step, .step = step, .plots = 1});
    put_record(stream, {.pane = 2, .caption = "u"});
    drawing.writeplot(stream, 2);
    put_group_end(stream);
  }
  stream.closeput();
}

/// Returns the number of groups, and leaves the last picture in the drawing.
int read_plot_file(const std::string& path, Drawing& drawing) {
  bfilio stream;
  stream.openget(bfilio::kUsualBufferSize, path);
  const PlotFileHeader header = get_header(stream, plot_file_version(path));
  int groups = 0;
  while (get_group(stream, header,
                   [&](const auto& record) { drawing.readplot(stream, record.pane, false); }))
    ++groups;
  return groups;
}

TEST(PlotFile, KeepsALongListWordForWordInEitherByteOrder) {
  const ScratchFolder folder;
  FDrawing drawing;
  std::vector<DPoint> points;
  for (int i = 0; i < 20000; ++i) points.push_back({i / 2e4, 0});
  drawing.poly(points);
  drawing.print("four");
  drawing.swap_redraw();
  for (bool swapped : {false, true}) {
    write_plot_file(folder / "a.pg7", drawing, swapped);
    Drawing copy;
    EXPECT_EQ(read_plot_file(folder / "a.pg7", copy), 2);
    EXPECT_TRUE(std::ranges::equal(copy.list().display_words(), drawing.list().display_words()));
  }
  OpReader ops = drawing.list().reader();
  const DrawOp first = *ops.next(), second = *ops.next();
  EXPECT_EQ(first.point(first.count() - 2), second.point(0));
  EXPECT_EQ(ops.next()->text(), "four");
}

TEST(PlotFile, ReadsTheOldOpcodesAndPalette) {
  const ScratchFolder folder;
  bfilio stream;
  stream.openput(64, folder / "old");
  for (std::uint32_t word : {0x10025u, 4u, 0x10001u, 2u, 0x20004u, 0u, 0u, 0u}) stream.putint(word);
  DrawList({0, 0, 1, 1}, false, 1).write(stream, 5);
  stream.closeput();

  stream.openget(64, folder / "old");
  DrawList list({0, 0, 1, 1}, true, 1);
  list.read(stream, 4);
  list.swap();
  OpReader ops = list.reader();
  const DrawOp colour = *ops.next();
  EXPECT_EQ(colour.code, DLcolorop6);
  EXPECT_EQ(PlayList(4, 3, 6, 1).colour(colour.low(0)).green, 0);
  EXPECT_EQ(ops.next()->code, DLmove);
  for (int word : {0x0001002A, 5, 0}) EXPECT_EQ(stream.getint(), word);
}

TEST(PlotFile, DamageGivesWholeGroupsOrAnError) {
  const ScratchFolder folder;
  FDrawing drawing;
  drawing.frame_axes({0, 0, 1, 1}, {true, true}, false, "x", "");
  drawing.fill_triangle({0, 0}, {1, 0}, {0, 2}, 3, 1, kAllEdges);
  drawing.swap_redraw();
  write_plot_file(folder / "a.pg7", drawing, false);
  const testing_support::CapturedLog quiet;
  const std::string whole = folder.read("a.pg7");
  const auto groups_in = [&](const std::string& bytes) {
    try {
      Drawing copy;
      const int groups = read_plot_file(folder.write("b.pg7", bytes), copy);
      copy.exportplot(folder / "b", PictureFormat::eps, 800, 1);
      return groups;
    } catch (const RTException&) {
      return -1;
    }
  };
  for (std::size_t cut = 1; cut < whole.size(); cut += cut < 99 || cut + 99 > whole.size() ? 1 : 37)
    EXPECT_LT(groups_in(whole.substr(0, cut)), 2) << cut;
  std::mt19937 random(1);
  for (int trial = 0; trial < 300; ++trial) {
    std::string bytes = whole;
    for (int hit = 0; hit < 4; ++hit) bytes[random() % bytes.size()] = static_cast<char>(random());
    EXPECT_LE(groups_in(bytes), 2);
  }
}

/// The text that Ghostscript finds in the picture.
std::string rendered_text(const ScratchFolder& folder, FDrawing& drawing) {
  drawing.exportplot(folder / "p", PictureFormat::eps, 1024, 1);
  const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=txtwrite -o '" +
                              folder / "p.txt" + "' '" + folder / "p.eps" + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  return folder.read("p.txt");
}

TEST(Eps, GhostscriptRendersEveryKindOfPicture) {
  const ScratchFolder folder;
  FDrawing painted, curves, solid;
  draw_painted_contours(painted, "a) b\\");
  EXPECT_NE(rendered_text(folder, painted).find("a) b\\"), std::string::npos);
  draw_logarithmic_curves(curves);
  EXPECT_NE(rendered_text(folder, curves).find("1e-3"), std::string::npos);
  SurfacePlot surface;
  add_sphere(surface, {0, 0, 0}, 1, 4, Palette::orange);
  add_sphere(surface, {1.2, -1.2, 0}, 0.6, 2, Palette::cyan);
  show(surface, solid, 60, 247);
  EXPECT_NE(rendered_text(folder, solid).find("1.8"), std::string::npos);
  EXPECT_THROW(solid.exportplot(folder / "none/p", PictureFormat::eps, 800, 1), RTException);
}

// Texts are UTF-8, and the fonts are re-encoded to ISO Latin-1 after the prolog: its letters and
// signs are drawn as written, and a character beyond it as '?'. Text that is not UTF-8 is taken
// byte for byte as Latin-1, as an older script in that encoding writes it.
TEST(Eps, DrawsTheCharactersOfLatin1AsWritten) {
  const ScratchFolder folder;
  const struct {
    std::string written, drawn;
  } cases[] = {
      {"Température 20 °C, µm, Grüße, -1 (a)", "Température 20 °C, µm, Grüße, -1 (a)"},
      {"\xE9t\xE9 \xB0", "été °"},
      {"x \xE2\x88\x92 \xE6\x97\xA5 y \xC3", "x ? ? y Ã"},
  };
  for (const auto& c : cases) {
    FDrawing drawing;
    draw_painted_contours(drawing, c.written);
    const std::string text = rendered_text(folder, drawing);
    EXPECT_NE(text.find(c.drawn), std::string::npos) << c.drawn << " in\n" << text;
  }
}

// The writer formats numbers itself; the file must read as printf's "%d %d" and "%4.2f" would
// write them, for every colour of the palette and for points pushed past the page by clipping.
TEST(Eps, WritesNumbersAsPrintfWould) {
  const ScratchFolder folder;
  const Palette& palette = Palette::of_version(kPlotVersion);
  std::set<std::string> expected;
  FDrawing drawing;
  drawing.select_list(GridList);
  drawing.set_window({0, 0, 1, 1}, false);
  const int columns = 16;
  for (int i = 0; i < palette.size(); ++i) {
    const Rgb c = palette.get_rgb(i);
    char text[64];
    std::snprintf(text, sizeof text, "%4.2f %4.2f %4.2f C", c.red / 255.0, c.green / 255.0,
                  c.blue / 255.0);
    expected.insert(text);
    const double x = double(i % columns) / columns, y = double(i / columns) / columns;
    drawing.brushcolor(i);
    drawing.rectfill({x, y, x + 0.5 / columns, y + 0.5 / columns});
    drawing.pencolor(i);
    drawing.line({x - 3, y}, {x + 4, y + 0.01});
  }
  drawing.swap_redraw();
  drawing.exportplot(folder / "n", PictureFormat::eps, 997, 1);

  std::istringstream file(folder.read("n.eps"));
  std::set<std::string> written;
  int numbers = 0;
  const std::set<std::string> kEnds{"M", "L", "LS", "CF", "CS"};
  for (std::string line; std::getline(file, line);) {
    if (line.ends_with(" C")) {
      written.insert(line);
      continue;
    }
    // A path line is "x y" before each of M, L, LS and N, and ends in a path operator.
    std::istringstream words(line);
    std::vector<std::string> tokens{std::istream_iterator<std::string>(words), {}};
    if (tokens.empty() || !kEnds.contains(tokens.back()) || line.front() == ' ') continue;
    std::string again;
    int pending = 0;
    for (const std::string& token : tokens) {
      int value = 0, used = 0;
      if (std::sscanf(token.c_str(), "%d%n", &value, &used) == 1) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", value);
        again += text;
        ++pending;
        ++numbers;
      } else {
        EXPECT_EQ(pending, token == "CF" || token == "CS" ? 0 : 2) << line;
        again += token;
        pending = 0;
      }
      again += ' ';
    }
    again.pop_back();
    EXPECT_EQ(again, line);
  }
  EXPECT_EQ(written, expected);
  EXPECT_EQ(numbers, 12 * palette.size());
}

// A name that already ends in the extension is the file's name; any other name gets it.
TEST(Eps, AGivenExtensionIsNotAddedAgain) {
  const ScratchFolder folder;
  FDrawing drawing;
  draw_painted_contours(drawing, "a");
  const std::pair<const char*, const char*> kNames[] = {{"plain", "plain.eps"},
                                                        {"given.eps", "given.eps"},
                                                        {"upper.EPS", "upper.EPS"},
                                                        {"inner.eps_01", "inner.eps_01.eps"}};
  for (const auto& [name, written] : kNames) {
    EXPECT_EQ(eps_file_name(name), written) << name;
    drawing.exportplot(folder / name, PictureFormat::eps, 200, 1);
    EXPECT_EQ(folder.read(written).rfind("%!PS-Adobe-3.0 EPSF-3.0", 0), 0u) << name;
  }
  EXPECT_FALSE(folder.has("given.eps.eps"));
  EXPECT_FALSE(folder.has("upper.EPS.eps"));
  EXPECT_EQ(eps_file_name("eps"), "eps.eps");
}

// Ticks ten parts in a million apart, as on the narrow range drawn for a constant, are each
// labelled with their own value: plainly on x, and with a common exponent on y.
TEST(Eps, TickLabelsTellNeighbouringTicksApart) {
  const ScratchFolder folder;
  FDrawing drawing;
  drawing.select_list(GridList);
  drawing.frame_axes({0.99995, 99995, 1.00005, 100005}, {}, false, "x", "y");
  drawing.swap_redraw();
  const std::string text = rendered_text(folder, drawing);
  for (const char* label :
       {"0.99996", "0.99998", "1.00002", "1.00004", "9.9996", "9.9998", "10.0002", "10.0004", "e4"})
    EXPECT_NE(text.find(label), std::string::npos) << label << " in\n" << text;
}

/// Counts the pixels of a colour in the picture as Ghostscript renders it.
int pixels_of(const ScratchFolder& folder, FDrawing& drawing, Rgb colour) {
  drawing.exportplot(folder / "c", PictureFormat::eps, 400, 4);
  const std::string command =
      "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=ppmraw -o '" + folder / "c.ppm" +
      "' '" + folder / "c.eps" + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  const std::string image = folder.read("c.ppm");
  // "P6", comment lines, width, height and 255, then the pixels fill the rest of the file.
  std::istringstream header(image.substr(2));
  std::size_t size[2] = {};
  for (std::size_t& field : size) {
    while ((header >> std::ws).peek() == '#') header.ignore(image.size(), '\n');
    header >> field;
  }
  const std::size_t start = image.size() - 3 * size[0] * size[1];
  EXPECT_GT(size[0] * size[1], 0u);
  int count = 0;
  const auto near = [](char got, int want) {
    return std::abs(static_cast<unsigned char>(got) - want) < 40;
  };
  for (std::size_t i = start; i + 2 < image.size(); i += 3)
    count += near(image[i], colour.red) && near(image[i + 1], colour.green) &&
             near(image[i + 2], colour.blue);
  return count;
}

TEST(Eps, DrawsInItsOwnColourAfterAnUnclip) {
  const ScratchFolder folder;
  const Palette& palette = Palette::of_version(kPlotVersion);
  const Rgb red = palette.get_rgb(Palette::red), blue = palette.get_rgb(Palette::blue);
  for (bool unclip : {false, true}) {
    FDrawing drawing;
    drawing.select_list(GridList);
    drawing.set_window({0, 0, 1, 1}, false);
    drawing.textfont(0);
    drawing.txcolor(Palette::blue);
    drawing.pencolor(Palette::red);
    drawing.penwidth(6);
    // Drawn first outside the clip, so that the writer has the colours, width and font in hand.
    drawing.clipwin({0, 0, 0.1, 0.1});
    for (int pass = 0; pass < (unclip ? 2 : 1); ++pass) {
      // The colour last written before the unclip is the first one used after it.
      if (pass == 1) drawing.unclip();
      if (pass == 0) drawing.line({0.2, 0.9}, {0.9, 0.9});
      drawing.text({0.3, 0.5}, "WWWW");
      if (pass == 1) drawing.line({0.2, 0.9}, {0.9, 0.9});
    }
    drawing.swap_redraw();
    if (unclip) {
      EXPECT_GT(pixels_of(folder, drawing, red), 200);
      EXPECT_GT(pixels_of(folder, drawing, blue), 30);
    } else {
      EXPECT_EQ(pixels_of(folder, drawing, red) + pixels_of(folder, drawing, blue), 0);
    }
  }
}

TEST(PlayList, ClipsFillsAsPolygonsAndCurvesIntoPieces) {
  FDrawing drawing;
  drawing.trianglefill({-5, -5}, {9, -5}, {0, 9});
  drawing.poly(std::vector<DPoint>{{0.2, 0.5}, {0.3, 2}, {0.7, 2}, {0.8, 0.5}});
  drawing.swap_redraw();
  PlayList device(100, 100, 7, 1);
  device.get_replay_window(drawing.list());
  OpReader ops = drawing.list().reader();
  EXPECT_EQ(device.clip_polygon(*ops.next()).size(), 4u);
  EXPECT_EQ(device.clip_points(*ops.next()).size(), 2u);
}

}  // namespace
}  // namespace quorvex
