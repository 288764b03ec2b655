#include <algorithm>
#include <cmath>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/trace.h"
#include "graphics/drawing.h"

namespace quorvex {
namespace {

/// The width of number text, at least `least`, that tells apart values `spacing` apart whose
/// magnitude reaches `largest`.
int digits_to_tell_apart(double largest, double spacing, int least) {
  if (!(spacing > 0 && largest > 0)) return least;
  return std::max(least,
                  static_cast<int>(std::min(17.0, std::log10(largest / spacing) + 2.999999)));
}

/// Enough digits to tell neighbouring levels apart.
int legend_digits(const DVector& levels, double largest) {
  const int n = levels.size();
  if (n < 2) return 4;
  const double spacing = std::min(
      {(levels[n] - levels[1]) / (n - 1), levels[2] - levels[1], levels[n] - levels[n - 1]});
  return digits_to_tell_apart(largest, spacing, 4);
}

/// Draws the ticks and labels of one axis. Positions are (along, across) it.
class AxisPainter {
 public:
  AxisPainter(Drawing& drawing, bool vertical)
      : drawing_(drawing),
        vertical_(vertical),
        low_(at(drawing.frame_box().xmin, drawing.frame_box().ymin)),
        high_(at(drawing.frame_box().xmax, drawing.frame_box().ymax)),
        character_(at(drawing.character_size().x, drawing.character_size().y)) {}

  void linear(int intervals, bool minor_ticks) {
    const NiceRange range = nice_range(intervals, low_.x, high_.x, 0.01);
    const double step = range.step(), slack = 0.01 * character_.x;
    const bool scaled = range.exponent < -1 || range.exponent > 2;
    if (scaled)
      drawing_.text(at(high_.x, low_.y - (vertical_ ? 3 : 2) * character_.y),
                    format_text("e%d", range.exponent));
    // Six digits, or more where the ticks lie closer than six digits can tell, as on the
    // narrow range drawn for a constant.
    const double unit = scaled ? range.mantissa : step;
    const int digits =
        digits_to_tell_apart(unit * std::max(std::abs(range.first), std::abs(range.last)), unit, 6);
    for (int k = range.first; k <= range.last; ++k) {
      const std::string number = real_text(digits, true, false, unit * k);
      label(step * k, number.substr(number.find_first_not_of(' ')));
    }
    for (int k = range.first - 1; k <= range.last; ++k)
      for (int j = 0; j < (minor_ticks ? range.minor_divisions : 1); ++j) {
        const double x = step * (k + static_cast<double>(j) / range.minor_divisions);
        if (x > low_.x - slack && (j == 0 || x < high_.x + slack))
          tick(x, j == 0 ? 0.4 : 0.2, j == 0);
      }
  }

  void logarithmic() {
    const DecadeRange range = decade_range(10, low_.x, high_.x);
    for (int decade = range.first; decade <= range.last; ++decade)
      for (int mantissa : range.mantissas()) {
        const double x = DecadeRange::log_of(decade, mantissa);
        if (x < low_.x || x > high_.x) continue;
        label(x, mantissa == 1 ? format_text("1e%d  ", decade) : std::to_string(mantissa));
        tick(x, 0.2, mantissa == 1);
      }
  }

 private:
  DPoint at(double along, double across) const {
    return vertical_ ? DPoint{across, along} : DPoint{along, across};
  }

  void label(double x, const std::string& text) {
    drawing_.text(at(x, low_.y - 0.5 * character_.y), text);
  }

  /// The length is in characters.
  void tick(double x, double length, bool major) {
    using enum TickStyle;
    const TickStyle style = drawing_.style.axes.tick_style;
    if (style < inside || style > grid_outside) return;
    const bool outward = style == outside || style == outside_both || style == grid_outside;
    const DPoint near = at(x, low_.y), far = at(x, high_.y);
    const DPoint offset = at(0, (outward ? -length : length) * character_.y);
    if (major && style >= grid_inside) return drawing_.line(near + offset, far - offset);
    drawing_.line(near, near + offset);
    if (style != inside && style != outside) drawing_.line(far, far - offset);
  }

  Drawing& drawing_;
  bool vertical_;
  DPoint low_, high_, character_;
};

}  // namespace

void Drawing::draw_axes(TextRef x_name, TextRef y_name) {
  TraceScope trace{"Drawing::draw_axes"};
  const DPoint character = character_size();
  const PlotStyle::Axes& axes = style.axes;
  const auto name_axis = [this](TextRef name, int angle, DPoint place) {
    if (name.empty()) return;
    labelfont(angle);
    txcenter(0.5, 0);
    text(place, name);
  };
  pencolor(style.colours.frame);
  rect(frame_);
  txcolor(style.colours.text);

  name_axis(x_name, 0, {(frame_.xmin + frame_.xmax) / 2, window_box_.ymin + 0.2 * character.y});
  const bool turned = axes.x_labels_vertical || log_.x;
  textfont(turned ? 90 : 0);
  txcenter(turned ? 1 : 0.5, turned ? 0.5 : 1);
  AxisPainter x(*this, false);
  log_.x ? x.logarithmic() : x.linear(axes.x_intervals, axes.x_minor_ticks);

  name_axis(y_name, 90, {window_box_.xmin + 1.2 * character.x, (frame_.ymin + frame_.ymax) / 2});
  const bool level = axes.y_labels_horizontal || log_.y;
  textfont(level ? 0 : 90);
  txcenter(level ? 1 : 0.5, level ? 0.5 : 0);
  AxisPainter y(*this, true);
  log_.y ? y.logarithmic() : y.linear(axes.y_intervals, axes.y_minor_ticks);
}

void Drawing::title(TextRef words) {
  if (words.empty()) return;
  labelfont(0);
  txcolor(style.colours.text);
  txcenter(0.5, -1);
  text({(frame_.xmin + frame_.xmax) / 2, frame_.ymax}, words);
}

void Drawing::draw_legend(const DVector& levels, const Legend& legend) {
  const int n = levels.size();
  const double largest = n > 0 ? std::max(std::fabs(levels[1]), std::fabs(levels[n])) : 0;
  const int digits = legend.scale_each ? 5 : legend_digits(levels, largest);
  const int common_exponent = legend.scale_each ? 0 : scale_exponent(largest);
  const double factor = std::pow(10.0, -common_exponent);
  const auto exponent = [&](double value) { return legend.scale_each ? scale_exponent(value) : 0; };

  // One world unit is one row of text.
  const int rows = std::max(style.text_size, n + static_cast<int>(legend.captions.size()) +
                                                 (legend.show_extremes ? 5 : 3) +
                                                 (common_exponent != 0 ? 2 : 0));
  const double width = rows * getwindowaspect(current_);
  set_window({0, 0, width, static_cast<double>(rows)}, false);
  sizedfont(rows, 0);
  txcolor(style.colours.text);
  txcenter(0, 0);
  double y = rows - 2;
  for (const std::string& caption : legend.captions) text({1, y--}, caption);
  pencolor(Palette::black);
  line({1, y + 0.5}, {width, y + 0.5});
  --y;

  const double left = legend.number <= 1 ? 1 : width / 2;
  const double right = std::min(legend.number <= 1 ? width / 2 : width, left + digits + 4);
  const auto named_row = [&](TextRef name, double value) {
    name_value(name, digits, exponent(value), y--, left, right, value * factor);
  };
  if (legend.show_extremes) named_row("max", legend.max);
  for (int i = n; i >= 1; --i) {
    if (legend.painted) {
      const double boundary = y-- + 0.5;
      if (i < n) {
        const int colour = style.level_colour(i, n - 1);
        colors(colour, colour);
        rectfill({left, boundary, left + 2, boundary + 1});
      }
      pencolor(Palette::black);
      line({left + 2, boundary}, {left + 3, boundary});
      value_text(digits, exponent(levels[i]), boundary, right, levels[i] * factor);
    } else {
      txcolor(style.level_colour(i, n));
      const std::string prefix = legend.number > 0 ? std::to_string(legend.number) : "";
      named_row(prefix + level_letter(i) + " :", levels[i]);
    }
  }
  txcolor(style.colours.text);
  if (legend.show_extremes) named_row("min", legend.min);
  txcenter(0, 0);
  if (common_exponent != 0) text({left, y - 1}, format_text("Scale = E%d", common_exponent));
}

}  // namespace quorvex
