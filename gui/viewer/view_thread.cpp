#include "gui/viewer/view_thread.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/thread_context.h"
#include "baselib/runtime/trace.h"

namespace quorvex {
namespace {

constexpr int kStreamBuffer = 1 << 20;
/// The number of the maximised pane; a file with as many panes cannot be shown.
constexpr int kBigPaneNumber = 9999;

/// A phase of the side panel's gauge, which ends however the phase does: a damaged file ends it
/// by an error, after which the gauge must not go on showing the file as being read.
class ProgressPhase {
 public:
  ProgressPhase(ViewSurface& surface, const std::string& phase, int total, bool percent)
      : surface_(surface) {
    surface_.start_progress(phase, total, percent);
  }
  ~ProgressPhase() { surface_.clear_progress(); }
  ProgressPhase(const ProgressPhase&) = delete;
  ProgressPhase& operator=(const ProgressPhase&) = delete;

 private:
  ViewSurface& surface_;
};

}  // namespace

ViewThread::ViewThread(const std::string& path, ViewSurface& surface)
    : BThread(debug_file(), debug_file()), surface_(surface), path_(path) {
  const std::filesystem::path file(path);
  folder_ = file.parent_path().string();
  folder_ = folder_.empty() ? "./" : folder_ + "/";
  base_ = file.stem().string();
  version_ = plot_file_version(path);
  log_path_ = folder_ + base_ + "_view_debug.txt";
  log_ = std::fopen(log_path_.c_str(), "w");
  own_log_ = log_ != nullptr;
  // A folder that cannot be written to still lets the file be viewed.
  if (!own_log_) log_ = debug_file();
  if (start()) started_.wait("ViewThread::constructor");
}

ViewThread::~ViewThread() {
  if (running() && !finished()) command(ViewCommand::close);
  wait_finish();
  if (own_log_) {
    const long written = std::ftell(log_);
    std::fclose(log_);
    if (written == 0) std::filesystem::remove(log_path_);
  }
}

bool ViewThread::command(ViewCommand command) {
  if (!word_.set(command)) return false;
  goview_.post("ViewThread::command");
  return true;
}

void ViewThread::export_movie(const MovieExport& how) {
  const std::lock_guard hold(movie_mutex_);
  exporting_ = true;
  movie_ = how;
}

void ViewThread::run() {
  thread_context().out = thread_context().out2 = log_;
  started_.post("ViewThread::run");
  for (;;) {
    goview_.wait("ViewThread::run");
    const ViewCommand now = word_.get();
    bool going_on = true;
    try {
      going_on = act(now);
    } catch (const RTException& error) {
      report(error);
    } catch (int code) {
      print_to(log_, "PDEThread Catches INT %d\n", code);
    } catch (...) {
      print_to(log_, "PDEThread Catches ...\n");
    }
    if (!going_on) return;
    // Also after a damaged file's error: the page learns that nothing more is coming.
    if (now == ViewCommand::bind || now == ViewCommand::load) surface_.loaded(shown_ > 0);
    word_.done(now);
  }
}

void ViewThread::report(const RTException& error) {
  print_to(log_, "ViewThread Catches RTException (%d,%p,%p) (dbf=%p)\n", error.category,
           static_cast<const void*>(&error), static_cast<const void*>(this),
           static_cast<void*>(log_));
  print_to(log_, "errmsg=%p  tracelist=%p\n", static_cast<const void*>(error.message.c_str()),
           static_cast<const void*>(error.trace.c_str()));
  if (!error.message.empty()) print_to(log_, "errmsg: %s\n", error.message.c_str());
  if (!error.trace.empty()) print_to(log_, "Trace: %s\n", error.trace.c_str());
  if (error.category == stop_exec)
    surface_.error(error.message + "\n" + error.trace);
  else if (error.category == stop_parse)
    surface_.error(error.message + "\n");
}

bool ViewThread::act(ViewCommand command) {
  switch (command) {
    case ViewCommand::bind:
      surface_.bind();
      load();
      return true;
    case ViewCommand::load: load(); return true;
    case ViewCommand::back:
    case ViewCommand::next:
      // After a failed load there is nothing to step through.
      if (!frames_.empty() &&
          !get_view(command == ViewCommand::back ? FrameMove::back : FrameMove::next))
        surface_.message("No More Plot Data");
      return true;
    case ViewCommand::first: get_view(FrameMove::first); return true;
    case ViewCommand::last: get_view(FrameMove::last); return true;
    case ViewCommand::selected: get_view(FrameMove::selected); return true;
    case ViewCommand::movie: play_movie(); return true;
    case ViewCommand::close:
      if (stream_.is_open()) stream_.closeget();
      surface_.release_lists();
      surface_.closed();
      return false;
    case ViewCommand::idle: return true;
  }
  return true;
}

void ViewThread::load() {
  TraceScope trace{"ViewThread::loadview"};
  frames_.clear();
  shown_ = 0;
  stop_word = StopCode::run;
  if (stream_.is_open()) stream_.closeget();
  if (!stream_.openget(kStreamBuffer, path_)) {
    word_.set(ViewCommand::close);
    surface_.warning("Can't open file " + path_);
    return;
  }
  const std::int64_t size = stream_.size_at_open();
  if (size == 0) {
    word_.set(ViewCommand::close);
    surface_.message("Empty Plot File");
    return;
  }
  header_ = get_header(stream_, version_);
  if (header_.panes >= kBigPaneNumber) Exec_Error("CORRUPTED PLOTFILE");
  surface_.create_panes(header_.panes, version_);
  surface_.set_grid_visible(false);
  std::optional<ProgressPhase> reading(std::in_place, surface_, "Reading...", 100, true);
  reading_ = true;
  struct EndReading {
    std::atomic<bool>& flag;
    ~EndReading() { flag = false; }
  } const end_reading{reading_};
  const IndexEnd end = index_frames(stream_, header_, version_, frames_, [&](const Frame& frame) {
    surface_.update_progress(static_cast<int>(stream_.tell() * 100 / size));
    show_status(frame.fields);
    return word_.get() != ViewCommand::close && test_stop(&stop_word) != StopCode::halt;
  });
  if (end == IndexEnd::cut)
    print_to(log_, "The file ends inside group %d, which is left out\n",
             static_cast<int>(frames_.size()) + 1);
  if (end == IndexEnd::stopped && word_.get() == ViewCommand::close) return;
  std::vector<double> times;
  for (const Frame& frame : frames_) times.push_back(frame.fields.time);
  surface_.build_selector(times);
  reading.reset();
  if (!frames_.empty() && header_.panes >= 1) {
    surface_.set_grid_visible(true);
    get_view(FrameMove::first);
  } else {
    word_.set(ViewCommand::close);
    surface_.message("Empty Plot File");
  }
}

bool ViewThread::get_view(FrameMove move) {
  const int maximised = surface_.maximised();
  const FrameChoice choice = choose_frame(frames_, shown_, move, maximised,
                                          move == FrameMove::selected ? surface_.selection() : 0);
  if (choice.frame < 1) return false;
  if (choice.restore_grid) surface_.restore_grid();
  const int before = shown_;
  show_frame(choice.frame);
  return shown_ != before;
}

void ViewThread::show_frame(int frame) {
  TraceScope trace{"ViewThread::show_group"};
  stream_.seek(frames_[frame - 1].position);
  const int maximised = surface_.maximised();
  const auto group = get_group(stream_, header_, [&](const PlotRecordHeader& record) {
    surface_.read_pane(stream_, record);
  });
  if (!group) Exec_Error("CORRUPTED PLOTFILE");
  shown_ = frame;
  if (maximised < 0) {
    surface_.show_group(frames_[frame - 1].panes);
  } else {
    std::unique_lock hold(movie_mutex_);
    if (exporting_) {
      const MovieExport how = movie_;
      hold.unlock();
      surface_.export_frame(maximised, how);
    }
    surface_.repaint(maximised);
  }
  show_status(*group);
}

void ViewThread::play_movie() {
  const ProgressPhase playing(surface_, "Movie...", static_cast<int>(frames_.size()), false);
  constexpr int kSlice = 20;
  while (word_.get() == ViewCommand::movie && get_view(FrameMove::next)) {
    surface_.update_progress(shown_);
    // Any other command, a close above all, ends the pause at once.
    for (int waited = 0; waited < movie_frame_delay && word_.get() == ViewCommand::movie;
         waited += kSlice)
      sleep_ms(std::min(kSlice, movie_frame_delay - waited));
  }
  const std::lock_guard hold(movie_mutex_);
  exporting_ = false;
}

void ViewThread::show_status(const PlotGroup& group) {
  std::vector<StatusLine> lines;
  const auto integer = [&](const char* label, int value) {
    lines.push_back({label, std::to_string(value)});
  };
  if (group.stage > 0) integer("STAGE", group.stage);
  if (group.grid > 0) integer("GRID", group.grid);
  if (header_.modes > 0) integer("MODES", header_.modes);
  if (header_.time_dependent) {
    integer("STEP", group.step);
    lines.push_back({"TIME", status_text(group.time)});
  }
  integer("NODES", group.nodes);
  integer("CELLS", group.cells);
  lines.push_back({"RMS Error", status_text(group.error)});
  surface_.status_lines(lines);
}

}  // namespace quorvex
