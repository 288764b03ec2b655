// The side panel's windows, in a real toolkit; skipped without a display.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "baselib/runtime/thread.h"
#include "engine/host/task_list.h"
#include "gui/art/thread_pictures.h"
#include "gui/status/progress.h"
#include "gui/status/side_panel.h"
#include "gui/status/status_plot.h"
#include "tests/gui/toolkit.h"
#include "tests/support/body_thread.h"

namespace quorvex::gui {
namespace {

/// An engine thread: registered, so that it is not taken for the main thread.
TEST(StatusWindow, ProgressUpdatesQueueNoTasks) {
  NEED_TOOLKIT();
  auto* frame = new wxFrame(nullptr, wxID_ANY, "side panel", wxDefaultPosition, wxSize(400, 800));
  auto* side = new SidePanel(frame, false, wxDefaultPosition, wxSize(SidePanel::kWidth, 780));
  frame->Show();
  std::atomic<int> wakes = 0;
  task_list().attach([&] { ++wakes; });

  std::atomic<bool> done = false;
  testing_support::BodyThread engine([&] {
    side->progress().start("Build Matrix", 5000, false);
    for (int k = 1; k <= 3000; ++k) side->progress().update(k);
    for (int k = 0; k < 1000; ++k) side->progress().increment(1);
    done = true;
  });
  ASSERT_TRUE(engine.start());
  // Neither the start of a phase nor its steps wait for the main thread.
  while (!done) task_list().one_task();
  engine.wait_finish();
  EXPECT_EQ(wakes.load(), 0) << "the engine thread queued a task";
  EXPECT_FALSE(side->progress().IsShown()) << "the tick shows the gauge";
  EXPECT_FALSE(task_list().one_task()) << "nothing is left queued";
  task_list().detach();

  side->refresh();
  wxGauge* gauge = dynamic_cast<wxGauge*>(side->progress().FindWindow("gauge"));
  ASSERT_NE(gauge, nullptr);
  EXPECT_EQ(gauge->GetRange(), 5000);
  EXPECT_EQ(gauge->GetValue(), 4000);
  EXPECT_TRUE(side->progress().IsShown());

  // The end of a phase does not wait either; the tick empties the caption.
  task_list().attach([&] { ++wakes; });
  testing_support::BodyThread ending([&] { side->progress().idle(); });
  ASSERT_TRUE(ending.start());
  ending.wait_finish();
  EXPECT_EQ(wakes.load(), 0) << "the end of the phase queued a task";
  task_list().detach();
  side->refresh();
  wxStaticBox* caption = dynamic_cast<wxStaticBox*>(side->progress().FindWindow("groupBox"));
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->GetLabel(), "");
  side->progress().update(10);
  EXPECT_FALSE(side->progress().state.dirty()) << "no phase runs after the idle";
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
}

TEST(StatusWindow, LayoutMaskShowsItsItemsAndThreadCount) {
  NEED_TOOLKIT();
  auto* frame = new wxFrame(nullptr, wxID_ANY, "side panel", wxDefaultPosition, wxSize(400, 800));
  auto* side = new SidePanel(frame, false, wxDefaultPosition, wxSize(SidePanel::kWidth, 780));
  frame->Show();
  const StatusPlotKind kinds[] = {StatusPlotKind::convergence, StatusPlotKind::nodes,
                                  StatusPlotKind::error, StatusPlotKind::timestep};
  EXPECT_FALSE(side->thread_picture().IsShown()) << "hidden until a thread count arrives";
  side->resizesidepanel(31, 12);
  EXPECT_TRUE(side->progress().IsShown());
  for (StatusPlotKind kind : kinds) EXPECT_TRUE(side->plot(kind).IsShown());
  EXPECT_TRUE(side->thread_picture().IsShown());
  EXPECT_EQ(side->thread_picture().GetBitmap().GetWidth(), 128) << "seven bolts and an ellipsis";

  side->resizesidepanel(StatusItem::error, 0);
  EXPECT_FALSE(side->progress().IsShown());
  for (StatusPlotKind kind : kinds)
    EXPECT_EQ(side->plot(kind).IsShown(), kind == StatusPlotKind::error);
  EXPECT_EQ(side->thread_picture().GetBitmap().GetWidth(), 128) << "a count of 0 keeps the picture";
  side->resizesidepanel(0, 3);
  EXPECT_FALSE(side->plot(StatusPlotKind::error).IsShown());
  EXPECT_EQ(side->thread_picture().GetBitmap().GetWidth(), 48);
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
}

/// Whether a pixel shows `colour` over white, as a smoothed line leaves it.
bool tinted(const wxImage& image, int x, int y, const wxColour& colour) {
  const double shown[] = {255.0 - image.GetRed(x, y), 255.0 - image.GetGreen(x, y),
                          255.0 - image.GetBlue(x, y)};
  const double full[] = {255.0 - colour.Red(), 255.0 - colour.Green(), 255.0 - colour.Blue()};
  const int deepest = std::max_element(full, full + 3) - full;
  const double share = shown[deepest] / full[deepest];
  if (share < 0.25) return false;
  for (int c = 0; c < 3; ++c)
    if (std::abs(shown[c] - share * full[c]) > 20) return false;
  return true;
}

/// Paints a plot into a bitmap; returns the number of pixels of trace `trace`'s colour.
int painted_pixels(StatusHistory& history, int trace) {
  const wxSize size(180, 60);
  wxBitmap bitmap(size, 24);
  {
    wxMemoryDC dc(bitmap);
    draw_status_picture(dc, history.picture(size.GetWidth(), size.GetHeight()), size);
  }
  const wxImage image = bitmap.ConvertToImage();
  int found = 0;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) found += tinted(image, x, y, status_colour(trace));
  return found;
}

TEST(StatusWindow, ZeroInfiniteAndNanValuesStillPaint) {
  NEED_TOOLKIT();
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  for (const bool logarithmic : {false, true}) {
    StatusHistory history(logarithmic);
    history.reset(2);
    for (double y : {0.0, inf, 1.0, nan, 2.0, 0.0, -inf, 4.0}) history.push_next(1, y);
    EXPECT_GT(painted_pixels(history, 1), 100) << "logarithmic " << logarithmic;
    StatusHistory zeros(logarithmic);
    zeros.reset(1);
    for (int k = 0; k < 5; ++k) zeros.push_next(0, 0);
    EXPECT_GT(painted_pixels(zeros, 0), 100) << "a flat line of zeros, logarithmic " << logarithmic;
  }
}

TEST(StatusWindow, DecadeLabelsAreWholeAtTheEdges) {
  NEED_TOOLKIT();
  StatusHistory history(true);
  history.reset(2);
  // The lowest decade lies just above the bottom row, the highest on the top row.
  for (double y : {0.0099, 0.1, 1.0}) history.push_next(1, y);
  const wxSize size(180, 80);
  wxBitmap bitmap(size, 24);
  {
    wxMemoryDC dc(bitmap);
    draw_status_picture(dc, history.picture(size.GetWidth(), size.GetHeight()), size);
  }
  const wxImage image = bitmap.ConvertToImage();
  // The rows of each label, from the grey pixels of the labels' column; the trace is red.
  std::vector<std::pair<int, int>> labels;
  bool inked_before = false;
  for (int y = 0; y < image.GetHeight(); ++y) {
    bool inked = false;
    for (int x = 0; x < 14; ++x) {
      const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
      inked |= r + g + b < 600 && std::abs(r - g) < 40 && std::abs(g - b) < 40;
    }
    if (inked && !inked_before) labels.push_back({y, y});
    if (inked) labels.back().second = y;
    inked_before = inked;
  }
  ASSERT_EQ(labels.size(), 3u) << "labels -2 to 0";
  const int middle = labels[1].second - labels[1].first;
  EXPECT_EQ(labels.back().second - labels.back().first, middle) << "the lowest label is cut";
  EXPECT_EQ(labels.front().second - labels.front().first, middle) << "the highest label is cut";
  EXPECT_LT(labels.back().second, image.GetHeight() - 1);
}

TEST(StatusWindow, ThreadPicturesHaveTheirSizes) {
  NEED_TOOLKIT();
  const struct {
    int n, width, height;
  } cases[] = {{1, 18, 18}, {2, 32, 16}, {7, 112, 16}, {8, 128, 16}, {9, 128, 16}};
  for (const auto& c : cases) {
    const wxBitmap& picture = thread_picture(c.n);
    EXPECT_EQ(picture.GetWidth(), c.width) << c.n;
    EXPECT_EQ(picture.GetHeight(), c.height) << c.n;
  }
}

}  // namespace
}  // namespace quorvex::gui
