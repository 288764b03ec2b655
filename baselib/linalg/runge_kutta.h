// Adaptive integration of dy/dx = f(x, y) by the embedded pair of Cash and Karp (1990).
#pragma once

#include "baselib/vectors/real_vector.h"

namespace quorvex {

class RungeKutta {
 public:
  DVector state;  ///< The initial state, then the state after each accepted step.
  DVector scale;  ///< The error of equation i is measured against scale[i].
  DVector y;      ///< The state at `step_start`.
  double interval_start = 0;
  double step_start = 0;
  double position = 0;  ///< Where the last accepted step ended.
  double end = 0;
  double h = 0;  ///< The step being tried, then the step taken.
  double next_step = 0;
  double last_limit = 0;
  double tolerance = 0;

  virtual ~RungeKutta() = default;

  /// Sets the number of equations; the caller then fills `state` and `scale`.
  void resize(int n);
  void start(const DVector& initial_state, const DVector& scales);
  /// Advances `state` from a to b >= a. Raises when the step shrinks to nothing.
  void integrate(double a, double b, double first_step, double eps);
  /// Takes one accepted step from `step_start`, trying `h` first.
  void adaptive_step();
  /// One step of size `h`, given the derivative at its start.
  void trial_step();

 protected:
  virtual void derivative(const DVector& at, DVector& slope, double x) = 0;
  /// Asked after each accepted step: a result below `h` ends the integration with that step.
  virtual double step_limit() { return end - interval_start; }
  virtual void after_step(DVector& /*new_state*/, double /*x*/) {}

 private:
  static constexpr int kStages = 6;

  /// The largest scaled error of the last trial, in tolerances; infinite when it is undefined.
  double error_ratio() const;

  DVector error_, trial_;
  DVector slopes_[kStages];
};

}  // namespace quorvex
