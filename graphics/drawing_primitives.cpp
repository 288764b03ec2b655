#include <algorithm>
#include <cmath>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/errors.h"
#include "graphics/arc_steps.h"
#include "graphics/drawing.h"

namespace quorvex {
namespace {

constexpr int kLabelTries = 10;

std::vector<DPoint> zipped(const DVector& x, const DVector& y) {
  std::vector<DPoint> points;
  for (int i = 1; i <= std::min(x.size(), y.size()); ++i) points.push_back({x[i], y[i]});
  return points;
}

std::vector<DPoint> zipped_exactly(const DVector& x, const DVector& y) {
  if (x.size() != y.size()) trap("LENGTH ERROR");
  return zipped(x, y);
}

std::string legend_number(int digits, int exponent, double value) {
  const double unit = std::pow(10.0, digits - exponent);
  if (std::fabs(value * unit) < 1e9 && unit > 0) value = std::round(value * unit) / unit;
  return real_text(exponent != 0 ? digits + 3 : digits, exponent != 0, false, value);
}

}  // namespace

void Drawing::txfont(int family, int size, int font_style, int angle) {
  list().txfont(family, size, font_style, angle < 0 ? angle + 360 : angle);
}

void Drawing::polyop(std::span<const DPoint> points, LogFlags log, Opcode code) {
  mapped_.clear();
  for (const DPoint& p : points) mapped_.push_back(to_window(p, log));
  list().polyop(mapped_, code);
}

void Drawing::poly(const DVector& x, const DVector& y, LogFlags log) { poly(zipped(x, y), log); }
void Drawing::polyfill(const DVector& x, const DVector& y) { polyfill(zipped(x, y)); }

void Drawing::arrow(DPoint from, DPoint to, double head) {
  // The barbs are made after mapping, so that they keep their shape under any map.
  const SPoint tail = to_window(from), tip = to_window(to);
  const SPoint along = (tip - tail) * static_cast<float>(head), across{-along.y, along.x};
  list().line(tail, tip);
  for (float side : {0.333f, -0.333f}) list().line(tip, tip - (0.943f * along + side * across));
}

void Drawing::arc_lines(DPoint start, double a, double b, double angle, double sweep, double chord,
                        double rotation) {
  for_each_arc_step(start, a, b, angle, sweep, chord, rotation,
                    [this](DPoint from, DPoint to) { line(from, to); });
}

void Drawing::labeled_poly(std::span<const DPoint> points, DPointVector& labels, TextRef words) {
  if (points.size() < 2) return;
  poly(points);
  if (words.empty()) return;

  const DPoint size = character_size();
  DPoint place;
  const auto crowds = [&](const DPoint& other) {
    const DPoint gap{(other.x - place.x) / size.x, (other.y - place.y) / size.y};
    return dot(gap, gap) < 2;
  };
  for (int tries = 0; tries < kLabelTries; ++tries) {
    label_seed_ = static_cast<std::uint32_t>(label_seed_ * 48271ull % 0x7FFFFFFF);
    const std::size_t k = (label_seed_ & 0x7FFF) % (points.size() - 1) + 1;
    const double share = ((label_seed_ >> 15) % 8 + 0.5) / 8;
    place = share * points[k - 1] + (1 - share) * points[k];
    if (std::ranges::none_of(labels, crowds)) break;
  }
  txcenter(0.5, 0.5);
  text(place, words);
  labels.push(place);
}

void Drawing::curve(std::span<const DPoint> points, DPointVector& labels, TextRef words) {
  // A point without a place on the frame, such as 0 on a logarithmic axis, leaves a gap.
  std::vector<DPoint> run;
  for (const DPoint& p : points) {
    const DPoint q{log_.x ? std::log(p.x) : p.x, log_.y ? std::log(p.y) : p.y};
    if (std::isfinite(q.x) && std::isfinite(q.y)) {
      run.push_back(q);
    } else {
      labeled_poly(run, labels, words);
      run.clear();
    }
  }
  labeled_poly(run, labels, words);
}

void Drawing::curve(const DVector& x, const DVector& y, DPointVector& labels, TextRef words) {
  curve(zipped_exactly(x, y), labels, words);
}

void Drawing::broken_curve(std::span<const DPoint> points, DPointVector& labels, TextRef words,
                           const BVector& marks) {
  if (static_cast<std::size_t>(marks.size()) < points.size()) trap("LENGTH ERROR");
  std::size_t start = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const int mark = marks[static_cast<int>(i) + 1];
    if (mark != kSkipPoint && mark != kEndOfRun) continue;
    curve(points.subspan(start, i - start + (mark == kEndOfRun ? 1 : 0)), labels, words);
    start = i + 1;
  }
  curve(points.subspan(start), labels, words);
}

void Drawing::broken_curve(const DVector& x, const DVector& y, DPointVector& labels, TextRef words,
                           const BVector& marks) {
  broken_curve(zipped_exactly(x, y), labels, words, marks);
}

void Drawing::text(DPoint p, TextRef words, LogFlags log) {
  move(p, log);
  print(words);
}

void Drawing::name_value(TextRef name, int digits, int exponent, double y, double x_name,
                         double x_value, double value) {
  txcenter(0, 0);
  text({x_name, y}, name);
  txcenter(1, 0);
  text({x_value, y}, legend_number(digits, exponent, value));
}

void Drawing::value_text(int digits, int exponent, double y, double x, double value) {
  txcenter(1, 0.5);
  text({x, y}, legend_number(digits, exponent, value));
}

void Drawing::notice(TextRef first, TextRef second) {
  txfont(FontWord::serif, 7, 0, 0);
  txcenter(0.5, 0.5);
  txcolor(Palette::gray90);
  text({0.5, 0.6}, first);
  text({0.5, 0.4}, second);
}

}  // namespace quorvex
