// What the viewer thread asks of the page that shows a plot file.
#pragma once

#include <string>
#include <vector>

#include "engine/host/job_view.h"
#include "graphics/pane.h"
#include "graphics/plot_file.h"

namespace quorvex {

/// How the frames of a movie are exported.
struct MovieExport {
  PictureFormat format = PictureFormat::png;
  int width = 2048;
  int pen = 0;
  std::string base;  ///< The name chosen by the user, without frame suffix or extension.
};

/// Called on the viewer thread. The page does the window work on the main thread and returns once
/// it is done; panes count from 1.
class ViewSurface {
 public:
  virtual ~ViewSurface() = default;

  /// The side panel shows its progress gauge and no status plots.
  virtual void bind() = 0;
  /// Makes `count` panes, each owning an empty page list of the file's version.
  virtual void create_panes(int count, int version) = 0;
  virtual void set_grid_visible(bool visible) = 0;
  /// Hands the record's numbers and caption to its pane and reads its three lists from the stream
  /// into the pane's page list, which then holds them as its picture.
  virtual void read_pane(bfilio& stream, const PlotRecordHeader& record) = 0;
  /// Shows the panes of a group in the grid, repainted.
  virtual void show_group(const std::vector<int>& panes) = 0;
  /// The pane shown maximised; -1 while the grid is up.
  virtual int maximised() = 0;
  virtual void restore_grid() = 0;
  virtual void repaint(int pane) = 0;
  /// Writes the pane's picture as a movie frame: under the base name with the frame's number, as
  /// the pane's last record gave it, and the format's extension.
  virtual void export_frame(int pane, const MovieExport& how) = 0;
  /// Frees the panes' page lists.
  virtual void release_lists() = 0;

  virtual void start_progress(const std::string& phase, int total, bool percent) = 0;
  virtual void update_progress(int position) = 0;
  virtual void clear_progress() = 0;
  virtual void status_lines(const std::vector<StatusLine>& lines) = 0;

  /// Makes the frame selector over the frames' times.
  virtual void build_selector(const std::vector<double>& times) = 0;
  /// The frame picked in the selector, from 1; 0 for none.
  virtual int selection() = 0;

  virtual void message(const std::string& text) = 0;
  virtual void warning(const std::string& text) = 0;
  virtual void error(const std::string& text) = 0;
  /// A load has ended, however it ended; `shown` when a frame of the file is on the panes.
  virtual void loaded(bool shown) = 0;
  /// The viewer's last act: the page may now go, and the thread with it.
  virtual void closed() = 0;
};

}  // namespace quorvex
