#pragma once

#include <algorithm>
#include <cmath>

#include "baselib/vectors/points.h"

namespace quorvex {

/// Calls chord_to(from, to) along an arc of the ellipse with semi-axes a and b, turned by rotation,
/// which starts at the given point and parameter angle. Steps are about 10 degrees at most, and
/// about the chord limit long at most.
template <class ChordTo>
void for_each_arc_step(DPoint start, double a, double b, double angle, double sweep, double chord,
                       double rotation, ChordTo chord_to) {
  const double radius = std::min(std::fabs(a), std::fabs(b));
  if (!(radius > 0 && std::fabs(sweep) > 0)) return;
  const double limit = std::min({0.17453, std::fabs(sweep / 5), chord / radius});
  const int steps = static_cast<int>(std::min(1e5, std::fabs(sweep / limit)));
  const double c = std::cos(rotation), s = std::sin(rotation);
  const auto offset = [&](double t) {
    const double x = a * std::cos(t), y = b * std::sin(t);
    return DPoint{c * x - s * y, s * x + c * y};
  };
  const DPoint centre = start - offset(angle);
  for (int i = 1; i <= steps; ++i) {
    const DPoint next = centre + offset(angle + sweep * i / steps);
    chord_to(start, next);
    start = next;
  }
}

}  // namespace quorvex
