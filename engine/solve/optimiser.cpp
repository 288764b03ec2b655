#include "engine/solve/optimiser.h"

#include <algorithm>

#include "engine/analysis/modifier.h"
#include "engine/analysis/problem_context.h"
#include "engine/solve/fit_evaluation.h"

namespace quorvex {

void Optimizer::init(const OptimizerSetup& setup, double value_tolerance, double size_tolerance) {
  n_ = setup.parameter_ids.size();
  value_tolerance_ = value_tolerance;
  size_tolerance2_ = size_tolerance * size_tolerance;
  scales_ = setup.scales;
  lower_ = setup.lower_bounds;
  upper_ = setup.upper_bounds;
  bounded_ = setup.bounded;
  values_.create(n_ + 1);
  vertices_.resize_all(n_ + 1, n_);
  // Vertex i is half a step up in the coordinates before i and half a step down in i; the last
  // one is half a step up in all.
  DVector& last = vertices_[n_ + 1];
  for (int i = 1; i <= n_; ++i) last[i] = setup.initial_values[i] / scales_[i];
  for (int i = 1; i <= n_; ++i) {
    vertices_[i] = last;
    vertices_[i][i] -= kInitialStep;
    last[i] += kInitialStep;
  }
  state_ = State::evaluate;
  to_evaluate_ = n_ + 1;
  skip_ = repeats_ = 0;
  last_set_.create(0);
}

DVector Optimizer::unscaled(const DVector& point) const {
  DVector out(n_);
  for (int i = 1; i <= n_; ++i) out[i] = scales_[i] * point[i];
  for (int i : bounded_) out[i] = std::min(std::max(out[i], lower_[i]), upper_[i]);
  return out;
}

DVector Optimizer::combination(double a, double b, const DVector& other) const {
  DVector out(n_);
  for (int i = 1; i <= n_; ++i) out[i] = a * centroid_[i] + b * other[i];
  return out;
}

void Optimizer::rank() {
  highest_ = lowest_ = values_[1];
  worst_ = best_ = second_ = 1;
  second_highest_ = -1e30;
  for (int i = 2; i <= n_ + 1; ++i) {
    const double v = values_[i];
    if (v > highest_) {
      second_ = worst_;
      second_highest_ = highest_;
      worst_ = i;
      highest_ = v;
    } else {
      if (v > second_highest_) {
        second_ = i;
        second_highest_ = v;
      }
      if (v < lowest_) {
        best_ = i;
        lowest_ = v;
      }
    }
  }
  size2_ = 0;
  centroid_.create(n_);
  for (int i = 1; i <= n_; ++i) {
    const double d = vertices_[worst_][i] - vertices_[best_][i];
    size2_ += d * d;
    for (int k = 1; k <= n_ + 1; ++k)
      if (k != worst_) centroid_[i] += vertices_[k][i];
    centroid_[i] /= std::max(n_, 1);
  }
}

DVector Optimizer::next_set() {
  rank();
  if (state_ == State::evaluate && to_evaluate_ > 0) return unscaled(vertices_[to_evaluate_]);
  if (state_ == State::evaluate) state_ = State::reflect;
  DVector out;
  switch (state_) {
    case State::expand:
      expanded_ = combination(1 - kExpansion, kExpansion, reflected_);
      out = unscaled(expanded_);
      break;
    case State::contract:
      contracted_ = combination(1 - kContraction, kContraction, vertices_[worst_]);
      out = unscaled(contracted_);
      break;
    default:
      reflected_ = combination(1 + kReflection, -kReflection, vertices_[worst_]);
      out = unscaled(reflected_);
  }
  if (!bounded_.empty()) {
    bool same = out.size() == last_set_.size();
    for (int i = 1; same && i <= n_; ++i) same = out[i] == last_set_[i];
    if (out.size() == last_set_.size()) repeats_ = same ? repeats_ + 1 : 0;
  }
  last_set_ = out;
  return out;
}

void Optimizer::report(double value) {
  switch (state_) {
    case State::evaluate:
      values_[to_evaluate_] = value;
      if (--to_evaluate_ == skip_ && skip_ > 0) --to_evaluate_;
      if (to_evaluate_ <= 0) state_ = State::reflect;
      return;
    case State::reflect:
      reflected_value_ = value;
      if (value < lowest_) {
        state_ = State::expand;
      } else if (value < second_highest_) {
        vertices_[worst_] = reflected_;
        values_[worst_] = value;
      } else {
        if (value < highest_) {
          vertices_[worst_] = reflected_;
          values_[worst_] = value;
        }
        state_ = State::contract;
      }
      return;
    case State::expand:
      if (value < lowest_) {
        vertices_[worst_] = expanded_;
        values_[worst_] = value;
      } else {
        vertices_[worst_] = reflected_;
        values_[worst_] = reflected_value_;
      }
      state_ = State::reflect;
      return;
    case State::contract:
      if (value < highest_) {
        vertices_[worst_] = contracted_;
        values_[worst_] = value;
        state_ = State::reflect;
        return;
      }
      for (int k = 1; k <= n_ + 1; ++k) {
        if (k == best_) continue;
        for (int i = 1; i <= n_; ++i)
          vertices_[k][i] = kShrink * vertices_[best_][i] + (1 - kShrink) * vertices_[k][i];
      }
      to_evaluate_ = n_ + 1;
      skip_ = best_;
      state_ = State::evaluate;
      return;
  }
}

bool Optimizer::finished() const {
  // While vertices wait for their values, the ranking still holds stale or empty ones.
  if (state_ == State::evaluate) return false;
  return value_tolerance_ > highest_ - lowest_ || size_tolerance2_ > size2_ || repeats_ > 2;
}

DVector Optimizer::best_set() const { return unscaled(vertices_[best_]); }

double objective_value(PDEData& problem) {
  fit::attach(problem);
  ProblemContext context{problem};
  const Tree ready = Modifier::value_tree(context, problem.optimization.objective);
  EvaluatorLease evaluator{source_of(problem), problem.mesh, &problem.solution(),
                           problem.current_time()};
  return evaluator->eval_in_context(ready);
}

}  // namespace quorvex
