// The status lines of a job: a label and a text per line, counted from 1, written by engine
// threads and painted by the main thread.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "baselib/runtime/mutex.h"
#include "engine/host/job_view.h"

namespace quorvex::gui {

class StatusLines {
 public:
  /// Line 0 appends and returns the new line's number; a line within the list is replaced, a
  /// null label or text keeping that half; a line beyond the last changes nothing and returns 0.
  /// `locked` says that the caller holds the lock, through `lock`; it is not recursive.
  int report(int line, const std::string* label, const std::string* text, bool locked = false);
  /// Empties lines `first` on; 0 or less counts as 1.
  void clear_from(int first, bool locked = false);
  /// For several changes as one; throws when the caller holds the lock already.
  void lock(const char* owner);
  void unlock() { lock_.unlock(); }
  /// Every line at once, as one change.
  void replace_all(const std::vector<StatusLine>& lines);

  std::vector<StatusLine> lines() const;
  int count() const;

  /// Set by every change, cleared by the painter's tick.
  bool take_changed() { return changed_.exchange(false); }
  void mark_changed() { changed_ = true; }

 private:
  mutable Mutex lock_;
  std::vector<StatusLine> lines_;
  std::atomic<bool> changed_ = false;
};

/// How the pad lays out its lines: at least 10 rows, never fewer than before, at most 18.
struct PadLayout {
  int rows = 10;
  int line_height = 18;  ///< pixels, 4 ... 18; also the font's pixel height
};

/// The layout of `lines` lines in a pad `height` pixels high, after `before`.
PadLayout pad_layout(const PadLayout& before, int lines, int height);

}  // namespace quorvex::gui
