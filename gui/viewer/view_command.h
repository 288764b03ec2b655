// What the main window tells a plot-file viewer, and how the viewer picks the frame to show.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "graphics/frame_index.h"

namespace quorvex {

/// The viewer's command word; the numbers are those of the frame commands.
enum class ViewCommand : int {
  bind = 0,  ///< take the page, then load
  idle = 1,
  load = 2,
  back = 3,
  next = 4,
  first = 5,
  movie = 6,
  close = 7,
  last = 9,
  selected = 10,
};

/// Written by the main thread and read by the viewer thread. A close, once given, stays: no later
/// command and no end of a command can take it back, so that a closing page always goes.
class CommandWord {
 public:
  /// False, changing nothing, after a close.
  bool set(ViewCommand command);
  ViewCommand get() const { return static_cast<ViewCommand>(word_.load()); }
  /// Back to idle after `command` has been carried out, unless another came in meanwhile.
  void done(ViewCommand command);

 private:
  std::atomic<int> word_ = static_cast<int>(ViewCommand::idle);
};

enum class FrameMove { first, back, next, last, selected };

struct FrameChoice {
  int frame;          ///< From 1; 0 while nothing can be shown.
  bool restore_grid;  ///< The maximised pane is not in the selected frame.
};

/// The frame to show after `move`, from the frame `shown` (0 for none). With a maximised pane
/// (-1 for none) the moves look for the nearest frame that shows it, and stay when there is none.
/// `selection` is the frame picked in the selector.
FrameChoice choose_frame(const std::vector<Frame>& frames, int shown, FrameMove move, int maximised,
                         int selection);

/// The pause between the frames of a movie, in milliseconds.
inline std::atomic<int> movie_frame_delay = 500;

/// The delay that a Frame Delay entry sets: its leading decimal digits, 0 without any.
int parse_frame_delay(const std::string& text);

}  // namespace quorvex
