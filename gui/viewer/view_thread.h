// The thread of a plot-file viewer: it indexes the file's groups and shows one at a time.
#pragma once

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "baselib/runtime/bfilio.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/mutex.h"
#include "baselib/runtime/thread.h"
#include "gui/viewer/view_command.h"
#include "gui/viewer/view_surface.h"

namespace quorvex {

/// Lives from the opening of the view to its close command, after which the surface's `closed`
/// has been called and the thread ends. Public operations are for the main thread.
class ViewThread final : private BThread {
 public:
  /// Starts the thread, idle. `surface` must outlive it.
  ViewThread(const std::string& path, ViewSurface& surface);
  /// Closes the view first when it is still open; the thread must not be waiting for the caller.
  ~ViewThread() override;

  /// False when a close was given before. Each accepted command wakes the thread.
  bool command(ViewCommand command);
  ViewCommand current() const { return word_.get(); }
  /// Whether a load is indexing the file.
  bool reading() const { return reading_; }
  /// Ends a running movie after its current frame; any other command goes on.
  void stop_movie() { word_.done(ViewCommand::movie); }
  /// Has the next movie export every frame it shows, until the movie ends.
  void export_movie(const MovieExport& how);
  /// False when the system gave no thread; such a viewer does nothing and may be destroyed.
  bool started() const { return running() || finished(); }
  bool ended() const { return finished(); }
  /// The thread's number, which its message boxes carry.
  int thread() const { return number(); }

  /// A halt (`StopCode::halt`) ends the indexing of a load, which keeps the frames found so far; a
  /// pause holds the indexing until the word changes.
  StopWord stop_word = StopCode::run;

  const std::string& path() const { return path_; }
  const std::string& folder() const { return folder_; }  ///< With its separator.
  const std::string& base_name() const { return base_; }
  const std::string& log_path() const { return log_path_; }
  int version() const { return version_; }

  /// The frames found by the last load; the viewer thread's, read them only while it is idle.
  const std::vector<Frame>& frames() const { return frames_; }
  int shown() const { return shown_; }

 private:
  void run() override;
  /// False once the thread should end.
  bool act(ViewCommand command);
  void report(const RTException& error);
  void load();
  /// Whether the frame shown changed.
  bool get_view(FrameMove move);
  void show_frame(int frame);
  void play_movie();
  void show_status(const PlotGroup& group);

  ViewSurface& surface_;
  std::string path_, folder_, base_, log_path_;
  int version_ = 0;
  std::FILE* log_ = nullptr;
  bool own_log_ = false;

  CommandWord word_;
  std::atomic<bool> reading_ = false;
  Semaphore started_, goview_;

  bfilio stream_;
  PlotFileHeader header_;
  std::vector<Frame> frames_;
  int shown_ = 0;

  std::mutex movie_mutex_;
  bool exporting_ = false;
  MovieExport movie_;
};

}  // namespace quorvex
