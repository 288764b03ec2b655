// What one job shows: its page, plot panes, progress gauge, status lines and status plots.
#pragma once

#include <string>
#include <vector>

#include "baselib/runtime/text_loc.h"
#include "graphics/viewpoint.h"

namespace quorvex {

class PlotPane;

enum class EditMode { editor = 1, plots = 2, running = 4, not_running = 8 };

/// Bits of `JobView::layout`.
struct StatusItem {
  enum : unsigned { progress = 1, convergence = 2, nodes = 4, error = 8, timestep = 16 };
};

enum class StatusPlotKind { convergence, nodes, error, timestep };

/// The two small panes of the side panel.
enum class StatusWindow { mesh, view };

struct StatusLine {
  std::string label;
  std::string text;

  bool operator==(const StatusLine&) const = default;
};

/// A target level of the error plot, and the lowest value that the plot should show for it.
struct ErrorTarget {
  double limit = 0;
  double floor = 0;
};

/// What a pane can ask of the plot that it shows. Valid until `JobView::release_problem`.
class PaneContent {
 public:
  virtual ~PaneContent() = default;
  virtual Viewpoint viewpoint() const = 0;
  /// Draws the picture again from another side. The caller holds `JobState::plot_lock`.
  virtual void redraw_from(const Viewpoint& view) = 0;
  /// Whether the job must be kept from changing the picture for as long as the user turns it.
  /// When not, each turn holds `JobState::plot_lock` only while it draws, and the job may go on
  /// between two turns.
  virtual bool held_while_turned() const { return true; }
};

/// Every operation may be called from any thread. Panes and status lines count from 1. The default
/// bodies show nothing, which is all that a program without windows needs.
class JobView {
 public:
  using Text = const std::string&;
  virtual ~JobView() = default;

  // The page.
  virtual void edit_mode(EditMode) {}
  virtual void active_tab(bool /*running*/) {}
  virtual void enable_stop_batch() {}
  virtual void hide() {}
  /// Returns whether somebody can now edit the script; if not, the job closes.
  virtual bool show_parse_error(const TextLoc& /*where*/, Text /*message*/) { return false; }
  /// Any other error that ends a run. `attended` is false where no box may be shown.
  virtual void show_run_error(Text /*caption*/, Text /*message*/, bool /*attended*/) {}
  /// A fault that the run goes on after, in a run where nobody is asked about it.
  virtual void show_warning(Text /*caption*/, Text /*message*/) {}
  /// `line` is "--DONE--" with the time stamp.
  virtual void run_done(Text /*line*/) {}
  /// Called on the job thread, at most every 200 ms. May throw to end the run.
  virtual void poll_interrupt() {}

  // The panes.
  virtual void create_panes(int /*count*/) {}
  virtual void clear_panes() {}
  virtual void show_group(const std::vector<int>& /*panes*/) {}
  virtual void show_all() {}
  virtual void set_caption(int /*pane*/, Text /*caption*/) {}
  virtual void bind_plot(int /*pane*/, PaneContent&) {}
  virtual void set_rotatable(int /*pane*/, bool) {}
  virtual void set_export_sequence(int /*pane*/, int /*number*/) {}
  virtual void set_pen_width(int /*pane*/, int /*width*/) {}
  /// What a drawing is connected to; null when there is no such pane.
  virtual PlotPane* pane(int /*number*/) { return nullptr; }
  /// Null when the picture would not be seen, and need not be computed.
  virtual PlotPane* status_pane(StatusWindow) { return nullptr; }
  virtual void bind_status(PaneContent&) {}
  /// Returns once no pane refers to the problem, which is about to be deleted.
  virtual void release_problem() {}

  // The progress gauge.
  virtual void start_progress(Text /*phase*/, int /*total*/, bool /*percent*/ = false) {}
  virtual void update_progress(int /*position*/) {}
  virtual void increment_progress(int /*steps*/ = 1) {}
  virtual void idle_progress() {}

  // The status lines. Each call takes the lines' lock for its own duration, unless `locked` says
  // that the caller holds it already, through a `StatusLock`: the lock is not recursive, so a
  // holder must pass true and everybody else false. Line 0 appends a line; a call returns the
  // line's number, or 0 for a line beyond the last, which it leaves alone.
  virtual void layout(unsigned /*status_items*/, int /*threads*/) {}
  /// A null label or text keeps that half of the line.
  virtual int report_line(int /*line*/, const std::string* /*label*/, const std::string* /*text*/,
                          bool /*locked*/) {
    return 0;
  }
  /// Removes the lines from `first` on; 0 or less counts as 1.
  virtual void clear_report(int /*first*/, bool /*locked*/) {}
  virtual void lock_status(const char* /*owner*/) {}
  virtual void unlock_status() {}

  int report(int line, Text label, Text text, bool locked) {
    return report_line(line, &label, &text, locked);
  }
  /// Keeps the label.
  int report_value(int line, Text text, bool locked) {
    return report_line(line, nullptr, &text, locked);
  }
  int report_int(int line, Text label, long long value, bool locked);
  int report_intvalue(int line, long long value, bool locked);
  int report_intpair(int line, Text label, long long first, long long second, bool locked);
  int report_intpairvalue(int line, long long first, long long second, bool locked);
  /// Seven significant digits, as `status_text` gives them.
  int report_real(int line, Text label, bool locked, double value);
  int report_realvalue(int line, bool locked, double value);

  // The status plots. Traces count from 0.
  /// Empties the plot and sets its number of traces.
  virtual void setup_plot(StatusPlotKind, int /*traces*/) {}
  virtual void clear_plot(StatusPlotKind) {}
  virtual void start_convergence(int /*traces*/, double /*floor*/) {}
  /// Takes one or two targets.
  virtual void start_errorplot(int /*traces*/, const std::vector<ErrorTarget>&) {}
  /// Appends a point one step past the trace's last.
  virtual void push_xy(StatusPlotKind, int /*trace*/, double /*y*/) {}
  virtual void rename_plot(StatusPlotKind, Text /*title*/) {}
  virtual void sync_plot(StatusPlotKind) {}
};

/// Holds the lock of the status lines for a scope, so that several lines change as one; the calls
/// made meanwhile pass `locked` true.
class StatusLock {
 public:
  StatusLock(JobView& view, const char* owner) : view_(view) { view_.lock_status(owner); }
  ~StatusLock() { view_.unlock_status(); }
  StatusLock(const StatusLock&) = delete;
  StatusLock& operator=(const StatusLock&) = delete;

 private:
  JobView& view_;
};

/// A status line that lasts for a scope.
class ScopedStatusLine {
 public:
  ScopedStatusLine(JobView& view, const std::string& label, const std::string& text = {})
      : view_(view), line_(view.report(0, label, text, false)) {}
  ScopedStatusLine(JobView& view, const std::string& label, long long value)
      : view_(view), line_(view.report_int(0, label, value, false)) {}
  ~ScopedStatusLine() {
    if (line_ > 0) view_.clear_report(line_, false);
  }
  ScopedStatusLine(const ScopedStatusLine&) = delete;
  ScopedStatusLine& operator=(const ScopedStatusLine&) = delete;

  void set(const std::string& text) {
    if (line_ > 0) view_.report_value(line_, text, false);
  }
  void set(long long value) {
    if (line_ > 0) view_.report_intvalue(line_, value, false);
  }

 private:
  JobView& view_;
  int line_;
};

/// A real as the status lines show it: seven significant digits.
std::string status_text(double value);
/// A script error as the log and the console show it.
std::string parse_error_text(const TextLoc& where, const std::string& message);

}  // namespace quorvex
