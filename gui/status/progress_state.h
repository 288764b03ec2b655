// What the progress gauge shows, apart from its window: the phase's caption, its step count and
// how far it has come. Any thread may change it; the main thread's tick copies it to the gauge.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "baselib/runtime/mutex.h"

namespace quorvex::gui {

/// The modes of a progress report; the numbers are those of the task queue's PROGRESS reports.
enum class ProgressMode : int {
  start = 1,
  update = 2,
  increment = 3,
  idle = 4,
  hold = 6,
  release = 7
};

/// What the gauge window should show now.
struct GaugeView {
  bool caption_changed = false;
  std::string caption;
  int range = 1;  ///< at least 1
  int value = 0;  ///< within 0 ... range
};

class ProgressState {
 public:
  /// Applies one report under the lock; modes 0, 5 and others do nothing. A start takes `value`
  /// as the step count times 2 plus 1 in percent mode.
  void apply(ProgressMode mode, const std::string& text, std::int64_t value);

  void start(const std::string& text, int total, bool percent);
  /// Does nothing while no phase runs or when the position has not changed.
  void update(int position);
  /// Does nothing while no phase runs or for a step that is not positive.
  void increment(int steps);

  /// True when the gauge must be repainted. Read without the lock: a change seen late shows at
  /// the next tick.
  bool dirty() const { return dirty_; }
  bool visible() const { return visible_; }
  void set_visible(bool shown) { visible_ = shown; }
  bool running() const;

  /// What to show, and clears the dirty flag and the caption's change. While held the caption
  /// and the bar keep what they showed: `caption_changed` is false and `value` is the last shown.
  GaugeView take_view();

 private:
  void apply_locked(ProgressMode mode, const std::string& text, std::int64_t value);
  void set_position(std::int64_t position);

  mutable Mutex lock_;
  std::atomic<bool> visible_ = false;
  std::atomic<bool> dirty_ = false;
  bool percent_ = false;
  bool held_ = true;  ///< a new gauge shows nothing until its first start
  bool text_changed_ = false;
  std::string text_;
  std::int64_t total_ = 0;  ///< 0 while no phase runs
  std::int64_t last_ = 0;   ///< the last position asked for, before the limit to `total_`
  std::int64_t position_ = 0;
  double fraction_ = 0;  ///< percent
  int range_ = 1;        ///< of the bar: 100 in percent mode, else the step count
  int shown_value_ = 0;
};

}  // namespace quorvex::gui
