#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "gui/status/progress_state.h"
#include "gui/status/status_history.h"
#include "gui/status/status_lines.h"

namespace quorvex::gui {
namespace {

// ---------------------------------------------------------------------------------------------
// The progress gauge

TEST(ProgressState, ReportsShowTheirPositionInStepsOrPercent) {
  const struct {
    const char* what;
    std::function<void(ProgressState&)> reports;
    int range;
    int value;
  } cases[] = {
      {"steps", [](ProgressState& s) { s.start("Build Matrix", 500, false), s.update(250); }, 500,
       250},
      {"percent", [](ProgressState& s) { s.start("Volume Mesh", 100, true), s.update(37); }, 100,
       37},
      {"beyond the end",
       [](ProgressState& s) { s.start("Refine Mesh", 10, false), s.update(15), s.increment(2); },
       10, 10},
      {"increments",
       [](ProgressState& s) { s.start("Read", 10, false), s.increment(3), s.increment(4); }, 10, 7},
      {"negative steps", [](ProgressState& s) { s.start("Read", 10, false), s.increment(-3); }, 10,
       0},
      // 25e6 * 100 does not fit in 32 bits.
      {"many steps in percent",
       [](ProgressState& s) { s.start("Mesh Generation", 30'000'000, true), s.update(25'000'000); },
       100, 83},
      {"no steps", [](ProgressState& s) { s.start("Empty", 0, false), s.update(5); }, 1, 0},
  };
  for (const auto& c : cases) {
    ProgressState state;
    c.reports(state);
    const GaugeView view = state.take_view();
    EXPECT_EQ(view.range, c.range) << c.what;
    EXPECT_EQ(view.value, c.value) << c.what;
    EXPECT_TRUE(view.caption_changed) << c.what;
  }
}

TEST(ProgressState, DropsReportsThatChangeNothing) {
  ProgressState state;
  EXPECT_FALSE(state.take_view().caption_changed) << "a new gauge is held until its first start";
  state.update(3);
  EXPECT_FALSE(state.dirty()) << "no phase runs";

  state.start("Build Matrix", 20, false);
  state.update(5);
  state.take_view();
  state.update(5);
  EXPECT_FALSE(state.dirty()) << "the same position again";

  state.apply(ProgressMode::idle, {}, 0);
  const GaugeView idle = state.take_view();
  EXPECT_TRUE(idle.caption_changed);
  EXPECT_EQ(idle.caption, "");
  state.update(10);
  state.increment(1);
  EXPECT_FALSE(state.dirty()) << "after idle";
  EXPECT_FALSE(state.running());
}

TEST(ProgressState, HoldFreezesCaptionAndBarUntilRelease) {
  ProgressState state;
  state.start("Build Matrix", 100, false);
  state.update(50);
  state.take_view();
  state.apply(ProgressMode::hold, "Waiting", 0);
  GaugeView held = state.take_view();
  EXPECT_FALSE(held.caption_changed);
  EXPECT_EQ(held.value, 50);
  state.update(70);  // no phase runs while held
  EXPECT_EQ(state.take_view().value, 50);
  state.apply(ProgressMode::release, {}, 0);
  const GaugeView released = state.take_view();
  EXPECT_TRUE(released.caption_changed);
  EXPECT_EQ(released.caption, "Waiting");
}

TEST(ProgressState, ConcurrentIncrementsAllCount) {
  ProgressState state;
  state.start("Build Matrix", 100'000, false);
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t)
    workers.emplace_back([&] {
      for (int k = 0; k < 5000; ++k) state.increment(1);
    });
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(state.take_view().value, 20'000);
}

// ---------------------------------------------------------------------------------------------
// Status lines

TEST(StatusLines, AppendReplaceAndClear) {
  StatusLines pad;
  const std::string a = "Nodes", b = "513", c = "Cells", d = "944", e = "1000";
  EXPECT_EQ(pad.report(0, &a, &b), 1);
  EXPECT_EQ(pad.report(0, &c, &d), 2);
  EXPECT_TRUE(pad.take_changed());
  EXPECT_EQ(pad.report(4, &a, &b), 0) << "beyond the last line + 1";
  EXPECT_FALSE(pad.take_changed());
  EXPECT_EQ(pad.report(2, nullptr, &e), 2) << "the label is kept";
  EXPECT_EQ(pad.report(1, nullptr, nullptr), 1);
  EXPECT_EQ(pad.lines(), (std::vector<StatusLine>{{"Nodes", "513"}, {"Cells", "1000"}}));
  EXPECT_EQ(pad.report(0, nullptr, nullptr), 3) << "null halves are empty strings";
  EXPECT_EQ(pad.lines()[2], (StatusLine{"", ""}));

  pad.clear_from(2);
  EXPECT_EQ(pad.count(), 1);
  pad.clear_from(0);
  EXPECT_EQ(pad.count(), 0);
  EXPECT_TRUE(pad.take_changed());

  pad.replace_all({{"Elapsed Time", "0:01"}, {"Grid", "1"}});
  EXPECT_EQ(pad.report(0, &a, &b), 3);
}

TEST(StatusLines, PadLayoutFitsRowsToTheHeight) {
  const struct {
    int rows_before, lines, height, rows, line_height;
  } cases[] = {
      {10, 10, 100, 10, 8},  // (100 - 10) / 11
      {10, 3, 500, 10, 18},  // at most 18 pixels
      {10, 3, 40, 10, 4},    // at least 4
      {10, 25, 400, 18, 18}, {10, 12, 200, 12, 14},
      {15, 3, 200, 15, 11},  // the row count never shrinks
  };
  for (const auto& c : cases) {
    const PadLayout layout = pad_layout({c.rows_before, 0}, c.lines, c.height);
    EXPECT_EQ(layout.rows, c.rows) << c.lines << " lines in " << c.height;
    EXPECT_EQ(layout.line_height, c.line_height) << c.lines << " lines in " << c.height;
  }
}

// ---------------------------------------------------------------------------------------------
// Status plots

TEST(StatusHistory, MovingWindowKeepsTheLast200StepsAndCutsTheRest) {
  StatusHistory plot;
  plot.reset(3);
  for (int x = 1; x <= 250; ++x) plot.push_next(0, x * 2.0);
  plot.push_xy(1, 40, 0);
  plot.push_xy(1, 60, 10);
  plot.push_xy(2, 10, 1);
  plot.push_xy(2, 20, 2);
  plot.sync();

  const std::vector<double> x = plot.xs(0);
  ASSERT_EQ(x.size(), 201u);
  EXPECT_EQ(x.front(), 50);
  EXPECT_EQ(x.back(), 250);
  EXPECT_EQ(plot.ys(0).front(), 100);
  EXPECT_EQ(plot.xmin(), 50);
  // Cut where the window starts: (40, 0)-(60, 10) crosses x = 50 at y = 5.
  EXPECT_EQ(plot.xs(1), (std::vector<double>{50, 60}));
  EXPECT_EQ(plot.ys(1), (std::vector<double>{5, 10}));
  // A trace that lies wholly before the window keeps its last point, moved into it.
  EXPECT_EQ(plot.xs(2), (std::vector<double>{50}));
  EXPECT_EQ(plot.ys(2), (std::vector<double>{2}));

  // The window keeps moving; the trace keeps 201 points however long the run.
  for (int x = 251; x <= 1000; ++x) plot.push_next(0, 1);
  plot.sync_if_dirty();
  EXPECT_EQ(plot.xs(0).size(), 201u);
  EXPECT_EQ(plot.xs(0).front(), 800);
}

TEST(StatusHistory, LogarithmicScaleStoresLogsAndFixedLimitsStay) {
  StatusHistory plot(true);
  plot.setup("log Error", 2, true, 1e-6, 0);
  EXPECT_NEAR(plot.ymin(), std::log(1e-6), 1e-12);
  plot.push_next(0, 1e-9);
  plot.push_next(0, 100);
  EXPECT_NEAR(plot.ymin(), std::log(1e-6), 1e-12) << "a fixed lower limit does not follow";
  EXPECT_NEAR(plot.ymax(), std::log(100), 1e-12);
  plot.clear();
  EXPECT_NEAR(plot.ymin(), std::log(1e-6), 1e-12) << "clear keeps a fixed limit";
  EXPECT_EQ(plot.ymax(), -StatusHistory::kUnset);

  StatusHistory zero(true);
  zero.reset(1);
  zero.push_next(0, 0);
  zero.push_next(0, 1);
  EXPECT_EQ(zero.ys(0).front(), -50);
  const StatusPicture picture = zero.picture(100, 100);
  ASSERT_FALSE(picture.labels.empty());
  EXPECT_EQ(picture.labels.front().exponent, -21);
  EXPECT_EQ(picture.labels.back().exponent, 0);
}

TEST(StatusHistory, StartOperationsBeginEveryTraceAtOne) {
  StatusHistory errors(true);
  errors.start_errorplot(3, 1e-3, 1e-5);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(errors.xs(i), (std::vector<double>{1}));
    EXPECT_EQ(errors.ys(i), (std::vector<double>{0}));
  }
  EXPECT_TRUE(errors.bar_on());
  EXPECT_NEAR(errors.ymax(), std::log(10), 1e-12);
  errors.push_next(0, 1e-4);
  EXPECT_EQ(errors.xs(0), (std::vector<double>{1, 2}));
  const StatusPicture one = errors.picture(100, 100);
  EXPECT_EQ(one.bar_rows.size(), 1u);
  errors.start_errorplot2(4, 1e-3, 1e-5, 1e-2, 1e-7);
  EXPECT_NEAR(errors.ymin(), std::log(1e-7), 1e-12) << "the lower of the two limits";
  errors.push_next(3, 1e-4);
  EXPECT_EQ(errors.picture(100, 100).bar_kinds, (std::vector<int>{0, 1}));

  StatusHistory convergence(true);
  convergence.start_convergence(2, 1e-8);
  EXPECT_EQ(convergence.title(), "log Convergence");
  EXPECT_EQ(convergence.xs(1), (std::vector<double>{1}));
}

TEST(StatusHistory, PictureMapsTheRangeOntoTheWholeArea) {
  StatusHistory plot;
  plot.reset(1);
  plot.push_xy(0, 1, 0);
  plot.push_xy(0, 6, 5);
  plot.push_xy(0, 11, 10);
  // An area of 101 x 51 pixels: its last column is 100 and its last row 50, where the range ends.
  const StatusPicture picture = plot.picture(101, 51);
  EXPECT_EQ(picture.traces[0], (std::vector<StatusPicture::Point>{{0, 50}, {50, 25}, {100, 0}}));
  // Linear labels: decades from 10^trunc(log10(max(0.1 ymax, ymin))) up to ymax.
  ASSERT_EQ(picture.labels.size(), 2u);
  EXPECT_EQ(picture.labels[0].exponent, 0);
  EXPECT_EQ(picture.labels[0].y, 45);
  EXPECT_EQ(picture.labels[1].exponent, 1);
  EXPECT_EQ(picture.labels[1].y, 0);
  EXPECT_FALSE(plot.changed());
}

TEST(StatusHistory, ZeroInfiniteAndNanValuesStillPaint) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* what;
    bool logarithmic;
    std::vector<double> values;
    size_t points;  ///< stored
    bool labels;
  } cases[] = {
      {"zeros on a linear scale", false, {0, 0, 0}, 3, false},
      {"infinity on a linear scale", false, {1, inf, 2, -inf}, 2, true},
      {"NaN on a linear scale", false, {nan, 1, nan, 3}, 2, true},
      {"zeros on a logarithmic scale", true, {0, 0}, 2, false},  // no decade within -50 ... -50
      {"infinity on a logarithmic scale", true, {1e-3, inf, 1e3}, 2, true},
      {"NaN on a logarithmic scale", true, {nan, 0.5, 2}, 2, true},
      {"negatives on a linear scale", false, {-5, -1}, 2, false},
  };
  for (const auto& c : cases) {
    StatusHistory plot(c.logarithmic);
    plot.reset(1);
    for (double y : c.values) plot.push_next(0, y);
    EXPECT_EQ(plot.xs(0).size(), c.points) << c.what;
    const StatusPicture picture = plot.picture(180, 60);
    EXPECT_FALSE(picture.empty) << c.what;
    EXPECT_EQ(picture.traces[0].size(), c.points) << c.what;
    EXPECT_EQ(!picture.labels.empty(), c.labels) << c.what;
    EXPECT_LT(picture.labels.size(), 400u) << c.what;
    for (const StatusPicture::Point& p : picture.traces[0]) {
      EXPECT_GE(p.x, 0) << c.what;
      EXPECT_LT(p.x, 180) << c.what;
      EXPECT_GE(p.y, 0) << c.what;
      EXPECT_LT(p.y, 60) << c.what;
    }
  }
  // A value that could not be shown still counts as a step.
  StatusHistory plot;
  plot.reset(1);
  plot.push_next(0, nan);
  plot.push_next(0, 1);
  EXPECT_EQ(plot.xs(0), (std::vector<double>{2}));
}

TEST(StatusHistory, FlatAndSingleStepTracesDrawSafely) {
  StatusHistory flat;
  flat.reset(1);
  flat.push_next(0, 5);
  EXPECT_TRUE(flat.picture(100, 100).empty) << "one step: only the background";
  flat.push_next(0, 5);
  // The span falls back to 0.1 (|ymax| + |ymin|) = 1: the line lies on the top row.
  EXPECT_EQ(flat.picture(100, 100).traces[0], (std::vector<StatusPicture::Point>{{0, 0}, {99, 0}}));

  StatusHistory zeros;
  zeros.reset(1);
  zeros.push_next(0, 0);
  zeros.push_next(0, 0);
  const StatusPicture picture = zeros.picture(100, 100);
  EXPECT_FALSE(picture.empty);
  EXPECT_TRUE(picture.labels.empty());
}

}  // namespace
}  // namespace quorvex::gui
