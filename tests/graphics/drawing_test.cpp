#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/thread.h"
#include "tests/graphics/pictures.h"
#include "tests/support/body_thread.h"

namespace quorvex {
namespace {

TEST(Palette, HoldsTheColoursThatFilesName) {
  const Palette& palette = Palette::of_version(7);
  EXPECT_EQ(palette.size(), 172);
  EXPECT_EQ(Palette::of_version(6).size(), 109);
  for (auto [index, rgb] :
       {std::pair{14, 0x960000u}, {140, 0xF200F2u}, {141, 0xD4D4D4u}, {172, 0x343434u}, {173, 0u}})
    EXPECT_EQ(palette.argb(index), 0xFF000000 | rgb);
}

TEST(Levels, AreRoundAndAlwaysFinite) {
  DVector levels;
  ASSERT_EQ(nice_levels(10, levels, false, false, 0, 1), 21);
  EXPECT_NEAR(levels[2] - levels[1], 0.05, 1e-15);
  EXPECT_EQ(log_levels(10, levels, false, 1, 1000), 13);
  EXPECT_EQ(nice_levels(10, levels, false, false, 3, 3), 1);
  const NiceRange range = nice_range(5, 0.001, 0.005, 0.01);
  EXPECT_EQ(std::tuple(range.mantissa, range.first, range.last, range.exponent),
            std::tuple(0.5, 2, 10, -3));

  const std::pair<double, double> awkward[] = {{-0.9, 0.9},   {-0.468, 0.489}, {0, 0},
                                               {0, INFINITY}, {-1e308, 1e308}, {0, 1e-310}};
  for (auto [min, max] : awkward)
    for (int n : {0, 1, 2, 1000}) {
      EXPECT_LE(nice_levels(n, levels, true, false, min, max), 64);
      for (double level : levels) EXPECT_TRUE(std::isfinite(level)) << n << " " << max;
      EXPECT_GE(log_levels(n, levels, true, min, max), 1);
    }
  ASSERT_EQ(nice_levels(1, levels, false, true, -0.9, 0.9), 2);
  EXPECT_EQ(std::pair(levels[1], levels[2]), std::pair(-0.9, 0.9));
}

TEST(Drawing, RecordsTheLogarithmicAxesThatItApplied) {
  FDrawing drawing;
  drawing.select_list(GridList);
  drawing.set_frame_box({1, 0, 100, 5}, {true, true}, false);
  const SPoint at = drawing.to_window(DPoint{10, 2}, drawing.log_axes());
  drawing.swap_redraw();
  const PlotMap map = PlotMap::decode(*drawing.list().reader().next());
  EXPECT_EQ(map.log.bits(), 1u);
  EXPECT_NEAR(std::exp(map.x_origin + map.x_span * at.x), 10, 1e-4);
  EXPECT_NEAR(map.y_origin + map.y_span * at.y, 2, 1e-5);
}

TEST(Drawing, PaintsBandsOfTheExactArea) {
  for (double base : {0.0, 1000.0}) {
    FDrawing drawing;
    DVector levels;
    for (int i = 0; i <= 4; ++i) levels.push(base + i / 4.0);
    drawing.paint_triangle({0, 0}, {1, 0}, {0, 1}, levels, false, base, base + 1.25, base);
    drawing.swap_redraw();
    std::map<int, double> areas;
    for (const Fill& fill : fills_of(drawing.list())) areas[fill.colour] += fill.area();
    ASSERT_EQ(areas.size(), 4u);
    const auto beyond = [](double x) { return (1 - x) * (1 - x) / 2; };
    for (int band = 1; band <= 4; ++band)
      EXPECT_NEAR(areas[drawing.style.level_colour(band, 4)],
                  beyond(0.2 * (band - 1)) - beyond(0.2 * band), 1e-6);
  }
}

TEST(View, LooksAlongItsAngles) {
  Drawing drawing;
  Viewpoint view;
  view.set_degrees(70, 35);
  drawing.set_box3d({{1, 1, 1}, {3, 3, 3}}, {}, true, true, 1.1);
  drawing.set_view3d(view);
  const DPoint3 towards{std::sin(view.polar) * std::cos(view.azimuth),
                        std::sin(view.polar) * std::sin(view.azimuth), std::cos(view.polar)};
  DPoint seen;
  EXPECT_NEAR(drawing.projection().project(seen, DPoint3{2, 2, 2} + towards), 2.5, 1e-12);
  EXPECT_LT(norm(seen), 1e-12);
}

TEST(SurfacePlot, CulledSphereHasNoHoles) {
  for (double polar : {0, 30, 60, 150}) {
    SurfacePlot surface;
    FDrawing drawing;
    add_sphere(surface, {0, 0, 0}, 1, 3, Palette::red);
    show(surface, drawing, polar, 247);
    const std::vector<Fill> fills = fills_of(drawing.list());
    EXPECT_LT(fills.size(), 50u);
    int holes = 0;
    for (double r = 0.013; r < 0.495; r += 0.01)
      for (double a = 0.001; a < 6.28; a += 0.05) {
        const SPoint p = drawing.to_window(DPoint{r * std::cos(a), r * std::sin(a)});
        holes += std::ranges::none_of(fills, [p](const Fill& f) { return f.covers({p.x, p.y}); });
      }
    EXPECT_EQ(holes, 0) << polar;
  }
}

TEST(SurfacePlot, DrawsTheCoveringFaceLastWhateverItsMeanDepth) {
  // From above, the ramp is higher on average but passes under the small face.
  SurfacePlot surface;
  const auto face = [&](DPoint3 a, DPoint3 b, DPoint3 c, int colour) {
    surface.add_face(surface.add_node(a), surface.add_node(b), surface.add_node(c), colour);
  };
  face({0.1, 0.1, 0.5}, {0.1, 0.5, 0.5}, {0.3, 0.1, 0.5}, Palette::red);
  face({-1, -1, -1}, {-1, 3, -1}, {6, -1, 6}, Palette::blue);
  FDrawing drawing;
  show(surface, drawing, 0, 0);
  const std::vector<Fill> fills = fills_of(drawing.list());
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[1].colour, Palette::red);
}

TEST(PaintingOrder, ComparesFourTimesTheFacesInFarFewerThanSixteenTimesThePairs) {
  // A face is compared only with faces near it in the picture: comparing all pairs would make
  // the count grow as the square of the faces. The whole sphere is seen, back and front.
  Transform4 projection;
  projection.rotate_z(0.5);
  projection.rotate_x(1.0);
  const auto pairs_compared = [&](int n) {
    std::vector<ProjectedFace> faces;
    for_each_sphere_face({0, 0, 0}, 1, n, [&](const auto& corners, const auto&) {
      ProjectedFace face{.corner = corners};
      face.project(projection);
      faces.push_back(face);
    });
    std::int64_t pairs = 0;
    EXPECT_EQ(painting_order(faces, projection, &pairs).size(), faces.size());
    return pairs;
  };
  const std::int64_t small = pairs_compared(40), large = pairs_compared(80);
  EXPECT_GT(small, 0);
  EXPECT_LT(large, 8 * small) << small << " pairs against " << large;
}

TEST(ZoomState, StaysInsideTheWindowOnTheWayOut) {
  ZoomState zoom;
  zoom.zoom_in(0.9f, 0.9f);
  EXPECT_FLOAT_EQ(zoom.origin_x, 0.65f);
  zoom.pan_right();
  EXPECT_FLOAT_EQ(zoom.origin_x, 0.5f);
  zoom.zoom_out(0.9f, 0.9f);
  EXPECT_EQ(std::tuple(zoom.factor, zoom.origin_x, zoom.centre_y), std::tuple(1, 0, 0.5));
}

/// The main thread's queue, served by the test's own thread (number 0).
struct MainQueue {
  std::mutex mutex;
  std::deque<std::function<void()>> tasks;
  std::atomic<int> posted = 0;

  static MainQueue& get() {
    static MainQueue queue;
    return queue;
  }
  static void runner(ListTask, const std::function<void()>& body, bool wait) {
    if (is_thread(kGuiThread)) return body();
    MainQueue& queue = get();
    std::atomic<bool> done = false;
    {
      const std::lock_guard lock{queue.mutex};
      if (wait)
        queue.tasks.push_back([&] {
          body();
          done = true;
        });
      else
        queue.tasks.push_back(body);
    }
    ++queue.posted;
    while (wait && !done) std::this_thread::yield();
  }
  bool serve_one() {
    std::function<void()> task;
    {
      const std::lock_guard lock{mutex};
      if (tasks.empty()) return false;
      task = std::move(tasks.front());
      tasks.pop_front();
    }
    task();
    return true;
  }
};

struct CountingPane : PlotPane {
  std::atomic<int> redraws = 0;
  void bind_lists(PageList&) override {}
  void unbind_lists(const PageList&) override {}
  void mark_pending(ListNumber) override {}
  void redraw() override { ++redraws; }
  void explode() override {}
  void implode() override {}
  void export_picture(const std::string&, PictureFormat, int, int) override {}
};

TEST(DrawingHandover, APictureIsHandedOverWithoutWaitingAndTheNextWaitsForIt) {
  set_main_thread_runner(MainQueue::runner);
  MainQueue& main = MainQueue::get();
  CountingPane pane;
  FDrawing drawing;
  std::atomic<int> stage = 0;
  std::size_t second_start = 0;
  testing_support::BodyThread engine([&] {
    drawing.connect(&pane);
    drawing.select_list(PlotList);
    drawing.list().put(1);
    drawing.swap_redraw();
    stage = 1;  // the swap is queued, and the engine goes on
    drawing.list().put(2);
    second_start = drawing.lists()[PlotList].display_words().size();
    drawing.merge_redraw();
    stage = 2;
  });
  ASSERT_TRUE(engine.start());
  // The engine binds the pane through the queue and waits for that.
  while (main.posted == 0) std::this_thread::yield();
  ASSERT_TRUE(main.serve_one());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (stage < 1 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_EQ(stage.load(), 1) << "the swap waited for the main thread";
  EXPECT_EQ(drawing.lists()[PlotList].display_words().size(), 1u)
      << "the main thread takes over the queued swap when it reads the lists first";
  // The queued task finds nothing left, and the next picture goes on.
  while (stage < 2) main.serve_one();
  while (main.serve_one()) {
  }
  engine.wait_finish();
  EXPECT_EQ(second_start, 1u) << "the second picture began after the swap";
  const std::span<const std::uint32_t> shown = drawing.lists()[PlotList].display_words();
  EXPECT_EQ(std::vector(shown.begin(), shown.end()), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(pane.redraws.load(), 2);
  drawing.connect(nullptr);
  set_main_thread_runner(nullptr);
}

/// Keeps the lists it is given, so that the test can change them as the screen would.
struct ListKeepingPane : CountingPane {
  PageList* lists = nullptr;
  void bind_lists(PageList& bound) override { lists = &bound; }
};

TEST(DrawingHandover, AHandOverThatFailsOnTheMainThreadLetsTheDrawingGoOn) {
  set_main_thread_runner(MainQueue::runner);
  MainQueue& main = MainQueue::get();
  ListKeepingPane pane;
  FDrawing drawing;
  std::atomic<int> stage = 0;
  const int posted = main.posted;
  testing_support::BodyThread engine([&] {
    drawing.connect(&pane);
    drawing.select_list(PlotList);
    drawing.list().put(1);
    drawing.swap_redraw();
    stage = 1;
    drawing.list().put(2);  // waits for the hand-over
    stage = 2;
  });
  ASSERT_TRUE(engine.start());
  while (main.posted == posted) std::this_thread::yield();
  ASSERT_TRUE(main.serve_one());
  while (stage < 1) std::this_thread::yield();
  ASSERT_NE(pane.lists, nullptr);
  // A list being replayed cannot be swapped: the queued hand-over fails.
  (*pane.lists)[PlotList].busy = true;
  EXPECT_THROW(main.serve_one(), RTException);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (stage < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_EQ(stage.load(), 2) << "the drawing waits for ever for a hand-over that failed";
  (*pane.lists)[PlotList].busy = false;
  if (stage < 2) (void)drawing.lists();  // lets a stuck drawing go, so that the test can end
  engine.wait_finish();
  while (main.serve_one()) {
  }
  drawing.connect(nullptr);
  set_main_thread_runner(nullptr);
}

}  // namespace
}  // namespace quorvex
