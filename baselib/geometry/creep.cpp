#include "baselib/geometry/creep.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvex {
namespace {

struct Vertex {
  DVector at;
  double value;
};

DVector blend(double a, const DVector& x, double b, const DVector& y) {
  DVector sum(x.size());
  for (int i = 1; i <= x.size(); ++i) sum[i] = a * x[i] + b * y[i];
  return sum;
}

}  // namespace

double Creep::minimize(DVector& x, int max_evaluations, double step, double value_tolerance,
                       double position_tolerance) {
  const int n = x.size();
  evaluations = 1;
  const auto vertex_at = [this](DVector at) {
    ++evaluations;
    const double value = objective(at);
    return Vertex{std::move(at), value};
  };
  std::vector<Vertex> simplex;
  for (int k = 1; k <= n + 1; ++k) {
    DVector at = x;
    for (int i = 1; i <= n; ++i) at[i] += k > n ? step / 2 : i == k ? -step / 2 : 0;
    simplex.push_back(vertex_at(std::move(at)));
  }

  do {
    Vertex& worst = *std::ranges::max_element(simplex, {}, &Vertex::value);
    const Vertex& lowest = *std::ranges::min_element(simplex, {}, &Vertex::value);
    x = lowest.at;
    best = lowest.value;
    range = worst.value - best;
    double second_worst = -1e30, squared = 0;
    DVector centroid(n);
    for (const Vertex& vertex : simplex) {
      if (&vertex == &worst) continue;
      second_worst = std::max(second_worst, vertex.value);
      centroid = blend(1, centroid, 1.0 / n, vertex.at);
    }
    for (double gap : blend(1, worst.at, -1, x)) squared += gap * gap;
    spread = std::sqrt(squared);

    const Vertex reflected = vertex_at(blend(1.9, centroid, -0.9, worst.at));
    if (reflected.value < best) {
      const Vertex expanded = vertex_at(blend(1.8, reflected.at, -0.8, centroid));
      worst = expanded.value < best ? expanded : reflected;
    } else if (reflected.value < second_worst) {
      worst = reflected;
    } else {
      if (reflected.value < worst.value) worst = reflected;
      range = worst.value - best;
      const Vertex contracted = vertex_at(blend(0.4, centroid, 0.6, worst.at));
      if (contracted.value < worst.value) {
        worst = contracted;
      } else {
        for (Vertex& vertex : simplex)
          if (&vertex != &lowest) vertex = vertex_at(blend(0.5, x, 0.5, vertex.at));
      }
    }
  } while (evaluations < max_evaluations && range > value_tolerance && spread > position_tolerance);
  return range;
}

void ACCreep::set_target(const DPoint3& target, const DPoint3Vector& corners) {
  target_ = target;
  corners_ = corners;
}

double ACCreep::objective(const DVector& parameters) {
  const int last = corners_.size();
  if (last != 3 && last != 4) return 0;
  DPoint3 miss = corners_[last] - target_;
  for (int i = 1; i < last; ++i) miss = miss + parameters[i] * (corners_[i] - corners_[last]);
  if (last == 3) miss.z = 0;
  return norm(miss);
}

}  // namespace quorvex
