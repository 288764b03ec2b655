// The search of a MINIMIZE or MAXIMIZE section: a downhill simplex (Nelder and Mead) in the
// parameters divided by their scales, driven from outside. Each run of the problem evaluates one
// parameter set:
//
//   optimizer.init(setup, tolerance, tolerance);
//   for (DVector set = optimizer.next_set();; set = optimizer.next_set()) {
//     ... solve with `set` ...
//     optimizer.report(objective);
//     if (optimizer.finished()) break;   // after the next `next_set`; see `finished`
//   }
//
// It always seeks the least value; a MAXIMIZE section hands it the negated objective.
#pragma once

#include "engine/problem/pde_data.h"

namespace quorvex {

class Optimizer {
 public:
  enum class State { evaluate = 1, reflect = 2, expand = 3, contract = 4 };

  /// Builds the first simplex about the initial values. A scale of 0 is the caller's error.
  void init(const OptimizerSetup& setup, double value_tolerance, double size_tolerance);
  /// Ranks the vertices and proposes the set to run next, within the bounds.
  DVector next_set();
  /// The objective of the set last proposed.
  void report(double value);
  /// Whether the search has ended, by the ranking of the last `next_set`: the values or the
  /// vertices agree within their tolerances, or the bounds gave the same set more than twice.
  bool finished() const;
  /// The best vertex, within the bounds.
  DVector best_set() const;

  State state() const { return state_; }
  double highest() const { return highest_; }
  double lowest() const { return lowest_; }

 private:
  static constexpr double kReflection = 0.9, kContraction = 0.6, kExpansion = 1.8, kShrink = 0.5;
  static constexpr double kInitialStep = 0.5;

  /// Scaled point to parameter set, clamped to the bounds.
  DVector unscaled(const DVector& point) const;
  void rank();
  /// The point a * centroid + b * other.
  DVector combination(double a, double b, const DVector& other) const;

  int n_ = 0;
  State state_ = State::evaluate;
  int to_evaluate_ = 0;  ///< vertices still to run, counting down
  int skip_ = 0;         ///< the vertex that a shrink left in place
  int repeats_ = 0;
  int worst_ = 1, best_ = 1, second_ = 1;
  double size2_ = 0, value_tolerance_ = 0, size_tolerance2_ = 0;
  double highest_ = 0, lowest_ = 0, second_highest_ = 0, reflected_value_ = 0;
  DVector values_, centroid_, reflected_, expanded_, contracted_, last_set_;
  DVector2 vertices_;
  DVector scales_, lower_, upper_;
  LVector bounded_;
};

/// The objective of the search at the problem's present solution.
double objective_value(PDEData& problem);

}  // namespace quorvex
