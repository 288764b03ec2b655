#pragma once

#include <functional>
#include <string>

#include "graphics/page_list.h"

// All that the drawing code knows of the program that shows its pictures.

namespace quorvex {

/// The codes of picture formats, as scripts' export requests and the settings hold them.
enum class PictureFormat : int { none = 0, bmp = 1, emf = 2, eps = 3, png = 4, jpeg = 5, tiff = 6 };

/// A place on screen that shows the lists of one drawing. It must outlive the drawings bound to it.
class PlotPane {
 public:
  virtual ~PlotPane() = default;

  // Called on the main thread.
  virtual void bind_lists(PageList& lists) = 0;
  /// Must do nothing when the pane has been given other lists since.
  virtual void unbind_lists(const PageList& lists) = 0;

  // Called on any thread.
  /// The list is being drawn anew.
  virtual void mark_pending(ListNumber list) = 0;
  virtual void redraw() = 0;
  /// Maximises the pane, and restores the grid of panes.
  virtual void explode() = 0;
  virtual void implode() = 0;
  virtual void export_picture(const std::string& name, PictureFormat format, int width,
                              int pen_width) = 0;
};

/// The work on display chains that other threads hand to the main thread, by its task code.
enum class ListTask : int { write_plot = 23, swap_lists = 42, merge_lists = 43, erase_lists = 44 };

/// Runs body on the main thread, directly when called there. From another thread it waits for the
/// body when `wait` is set, and otherwise only queues it; such a body must own what it uses.
using MainThreadRunner = void (*)(ListTask task, const std::function<void()>& body, bool wait);

/// Until a runner is set, and after null is, bodies run on the calling thread.
void set_main_thread_runner(MainThreadRunner runner);
void run_on_main_thread(ListTask task, const std::function<void()>& body);
void post_to_main_thread(ListTask task, const std::function<void()>& body);

}  // namespace quorvex
