#include "gui/status/status_history.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvex::gui {
namespace {

/// Keeps pixel arithmetic within int however large a value or a scale is.
int pixel(double value) { return static_cast<int>(std::clamp(value, -1e6, 1e6)); }

void print_row(std::FILE* file, const char* caption, const std::vector<double>& values) {
  std::fprintf(file, "%s(%zu):", caption, values.size());
  for (double v : values) std::fprintf(file, " %g", v);
  std::fprintf(file, "\n");
}

}  // namespace

double StatusHistory::stored(double value) const {
  if (!logarithmic_) return value;
  return value <= 0 ? kLogOfZero : std::log(value);
}

void StatusHistory::setup(const std::string& title, int traces, bool logarithmic, double lower,
                          double upper) {
  Locker hold{lock_, "StatusPlot::setup"};
  title_ = title;
  traces_ = std::clamp(traces, 0, kStatusTraces);
  logarithmic_ = logarithmic;
  if (lower > 0) {
    lower_fixed_ = true;
    ymin_ = stored(lower);
  }
  if (upper > 0) {
    upper_fixed_ = true;
    ymax_ = stored(upper);
  }
  window_ = 200;
  changed_ = true;
}

void StatusHistory::rename(const std::string& title) {
  Locker hold{lock_, "StatusPlot::rename"};
  title_ = title;
  changed_ = true;
}

void StatusHistory::clear_locked() {
  for (int i = 0; i < kStatusTraces; ++i) {
    x_[i].clear();
    y_[i].clear();
    last_x_[i] = 0;
  }
  xmin_ = kUnset;
  xmax_ = -kUnset;
  if (!lower_fixed_) ymin_ = kUnset;
  if (!upper_fixed_) ymax_ = -kUnset;
  changed_ = true;
}

void StatusHistory::clear() {
  Locker hold{lock_, "StatusPlot::clear"};
  clear_locked();
}

void StatusHistory::reset(int traces) {
  Locker hold{lock_, "StatusPlot::reset"};
  clear_locked();
  traces_ = std::clamp(traces, 0, kStatusTraces);
}

void StatusHistory::push_locked(int trace, double x, double y) {
  if (trace < 0 || trace >= kStatusTraces) return;
  last_x_[trace] = x;
  const double value = stored(y);
  // A diverging solver reports infinities and NaNs: the step counts, but no point is drawn.
  if (!std::isfinite(x) || !std::isfinite(value)) return;
  x_[trace].push_back(x);
  y_[trace].push_back(value);
  xmin_ = std::min(xmin_, x);
  xmax_ = std::max(xmax_, x);
  if (!lower_fixed_) ymin_ = std::min(ymin_, value);
  if (!upper_fixed_) ymax_ = std::max(ymax_, value);
  changed_ = true;
}

void StatusHistory::push_xy(int trace, double x, double y) {
  Locker hold{lock_, "StatusPlot::push_xy"};
  push_locked(trace, x, y);
}

void StatusHistory::push_next(int trace, double y) {
  Locker hold{lock_, "StatusPlot::push_xy"};
  if (trace < 0 || trace >= kStatusTraces) return;
  push_locked(trace, last_x_[trace] + 1, y);
}

void StatusHistory::push_bar(double value) {
  Locker hold{lock_, "StatusPlot::push_bar"};
  bar1_ = stored(value);
  bar1_on_ = true;
  changed_ = true;
}

void StatusHistory::push_bar2(double value) {
  Locker hold{lock_, "StatusPlot::push_bar2"};
  bar2_ = stored(value);
  bar2_on_ = true;
  changed_ = true;
}

void StatusHistory::sync_locked() {
  int longest = -1;
  for (int i = 0; i < traces_; ++i)
    if (longest < 0 || x_[i].size() > x_[longest].size()) longest = i;
  if (longest < 0) return;
  const int length = static_cast<int>(x_[longest].size());
  if (length - window_ <= 0) return;
  // Point number length - window, counted from 1: the longest trace keeps window + 1 points.
  const double cutoff = x_[longest][length - window_ - 1];
  xmin_ = cutoff;
  for (int i = 0; i < traces_; ++i) {
    std::vector<double>& x = x_[i];
    std::vector<double>& y = y_[i];
    const size_t n = x.size();
    if (n < 2 || x[0] >= cutoff) continue;
    size_t kept = 0;
    for (size_t k = 0; k < n; ++k) {
      if (x[k] < cutoff) {
        if (k + 1 < n && x[k + 1] > cutoff && x[k + 1] > x[k]) {
          y[k] += (y[k + 1] - y[k]) * (cutoff - x[k]) / (x[k + 1] - x[k]);
          x[k] = cutoff;
        } else if (k + 1 == n) {
          x[k] = cutoff;
        }
      }
      if (x[k] >= cutoff) {
        x[kept] = x[k];
        y[kept] = y[k];
        ++kept;
      }
    }
    x.resize(kept);
    y.resize(kept);
  }
}

void StatusHistory::sync() {
  Locker hold{lock_, "StatusPlot::sync"};
  sync_locked();
}

void StatusHistory::sync_if_dirty() {
  Locker hold{lock_, "StatusPlot::sync_if_dirty"};
  if (changed_) sync_locked();
}

void StatusHistory::start_convergence(int traces, double lower) {
  setup("log Convergence", traces, true, lower, 10);
  Locker hold{lock_, "StatusPlot::start_convergence"};
  clear_locked();
  traces_ = std::clamp(traces, 0, kStatusTraces);
  for (int i = 0; i < 2; ++i) push_locked(i, 1, 1);
  if (changed_) sync_locked();
}

void StatusHistory::start_errorplot(int traces, double bar, double lower) {
  start_errors(traces, lower, bar, nullptr);
}

void StatusHistory::start_errorplot2(int traces, double bar1, double lower1, double bar2,
                                     double lower2) {
  start_errors(traces, std::min(lower1, lower2), bar1, &bar2);
}

void StatusHistory::start_errors(int traces, double lower, double bar1, const double* bar2) {
  setup({}, traces, true, lower, 10);
  Locker hold{lock_, "StatusPlot::start_errorplot"};
  clear_locked();
  bar1_ = stored(bar1);
  bar1_on_ = true;
  // A target of an earlier run must not stay on the plot.
  bar2_on_ = bar2 != nullptr;
  if (bar2) bar2_ = stored(*bar2);
  for (int i = 0; i < std::max(traces_, 2); ++i) push_locked(i, 1, 1);
  if (changed_) sync_locked();
}

void StatusHistory::print(std::FILE* file, const std::string& caption) const {
  Locker hold{lock_, "StatusPlot::print"};
  std::fprintf(file, "StatusPlot %s  (%g,%g)(%g,%g) %d traces\n", caption.c_str(), xmin_, ymin_,
               xmax_, ymax_, traces_);
  for (int i = 0; i < traces_; ++i) {
    print_row(file, "x", x_[i]);
    print_row(file, "y", y_[i]);
  }
}

StatusPicture StatusHistory::picture(int width, int height) {
  Locker hold{lock_, "StatusPlot::paint_evt"};
  changed_ = false;
  StatusPicture shown;
  if (!(xmax_ > xmin_) || !std::isfinite(ymin_) || !std::isfinite(ymax_)) return shown;
  shown.empty = false;
  // The area's last row and column are height - 1 and width - 1: a range mapped onto height or
  // width rows would put its lower end, often a whole flat trace, just outside the area.
  const double sx = std::max(width - 1, 0) / (xmax_ - xmin_);
  const double span =
      std::max(std::max(0.1 * (std::fabs(ymax_) + std::fabs(ymin_)), ymax_ - ymin_), 1e-20);
  const double sy = std::max(height - 1, 0) / span;
  const auto row = [&](double v) { return pixel((ymax_ - v) * sy); };
  const auto column = [&](double x) { return pixel((x - xmin_) * sx); };

  if (bar1_on_) {
    shown.bar_rows.push_back(row(bar1_));
    shown.bar_kinds.push_back(0);
  }
  if (bar2_on_) {
    shown.bar_rows.push_back(row(bar2_));
    shown.bar_kinds.push_back(1);
  }
  for (int i = 0; i < traces_; ++i) {
    if (x_[i].size() < 2) continue;
    shown.traces[i].reserve(x_[i].size());
    for (size_t k = 0; k < x_[i].size(); ++k)
      shown.traces[i].push_back({column(x_[i][k]), row(y_[i][k])});
  }

  // One label a decade. The range is finite here, so either loop ends; the cap guards the
  // logarithmic loop against a step lost in rounding.
  constexpr int kMostLabels = 1000;
  if (logarithmic_) {
    constexpr double kDecade = std::numbers::ln10;
    int m = static_cast<int>(std::clamp(std::trunc(ymin_ / kDecade), -1e6, 1e6));
    for (double value = m * kDecade; value <= ymax_ && shown.labels.size() < kMostLabels;
         value += kDecade, ++m)
      shown.labels.push_back({m, row(value)});
  } else if (ymax_ > 0) {
    int m = static_cast<int>(std::trunc(std::log10(std::max(0.1 * ymax_, ymin_))));
    for (double value = std::pow(10.0, m); value <= ymax_ && shown.labels.size() < kMostLabels;
         value *= 10, ++m)
      shown.labels.push_back({m, row(value)});
  }
  return shown;
}

int StatusHistory::traces() const {
  Locker hold{lock_, "StatusPlot::traces"};
  return traces_;
}

bool StatusHistory::bar_on() const {
  Locker hold{lock_, "StatusPlot::bar_on"};
  return bar1_on_;
}

std::vector<double> StatusHistory::xs(int trace) const {
  Locker hold{lock_, "StatusPlot::xs"};
  return x_.at(trace);
}

std::vector<double> StatusHistory::ys(int trace) const {
  Locker hold{lock_, "StatusPlot::ys"};
  return y_.at(trace);
}

double StatusHistory::xmin() const {
  Locker hold{lock_, "StatusPlot::xmin"};
  return xmin_;
}

double StatusHistory::ymin() const {
  Locker hold{lock_, "StatusPlot::ymin"};
  return ymin_;
}

double StatusHistory::ymax() const {
  Locker hold{lock_, "StatusPlot::ymax"};
  return ymax_;
}

std::string StatusHistory::title() const {
  Locker hold{lock_, "StatusPlot::title"};
  return title_;
}

}  // namespace quorvex::gui
