#include "baselib/linalg/runge_kutta.h"

#include <algorithm>
#include <cmath>

#include "baselib/runtime/trace.h"

namespace quorvex {
namespace {

constexpr double kNodes[] = {0, 1.0 / 5, 3.0 / 10, 3.0 / 5, 1, 7.0 / 8};
constexpr double kStageWeights[][5] = {
    {},
    {1.0 / 5},
    {3.0 / 40, 9.0 / 40},
    {3.0 / 10, -9.0 / 10, 6.0 / 5},
    {-11.0 / 54, 5.0 / 2, -70.0 / 27, 35.0 / 27},
    {1631.0 / 55296, 175.0 / 512, 575.0 / 13824, 44275.0 / 110592, 253.0 / 4096}};
constexpr double kFifthOrder[] = {37.0 / 378, 0, 250.0 / 621, 125.0 / 594, 0, 512.0 / 1771};
constexpr double kFourthOrder[] = {2825.0 / 27648, 0,      18575.0 / 48384, 13525.0 / 55296,
                                   277.0 / 14336,  1.0 / 4};

constexpr double kSafety = 0.9;
constexpr double kGrowthPower = -0.2, kShrinkPower = -0.25;
constexpr double kMostGrowth = 5, kMostShrink = 0.1;

}  // namespace

void RungeKutta::resize(int n) {
  for (DVector* v : {&state, &scale, &y, &error_, &trial_}) v->resize(n);
  for (DVector& slope : slopes_) slope.resize(n);
}

void RungeKutta::start(const DVector& initial_state, const DVector& scales) {
  if (scales.len < initial_state.len)
    length_error(initial_state.len, scales.len, "RungeKutta::start");
  state = initial_state;
  scale = scales;
  resize(state.len);
}

void RungeKutta::integrate(double a, double b, double first_step, double eps) {
  TraceScope trace{"RungeKutta::integrate"};
  interval_start = step_start = position = a;
  end = b;
  h = next_step = first_step;
  tolerance = eps;
  while (position < end) {
    step_start = position;
    y = state;
    const double target = end, remaining = end - position;
    h = std::min(next_step, remaining);
    adaptive_step();
    // Rounding must not leave a sliver of the interval.
    position = h == remaining ? target : step_start + h;
    after_step(state, position);
  }
}

void RungeKutta::adaptive_step() {
  derivative(y, slopes_[0], step_start);
  double ratio;
  for (;;) {
    if (!(step_start + std::abs(h) > step_start)) uncle("Runge-Kutta Step Underflow");
    trial_step();
    ratio = error_ratio();
    if (ratio <= 1) break;
    h *= std::max(kSafety * std::pow(ratio, kShrinkPower), kMostShrink);
  }
  last_limit = step_limit();
  if (last_limit < h) {
    next_step = h;
    end = step_start + last_limit;
  } else {
    next_step = h * std::min(kSafety * std::pow(ratio, kGrowthPower), kMostGrowth);
  }
}

double RungeKutta::error_ratio() const {
  double largest = 0;
  for (int i = 1; i <= y.len; ++i) {
    const double ratio = error_[i] == 0 ? 0 : std::abs(error_[i] / scale[i] / tolerance);
    if (!std::isfinite(ratio)) return HUGE_VAL;
    largest = std::max(largest, ratio);
  }
  return largest;
}

void RungeKutta::trial_step() {
  for (int stage = 1; stage < kStages; ++stage) {
    for (int i = 1; i <= y.len; ++i) {
      double slope = 0;
      for (int k = 0; k < stage; ++k) slope += kStageWeights[stage][k] * slopes_[k][i];
      trial_[i] = y[i] + h * slope;
    }
    derivative(trial_, slopes_[stage], step_start + kNodes[stage] * h);
  }
  for (int i = 1; i <= y.len; ++i) {
    double slope = 0, discrepancy = 0;
    for (int k = 0; k < kStages; ++k) {
      slope += kFifthOrder[k] * slopes_[k][i];
      discrepancy += (kFifthOrder[k] - kFourthOrder[k]) * slopes_[k][i];
    }
    state[i] = y[i] + h * slope;
    error_[i] = h * discrepancy;
  }
}

}  // namespace quorvex
