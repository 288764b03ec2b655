// The data of one status plot: up to five traces over a moving window of the last 200 steps, on
// a linear or a logarithmic scale, with up to two target bars, and the picture they make in a
// window of a given size.
#pragma once

#include <array>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "baselib/runtime/mutex.h"

namespace quorvex::gui {

inline constexpr int kStatusTraces = 5;

/// A status plot's picture in pixels of its plot area; the origin is the top left corner.
struct StatusPicture {
  struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
  };
  struct Label {
    int exponent = 0;  ///< of the decade; shown as "%d"
    int y = 0;         ///< the decade's row
  };
  bool empty = true;           ///< nothing but the background
  std::vector<int> bar_rows;   ///< bar 1, then bar 2, those that are on
  std::vector<int> bar_kinds;  ///< 0 for bar 1, 1 for bar 2, by `bar_rows`
  std::array<std::vector<Point>, kStatusTraces> traces;
  std::vector<Label> labels;
};

class StatusHistory {
 public:
  static constexpr double kUnset = 1e37f;  ///< the empty range's bound, as the plots always had
  static constexpr double kLogOfZero = -50;

  explicit StatusHistory(bool logarithmic = false) : logarithmic_(logarithmic) {}

  /// A limit above 0 fixes that end of the y range for good.
  void setup(const std::string& title, int traces, bool logarithmic, double lower, double upper);
  void rename(const std::string& title);
  /// Empties every trace; fixed limits and the bars stay.
  void clear();
  /// Empties, then sets the number of traces.
  void reset(int traces);
  /// Appends (x, y) to trace 0 ... 4. A value that is not finite (after the logarithm) counts the
  /// step but stores no point; a value of 0 or less on a logarithmic scale is stored as -50.
  void push_xy(int trace, double x, double y);
  /// Appends a point one step past the trace's last.
  void push_next(int trace, double y);
  void push_bar(double value);
  void push_bar2(double value);
  /// Keeps the last 200 steps of the longest trace; earlier points are cut at the window's start.
  void sync();
  void sync_if_dirty();

  void start_convergence(int traces, double lower);
  void start_errorplot(int traces, double bar, double lower);
  void start_errorplot2(int traces, double bar1, double lower1, double bar2, double lower2);

  /// Debug listing of ranges and traces.
  void print(std::FILE* file, const std::string& caption) const;

  /// The picture in a plot area of width x height pixels. Clears the changed flag.
  StatusPicture picture(int width, int height);

  /// Set by every change, cleared by the painter and by the side panel's tick.
  bool changed() const { return changed_; }
  bool take_changed() { return changed_.exchange(false); }

  // For the legend and for tests; each takes the lock.
  int traces() const;
  bool bar_on() const;
  std::vector<double> xs(int trace) const;
  std::vector<double> ys(int trace) const;
  double xmin() const;
  double ymin() const;
  double ymax() const;
  std::string title() const;

 private:
  void start_errors(int traces, double lower, double bar1, const double* bar2);
  void clear_locked();
  void push_locked(int trace, double x, double y);
  void sync_locked();
  double stored(double value) const;

  mutable Mutex lock_;
  std::array<std::vector<double>, kStatusTraces> x_;
  std::array<std::vector<double>, kStatusTraces> y_;
  std::array<double, kStatusTraces> last_x_{};
  int traces_ = 0;
  int window_ = 200;
  double xmin_ = kUnset, xmax_ = -kUnset;
  double ymin_ = kUnset, ymax_ = -kUnset;
  double bar1_ = 0, bar2_ = 0;
  bool bar1_on_ = false, bar2_on_ = false;
  bool logarithmic_ = false;
  bool lower_fixed_ = false, upper_fixed_ = false;
  std::atomic<bool> changed_ = false;
  std::string title_;
};

}  // namespace quorvex::gui
