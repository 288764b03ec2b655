#include <gtest/gtest.h>

#include <cmath>

#include "graphics/page_list.h"
#include "graphics/play_list.h"
#include "gui/plots/pane_grid.h"
#include "gui/plots/pane_readout.h"

namespace quorvex::gui {
namespace {

TEST(PackPanes, ChoosesTheGridWithTheLargestPanes) {
  const struct {
    int n, w, h;
    int columns, rows, pane_width, pane_height;
  } cases[] = {{1, 800, 600, 1, 1, 788, 591},
               {4, 800, 800, 2, 2, 395, 296},
               {3, 1200, 400, 3, 1, 395, 296},
               {2, 800, 600, 2, 1, 395, 296},
               {400, 1600, 1200, 20, 20, 68, 51}};
  for (const auto& c : cases) {
    PaneGrid grid;
    const float width = grid.packpanes(c.n, c.w, c.h);
    EXPECT_EQ(grid.columns, c.columns) << c.n;
    EXPECT_EQ(grid.rows, c.rows) << c.n;
    EXPECT_EQ(grid.pane_width, c.pane_width) << c.n;
    EXPECT_EQ(grid.pane_height, c.pane_height) << c.n;
    EXPECT_EQ(static_cast<int>(width), c.pane_width) << c.n;
    // Every cell lies inside the area.
    const PaneBox last = grid.cell(c.n - 1);
    EXPECT_LE(last.x + last.width, c.w) << c.n;
    EXPECT_LE(last.y + last.height, c.h) << c.n;
  }
}

TEST(PackPanes, StepsAndPlacesOfTheCells) {
  PaneGrid grid;
  grid.packpanes(1, 800, 600);
  EXPECT_EQ(grid.x_step, 793);
  EXPECT_EQ(grid.y_step, 600);
  grid.packpanes(5, 1000, 600);
  ASSERT_EQ(grid.columns, 3);
  EXPECT_EQ(grid.cell(0), (PaneBox{5, 9, grid.pane_width, grid.pane_height}));
  EXPECT_EQ(grid.cell(4),
            (PaneBox{5 + grid.x_step, 9 + grid.y_step, grid.pane_width, grid.pane_height}));
}

TEST(PackPanes, TooSmallAnAreaPlacesNothing) {
  PaneGrid grid;
  grid.packpanes(2, 800, 600);
  EXPECT_EQ(grid.packpanes(3, 8, 8), 0);
  EXPECT_EQ(grid.columns, 0);
  EXPECT_EQ(grid.rows, 0);
  EXPECT_EQ(grid.pane_width, 0);
  EXPECT_EQ(grid.x_step, 5);
  EXPECT_EQ(grid.y_step, 9);
  EXPECT_EQ(grid.cell(0), PaneBox{});
  EXPECT_EQ(grid.packpanes(0, 800, 600), 0);
}

TEST(BigPane, KeepsFourToThreeInsideTheArea) {
  EXPECT_EQ(big_pane_box(800, 600), (PaneBox{5, 9, 790, 592}));
  EXPECT_EQ(big_pane_box(1200, 400), (PaneBox{5, 9, 528, 396}));
}

/// A grid list with a frame whose y axis is logarithmic from 1 to 100, painted in 400 x 300.
struct LogFrame {
  PageList page;
  DrawList& grid = page[GridList];
  PaintedFrame painted;

  LogFrame() {
    grid.plot_map = {true, {.y = true}, 0, 0, 1, std::log(100.0f)};
    paint();
  }
  void paint() {
    PlayList device(400, 300, kPlotVersion, 1);
    device.get_replay_window(grid);
    painted = {grid.mapping, grid.plot_map};
  }
  /// The pixel at the middle of the frame as the last paint placed it.
  LPoint middle() const {
    const ReplayMapping& m = painted.mapping;
    const float x = grid.zoom.origin_x + grid.zoom.size / 2;
    const float y = grid.zoom.origin_y + grid.zoom.size / 2;
    return {m.x_origin + static_cast<int>(m.width * x),
            m.y_origin - static_cast<int>(m.height * y)};
  }
  /// How far the readout moves for one pixel up.
  float pixel_step(LPoint at) const {
    return std::fabs(painted.data_at({at.x, at.y - 1})->y - painted.data_at(at)->y);
  }
};

TEST(Readout, ReadsTheMiddleOfALogarithmicFrame) {
  LogFrame frame;
  const LPoint at = frame.middle();
  ASSERT_TRUE(frame.painted.data_at(at));
  EXPECT_NEAR(frame.painted.data_at(at)->y, 10, frame.pixel_step(at));
  EXPECT_NEAR(frame.painted.data_at(at)->x, 0.5, 0.01);
  const float unzoomed_step = frame.pixel_step(at);

  // Zoomed in about the middle and painted again, the middle still reads 10, more finely.
  frame.grid.zoom.zoom_in(0.5f, 0.5f);
  frame.paint();
  const LPoint zoomed = frame.middle();
  EXPECT_NEAR(frame.painted.data_at(zoomed)->y, 10, frame.pixel_step(zoomed));
  EXPECT_NEAR(frame.pixel_step(zoomed), unzoomed_step / 2, unzoomed_step / 20);

  // An export replays the list at another size; the pane's readout is that of its paint.
  PlayList exported(2048, 1536, kPlotVersion, 1);
  exported.get_replay_window(frame.grid);
  EXPECT_NEAR(frame.painted.data_at(zoomed)->y, 10, frame.pixel_step(zoomed));
}

TEST(Readout, ShowsNothingOutsideTheFrameOrWithoutAPlotMap) {
  LogFrame frame;
  const ReplayMapping& m = frame.painted.mapping;
  EXPECT_TRUE(frame.painted.data_at({m.x_origin, m.y_origin}));
  EXPECT_FALSE(frame.painted.data_at({m.x_origin - 1, m.y_origin}));
  EXPECT_FALSE(frame.painted.data_at({m.x_origin, m.y_origin + 1}));
  EXPECT_NEAR(frame.painted.data_at({m.x_origin, m.y_origin})->y, 1, 1e-5);
  PaintedFrame none;
  EXPECT_FALSE(none.data_at({10, 10}));
  EXPECT_FALSE(none.to_list({10, 10}));
}

TEST(Readout, ZoomStopsAtItsLimit) {
  ZoomState zoom;
  int steps = 0;
  while (zoom_in(zoom, 0.3f, 0.7f)) ++steps;
  EXPECT_EQ(zoom.factor, kMaxZoom);
  EXPECT_EQ(steps, 12);
}

}  // namespace
}  // namespace quorvex::gui
