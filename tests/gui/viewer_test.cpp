#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "baselib/runtime/errors.h"
#include "graphics/eps.h"
#include "gui/viewer/export_settings.h"
#include "gui/viewer/view_thread.h"
#include "tests/support/captured_log.h"
#include "tests/support/scratch_folder.h"

namespace quorvex {
namespace {

using testing_support::ScratchFolder;

/// Which slots each group of a test file draws; every picture is a line at the group's height.
using Groups = std::vector<std::vector<int>>;

/// Files before version 7 hold lists in the old numbering, as their writer made them.
void write_old_lists(bfilio& stream, int pane, float time) {
  constexpr std::uint32_t kOldStart = 0x10025, kOldMove = 0x20004;
  for (int id = 4 * pane; id < 4 * pane + 3; ++id) {
    stream.putint(kOldStart);
    stream.putint(id);
    if (id == 4 * pane) {
      stream.putint(kOldMove);
      stream.putfloat(0);
      stream.putfloat(time);
    }
    stream.putint(DLend);
  }
}

std::string write_plot_file(const std::string& path, const Groups& groups, int panes = 3) {
  const int version = plot_file_version(path);
  bfilio stream;
  stream.openput(bfilio::kUsualBufferSize, path);
  if (version == kPlotVersion) {
    put_header(stream, {.name = "test", .panes = panes, .time_dependent = true});
  } else {
    stream.putstring("Quorvex " + std::to_string(version) + ".14");
    stream.putstring("test");
    for (int field : {panes, 0, 1, 0, 0}) stream.putushort(field);
  }
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const double time = 0.25 * static_cast<double>(g + 1);
    put_group(stream, {.nodes = 10 + static_cast<int>(g),
                       .cells = 4,
                       .error = 1e-3,
                       .time = time,
                       .step = static_cast<int>(g + 1),
                       .plots = static_cast<int>(groups[g].size())});
    for (int pane : groups[g]) {
      put_record(stream, {.pane = pane,
                          .plot = pane,
                          .sequence = 0,
                          .frame = static_cast<int>(g + 1),
                          .caption = "u"});
      if (version < kPlotVersion) {
        write_old_lists(stream, pane, static_cast<float>(time));
        continue;
      }
      PageList lists;
      lists[PlotList].move({0, static_cast<float>(time)});
      lists[PlotList].draw({1, static_cast<float>(time)});
      lists[GridList].print("pane " + std::to_string(pane));
      lists.swap();
      lists.write(stream, pane);
    }
    put_group_end(stream);
  }
  stream.closeput();
  return path;
}

std::vector<Frame> index_file(const std::string& path, IndexEnd* end = nullptr) {
  bfilio stream;
  stream.openget(1 << 16, path);
  const int version = plot_file_version(path);
  const PlotFileHeader header = get_header(stream, version);
  std::vector<Frame> frames;
  const IndexEnd how =
      index_frames(stream, header, version, frames, [](const Frame&) { return true; });
  if (end) *end = how;
  return frames;
}

TEST(FrameIndex, FindsEveryGroupWithItsTimeAndPanes) {
  const ScratchFolder folder;
  for (const char* name : {"run.pg7", "old.pg6"}) {
    IndexEnd end;
    const auto frames = index_file(write_plot_file(folder / name, {{1, 2}, {3}, {2, 3}}), &end);
    EXPECT_EQ(end, IndexEnd::complete);
    ASSERT_EQ(frames.size(), 3u) << name;
    EXPECT_EQ(frames[1].panes, std::vector<int>{3});
    EXPECT_EQ(frames[2].fields.time, 0.75);
    EXPECT_EQ(frames[2].fields.nodes, 12);
    EXPECT_TRUE(frames[2].shows(2) && !frames[1].shows(2));
    EXPECT_LT(frames[0].position, frames[1].position);
  }
}

TEST(FrameIndex, AFileCutInsideItsLastGroupKeepsTheGroupsBefore) {
  const ScratchFolder folder;
  write_plot_file(folder / "a.pg7", {{1, 2}, {3}, {2, 3}});
  const std::string whole = folder.read("a.pg7");
  const std::int64_t last = index_file(folder / "a.pg7")[2].position;
  for (std::size_t cut = last + 1; cut < whole.size(); ++cut) {
    IndexEnd end;
    const auto frames = index_file(folder.write("cut.pg7", whole.substr(0, cut)), &end);
    EXPECT_EQ(frames.size(), 2u) << cut;
    EXPECT_EQ(end, IndexEnd::cut) << cut;
  }
}

TEST(FrameIndex, OtherDamageIsAnError) {
  const ScratchFolder folder;
  write_plot_file(folder / "a.pg7", {{1}, {2}});
  const std::string whole = folder.read("a.pg7");
  const std::int64_t second = index_file(folder / "a.pg7")[1].position;
  const testing_support::CapturedLog quiet;
  // Offsets into the second group: its plot count, the record's pane, its first list's id.
  const struct {
    std::size_t offset;
    std::uint16_t value;
    const char* error;
  } cases[] = {
      {36, 9, "CORRUPTED PLOTFILE"}, {40, 7, "CORRUPTED PLOTFILE"}, {57, 5, "Bad View Header"}};
  for (const auto& damage : cases) {
    std::string bytes = whole;
    std::memcpy(&bytes[second + damage.offset], &damage.value, 2);
    try {
      index_file(folder.write("bad.pg7", bytes));
      ADD_FAILURE() << damage.offset;
    } catch (const RTException& error) {
      EXPECT_NE(error.message.find(damage.error), std::string::npos) << damage.offset;
    }
  }
}

TEST(CommandWord, ACloseOutlastsEveryLaterCommandAndEveryEnd) {
  CommandWord word;
  EXPECT_TRUE(word.set(ViewCommand::movie));
  word.done(ViewCommand::next);  // not the command that holds the word
  EXPECT_EQ(word.get(), ViewCommand::movie);
  word.done(ViewCommand::movie);
  EXPECT_EQ(word.get(), ViewCommand::idle);
  EXPECT_TRUE(word.set(ViewCommand::movie));
  EXPECT_TRUE(word.set(ViewCommand::close));
  word.done(ViewCommand::movie);
  EXPECT_FALSE(word.set(ViewCommand::next));
  EXPECT_TRUE(word.set(ViewCommand::close));
  EXPECT_EQ(word.get(), ViewCommand::close);
}

TEST(ChooseFrame, StepsThroughTheFramesOrThoseOfTheMaximisedPane) {
  std::vector<Frame> frames(5);
  const Groups panes = {{1, 2}, {1}, {1, 2}, {1}, {1}};
  for (std::size_t i = 0; i < frames.size(); ++i) frames[i].panes = panes[i];
  const struct {
    int shown;
    FrameMove move;
    int maximised, selection;
    FrameChoice expected;
  } cases[] = {
      {0, FrameMove::first, -1, 0, {1, false}},   {3, FrameMove::next, -1, 0, {4, false}},
      {5, FrameMove::next, -1, 0, {5, false}},    {1, FrameMove::back, -1, 0, {1, false}},
      {2, FrameMove::last, -1, 0, {5, false}},    {2, FrameMove::selected, -1, 4, {4, false}},
      {1, FrameMove::next, 2, 0, {3, false}},     {3, FrameMove::next, 2, 0, {3, false}},
      {5, FrameMove::back, 2, 0, {3, false}},     {2, FrameMove::last, 2, 0, {3, false}},
      {4, FrameMove::first, 2, 0, {1, false}},    {1, FrameMove::selected, 2, 4, {4, true}},
      {1, FrameMove::selected, 2, 3, {3, false}}, {2, FrameMove::selected, -1, 9, {2, false}},
  };
  for (const auto& c : cases) {
    const FrameChoice got = choose_frame(frames, c.shown, c.move, c.maximised, c.selection);
    EXPECT_EQ(got.frame, c.expected.frame) << c.shown << " " << int(c.move) << " " << c.maximised;
    EXPECT_EQ(got.restore_grid, c.expected.restore_grid) << c.shown << " " << int(c.move);
  }
  EXPECT_EQ(choose_frame({}, 0, FrameMove::next, -1, 0).frame, 0);
}

TEST(ExportSettings, StartAtPngOf2048x1536AndFollowTheSlider) {
  ExportSettings settings;
  EXPECT_EQ(settings.format, PictureFormat::png);
  EXPECT_EQ(settings.width, 2048);
  EXPECT_EQ(settings.height, 1536);
  EXPECT_EQ(settings.pen, 0);
  const struct {
    int steps;
    double aspect;
    int width, height;
  } cases[] = {{10, 4.0 / 3, 640, 480}, {10, 1, 640, 640}, {0, 4.0 / 3, 0, 0},
               {7, 4.0 / 3, 448, 336},  {1, 1.5, 64, 43},  {500, 4.0 / 3, 7680, 5760}};
  for (const auto& c : cases) {
    settings.set_steps(c.steps, c.aspect);
    EXPECT_EQ(settings.width, c.width) << c.steps;
    EXPECT_EQ(settings.height, c.height) << c.steps;
  }
}

TEST(MovieFrames, TheDelayIsTheEntrysLeadingDigits) {
  EXPECT_EQ(parse_frame_delay("250"), 250);
  EXPECT_EQ(parse_frame_delay("abc"), 0);
  EXPECT_EQ(parse_frame_delay("75ms"), 75);
  EXPECT_EQ(parse_frame_delay("99999999999"), INT_MAX);
}

/// A page without windows: it keeps the panes' lists and what the viewer told it.
class RecordingSurface : public ViewSurface {
 public:
  void bind() override { note("bind"); }
  void create_panes(int count, int version) override {
    std::lock_guard hold(mutex_);
    lists.clear();
    for (int i = 0; i <= count; ++i)
      lists.emplace_back(std::make_unique<PageList>(PaneGeometry{}, version));
  }
  void set_grid_visible(bool) override {}
  void read_pane(bfilio& stream, const PlotRecordHeader& record) override {
    frame_counters[record.pane] = record.frame;
    PageList& page = *lists.at(record.pane);
    page.read(stream, record.pane);
    page.swap();
  }
  void show_group(const std::vector<int>& panes) override {
    note("group " + std::to_string(panes.size()));
  }
  int maximised() override { return maximised_pane; }
  void restore_grid() override {
    maximised_pane = -1;
    note("restore");
  }
  void repaint(int pane) override { note("repaint " + std::to_string(pane)); }
  void export_frame(int pane, const MovieExport& how) override {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_%03d", frame_counters[pane]);
    const std::string name = how.base + suffix;
    exporteps(name, *lists.at(pane), how.width, how.width * 3 / 4, how.pen);
    note("export " + std::filesystem::path(name).filename().string());
  }
  void release_lists() override { note("release"); }
  void start_progress(const std::string& phase, int, bool) override { note(phase); }
  void update_progress(int) override {
    std::unique_lock hold(mutex_);
    ++updates;
    changed_.notify_all();
    changed_.wait(hold, [&] { return !hold_progress; });
  }
  void clear_progress() override { note("clear"); }
  void status_lines(const std::vector<StatusLine>& shown) override {
    std::lock_guard hold(mutex_);
    lines = shown;
  }
  void build_selector(const std::vector<double>& frame_times) override {
    std::lock_guard hold(mutex_);
    times = frame_times;
  }
  int selection() override { return selected; }
  void message(const std::string& text) override { note("message " + text); }
  void warning(const std::string& text) override { note("warning " + text); }
  void error(const std::string& text) override { note("error " + text); }
  void loaded(bool shown) override { note(shown ? "loaded" : "nothing loaded"); }
  void closed() override { note("closed"); }

  void note(const std::string& what) {
    std::lock_guard hold(mutex_);
    said.push_back(what);
    changed_.notify_all();
  }
  /// Waits until the viewer has said `what`, or five seconds have gone.
  bool heard(const std::string& what) {
    std::unique_lock hold(mutex_);
    return changed_.wait_for(hold, std::chrono::seconds(5),
                             [&] { return std::ranges::find(said, what) != said.end(); });
  }
  int count(const std::string& what) {
    std::lock_guard hold(mutex_);
    return static_cast<int>(std::ranges::count(said, what));
  }
  void release_progress() {
    std::lock_guard hold(mutex_);
    hold_progress = false;
    changed_.notify_all();
  }
  void wait_progress(int n) {
    std::unique_lock hold(mutex_);
    changed_.wait(hold, [&] { return updates >= n; });
  }

  std::vector<std::unique_ptr<PageList>> lists;
  std::map<int, int> frame_counters;
  std::vector<std::string> said;
  std::vector<StatusLine> lines;
  std::vector<double> times;
  std::atomic<int> maximised_pane = -1;
  std::atomic<int> selected = 0;
  bool hold_progress = false;
  int updates = 0;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
};

/// The height of the line that a test file draws in a pane, or -1 when the pane is empty.
float drawn_time(const PageList& lists) {
  OpReader ops = lists[PlotList].reader();
  const auto op = ops.next();
  return op ? op->point(0).y : -1;
}

/// Runs a command and waits until the viewer has done it and gone idle.
void run(ViewThread& viewer, ViewCommand command) {
  viewer.command(command);
  for (int i = 0; i < 500 && viewer.current() != ViewCommand::idle; ++i) sleep_ms(10);
}

TEST(ViewThread, ShowsOneFrameAtATimeAndSaysWhenThereIsNoMore) {
  const ScratchFolder folder;
  RecordingSurface surface;
  ViewThread viewer(write_plot_file(folder / "run.pg7", {{1, 2}, {1}, {1, 2}}), surface);
  run(viewer, ViewCommand::bind);
  EXPECT_EQ(surface.count("loaded"), 1);
  ASSERT_EQ(viewer.frames().size(), 3u);
  EXPECT_EQ(surface.times, (std::vector<double>{0.25, 0.5, 0.75}));
  EXPECT_EQ(viewer.shown(), 1);
  EXPECT_FLOAT_EQ(drawn_time(*surface.lists[2]), 0.25f);
  EXPECT_EQ(surface.lines.back(), (StatusLine{"RMS Error", status_text(1e-3)}));
  run(viewer, ViewCommand::last);
  EXPECT_FLOAT_EQ(drawn_time(*surface.lists[1]), 0.75f);
  run(viewer, ViewCommand::next);
  EXPECT_EQ(viewer.shown(), 3);
  EXPECT_EQ(surface.count("message No More Plot Data"), 1);
  surface.maximised_pane = 2;
  run(viewer, ViewCommand::back);
  EXPECT_EQ(viewer.shown(), 1);
  surface.selected = 2;
  run(viewer, ViewCommand::selected);
  EXPECT_EQ(viewer.shown(), 2);
  EXPECT_EQ(surface.count("restore"), 1);
  viewer.command(ViewCommand::close);
  EXPECT_TRUE(surface.heard("closed"));
  EXPECT_EQ(surface.count("release"), 1);
}

TEST(ViewThread, AFailedLoadLeavesTheFrameCommandsDoingNothing) {
  const ScratchFolder folder;
  const struct {
    std::string name, said;
  } cases[] = {{"missing.pg7", "warning Can't open file "},
               {"empty.pg7", "message Empty Plot File"},
               {"header.pg7", "message Empty Plot File"}};
  write_plot_file(folder / "header.pg7", {});
  folder.write("empty.pg7", "");
  for (const auto& c : cases) {
    RecordingSurface surface;
    ViewThread viewer(folder / c.name, surface);
    viewer.command(ViewCommand::bind);
    std::string said = c.said;
    if (c.name == "missing.pg7") said += folder / c.name;
    EXPECT_TRUE(surface.heard(said)) << c.name;
    EXPECT_TRUE(surface.heard("nothing loaded")) << c.name;
    EXPECT_FALSE(viewer.command(ViewCommand::next));
    EXPECT_TRUE(viewer.command(ViewCommand::close));
    EXPECT_TRUE(surface.heard("closed"));
  }
  RecordingSurface surface;
  const testing_support::CapturedLog quiet;
  ViewThread viewer(folder.write("bad.pg7", std::string("\x0c\0Quorvex 6.14", 14)), surface);
  run(viewer, ViewCommand::bind);
  EXPECT_TRUE(surface.heard("error Internal version tag does not match file extension.\n"));
  EXPECT_EQ(surface.count("nothing loaded"), 1);
  run(viewer, ViewCommand::next);
  EXPECT_EQ(viewer.shown(), 0);
  EXPECT_EQ(surface.count("message No More Plot Data"), 0);
}

// A group damaged past the first raises while the file is read: the error is shown, and the
// gauge no longer says that the file is being read.
TEST(ViewThread, AnErrorWhileReadingEndsTheGauge) {
  const ScratchFolder folder;
  write_plot_file(folder / "a.pg7", {{1}, {2}});
  std::string bytes = folder.read("a.pg7");
  const std::int64_t second = index_file(folder / "a.pg7")[1].position;
  const std::uint16_t bad_list = 5;
  std::memcpy(&bytes[second + 57], &bad_list, 2);
  RecordingSurface surface;
  const testing_support::CapturedLog quiet;
  ViewThread viewer(folder.write("bad.pg7", bytes), surface);
  run(viewer, ViewCommand::bind);
  ASSERT_TRUE(surface.heard("Reading..."));
  EXPECT_TRUE(surface.heard("clear"));
  EXPECT_EQ(viewer.frames().size(), 1u);
  EXPECT_EQ(surface.count("nothing loaded"), 1);
}

TEST(ViewThread, ClosingDuringALoadOrAMovieEndsTheThread) {
  const ScratchFolder folder;
  const std::string path = write_plot_file(folder / "run.pg7", Groups(40, {1, 2, 3}));
  {
    RecordingSurface surface;
    surface.hold_progress = true;
    ViewThread viewer(path, surface);
    viewer.command(ViewCommand::bind);
    surface.wait_progress(1);
    viewer.command(ViewCommand::close);
    surface.release_progress();
    EXPECT_TRUE(surface.heard("closed"));
    for (int i = 0; i < 500 && !viewer.ended(); ++i) sleep_ms(10);
    EXPECT_TRUE(viewer.ended());
    EXPECT_LT(viewer.frames().size(), 40u);
  }
  for (const bool paused_first : {false, true}) {
    // A halt ends the reading but keeps the page, with the frames read so far. A pause holds the
    // reading until it is answered.
    RecordingSurface surface;
    surface.hold_progress = true;
    ViewThread viewer(path, surface);
    viewer.command(ViewCommand::bind);
    surface.wait_progress(1);
    viewer.stop_word = paused_first ? StopCode::pause : StopCode::halt;
    surface.release_progress();
    if (paused_first) {
      sleep_ms(300);
      EXPECT_TRUE(viewer.reading());
      viewer.stop_word = StopCode::halt;
    }
    for (int i = 0; i < 500 && viewer.current() != ViewCommand::idle; ++i) sleep_ms(10);
    EXPECT_FALSE(viewer.reading());
    EXPECT_EQ(viewer.frames().size(), 1u) << paused_first;
    EXPECT_EQ(viewer.shown(), 1);
    EXPECT_EQ(surface.count("closed"), 0);
  }
  {
    RecordingSurface surface;
    ViewThread viewer(path, surface);
    run(viewer, ViewCommand::bind);
    // A long pause between frames does not keep a closing page waiting.
    movie_frame_delay = 60000;
    viewer.command(ViewCommand::movie);
    EXPECT_TRUE(surface.heard("Movie..."));
    sleep_ms(100);
    viewer.command(ViewCommand::close);
    EXPECT_TRUE(surface.heard("closed"));
    EXPECT_EQ(viewer.shown(), 2);
    movie_frame_delay = 500;
  }
}

TEST(ViewThread, AMovieExportWritesOneNumberedFilePerFrame) {
  const ScratchFolder folder;
  RecordingSurface surface;
  ViewThread viewer(write_plot_file(folder / "run.pg7", {{1, 2}, {1}, {1, 2}, {2}, {1, 2}}),
                    surface);
  run(viewer, ViewCommand::bind);
  surface.maximised_pane = 2;
  movie_frame_delay = 0;
  viewer.export_movie({PictureFormat::eps, 640, 0, folder / "movie"});
  run(viewer, ViewCommand::movie);
  movie_frame_delay = 500;
  for (const char* name : {"movie_003.eps", "movie_004.eps", "movie_005.eps"})
    EXPECT_TRUE(folder.has(name)) << name;
  EXPECT_FALSE(folder.has("movie_002.eps"));
  EXPECT_EQ(viewer.shown(), 5);
  // The export ends with the movie.
  run(viewer, ViewCommand::first);
  EXPECT_EQ(surface.count("export movie_001.eps"), 0);
}

TEST(ViewThread, ItsDebugLogGoesWhenEmptyAndFallsBackWhenItCannotBeMade) {
  const ScratchFolder folder;
  const std::string path = write_plot_file(folder / "run.pg7", {{1}});
  {
    RecordingSurface surface;
    ViewThread viewer(path, surface);
    EXPECT_TRUE(folder.has("run_view_debug.txt"));
    run(viewer, ViewCommand::bind);
  }
  EXPECT_FALSE(folder.has("run_view_debug.txt"));
  // A folder in the log's place stands for any place where the log cannot be created.
  std::filesystem::create_directory(folder / "run_view_debug.txt");
  const testing_support::CapturedLog process_log;
  {
    RecordingSurface surface;
    ViewThread viewer(folder.write("run.pg7", std::string("\x0c\0Quorvex 6.14", 14)), surface);
    run(viewer, ViewCommand::bind);
    EXPECT_TRUE(surface.heard("error Internal version tag does not match file extension.\n"));
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder / "run_view_debug.txt"));
  EXPECT_TRUE(process_log.log.contains("ViewThread Catches RTException (100,"));
}

/// An EPS picture without the comments that name the file.
std::string eps_drawing(const ScratchFolder& folder, const std::string& name) {
  const std::string text = folder.read(name);
  const std::size_t body = text.find("%%EndComments");
  return body == std::string::npos ? "" : text.substr(body);
}

TEST(ViewThread, ShowsEachFrameOfARunAsTheRunExportedIt) {
  const ScratchFolder folder;
  folder.write("heat.pde", R"(TITLE 'Cooling plate'
SELECT regrid = off  ngrid = 6  errlim = 1e-4
VARIABLES u(threshold = 0.01)
INITIAL VALUES u = sin(pi*x)*sin(pi*y)
EQUATIONS
  u: dt(u) = div(grad(u))
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
TIME 0 TO 0.1
PLOTS
  FOR t = 0 BY 0.05 TO 0.1
  CONTOUR(u) EXPORT EPS
  ELEVATION(u) FROM (0, 0.5) TO (1, 0.5) EXPORT EPS
END
)");
  // With HOME in the folder, no settings of this machine send the files elsewhere.
  const std::string command = std::string("cd '") + folder.path() + "' && HOME=$PWD '" +
                              QUORVEX_BIN_DIR + "/quorvex-batch' heat.pde > batch.txt 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << folder.read("batch.txt");
  const std::string plots = folder / "heat_output/heat.pg7";
  const std::string whole = folder.read("heat_output/heat.pg7");

  RecordingSurface surface;
  ViewThread viewer(plots, surface);
  run(viewer, ViewCommand::bind);
  EXPECT_EQ(surface.count("loaded"), 1);
  ASSERT_EQ(viewer.frames().size(), 3u);
  EXPECT_EQ(surface.times, (std::vector<double>{0, 0.05, 0.1}));
  for (int pane : {1, 2}) {
    // The frame shown first is exported as a movie's first frame is, the others by the movie.
    const std::string base = folder / ("frame" + std::to_string(pane));
    surface.maximised_pane = pane;
    movie_frame_delay = 0;
    run(viewer, ViewCommand::first);
    exporteps(base + "_001", *surface.lists[pane], 2048, 1536, 0);
    viewer.export_movie({PictureFormat::eps, 2048, 0, base});
    run(viewer, ViewCommand::movie);
    for (int frame = 1; frame <= 3; ++frame) {
      const std::string live =
          "heat_output/heat_0" + std::to_string(pane) + "_" + std::to_string(frame) + ".eps";
      const std::string shown =
          "frame" + std::to_string(pane) + "_00" + std::to_string(frame) + ".eps";
      ASSERT_FALSE(eps_drawing(folder, live).empty()) << live;
      EXPECT_TRUE(eps_drawing(folder, shown) == eps_drawing(folder, live)) << shown;
    }
  }
  movie_frame_delay = 500;
  viewer.command(ViewCommand::close);
  EXPECT_TRUE(surface.heard("closed"));

  // A run that is still writing, or that crashed, leaves its last group unfinished.
  RecordingSurface cut_surface;
  const std::int64_t last = viewer.frames()[2].position;
  ViewThread cut_viewer(folder.write("cut.pg7", whole.substr(0, last + (whole.size() - last) / 2)),
                        cut_surface);
  run(cut_viewer, ViewCommand::bind);
  EXPECT_EQ(cut_viewer.frames().size(), 2u);
  EXPECT_EQ(cut_viewer.shown(), 1);
  run(cut_viewer, ViewCommand::last);
  EXPECT_EQ(cut_viewer.shown(), 2);
  EXPECT_EQ(cut_surface.count("error CORRUPTED PLOTFILE"), 0);
}

}  // namespace
}  // namespace quorvex
