// Scope guards of the evaluator. Private to this folder.
#pragma once

#include <optional>
#include <utility>

#include "baselib/runtime/thread_context.h"
#include "engine/expr/evaluator.h"

namespace quorvex {

/// Names a tree in error reports. An error leaves it named, for whoever catches it.
class Evaluator::Context {
 public:
  Context(Evaluator& evaluator, const TreeNode* tree) : evaluator_(evaluator) {
    evaluator.context_tree = tree;
    evaluator.current_node = nullptr;
  }
  ~Context() {
    if (!evaluator_.current_node) evaluator_.context_tree = nullptr;
  }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

 private:
  Evaluator& evaluator_;
};

/// Gives a variable another value for a scope.
template <class T>
class Override {
 public:
  Override(T& variable, T value) : variable_(variable), saved_(std::exchange(variable, value)) {}
  ~Override() { variable_ = saved_; }
  Override(const Override&) = delete;
  Override& operator=(const Override&) = delete;

 private:
  T& variable_;
  T saved_;
};

/// Holds a mutex that the thread may hold already: what is computed on first use can need more.
class ReentrantLock {
 public:
  ReentrantLock(Mutex& mutex, const char* label) {
    if (mutex.owner_thread() != thread_number()) lock_.emplace(mutex, label);
  }

 private:
  std::optional<Locker> lock_;
};

/// A work object from one of the evaluator's lists of spares, given back at the end of the scope.
template <class T>
class Evaluator::Borrowed {
 public:
  explicit Borrowed(std::vector<std::unique_ptr<T>>& spares) : spares_(spares) {
    if (spares.empty()) spares.push_back(std::make_unique<T>());
    item_ = std::move(spares.back());
    spares.pop_back();
  }
  ~Borrowed() { spares_.push_back(std::move(item_)); }

  T& operator*() const { return *item_; }
  T* operator->() const { return item_.get(); }

 private:
  std::vector<std::unique_ptr<T>>& spares_;
  std::unique_ptr<T> item_;
};

/// A field's value, or a derivative of it, at the point from the cell's coefficients.
inline double local_value(Locator& at, ListView<double> coefs, const std::array<int, 3>& along) {
  if (along[1] != 0) return at.derivative(along[0], along[1], along[2], coefs);
  if (along[0] == 0 && !at.basis_valid) at.eval_basis();
  const BasisArray& shapes = along[0] == 0 ? at.values : at.gradient(along[0]);
  double sum = 0;
  for (int i = 0, n = shapes.size(); i < n; ++i) sum += shapes.begin()[i] * coefs.begin()[i];
  return sum;
}

/// The test functions that an `integral` node asks for, at the current cell point.
inline const BasisArray& Evaluator::test_values(const TreeNode& node) {
  Locator& at = *current_point;
  const int direction = node.qualifier(1);
  if (direction < 0 || direction > 3) Exec_Error("Illegal Coord");
  if (alternative_tests_) {
    const BasisArray* arrays[] = {&at.extra_values, &at.extra_grad_x, &at.extra_grad_y,
                                  &at.extra_grad_z};
    return *arrays[direction];
  }
  if (direction != 0) return at.gradient(direction);
  const int weighting = node.index & 0xff;
  if (weighting == UpWate) {
    if (!at.upwinded) at.upwind_test.assign(at.values.size(), 0);
    return at.upwind_test;
  }
  return weighting == SumWate && at.upwinded ? at.test_values : at.values;
}

template <class Visit>
void Evaluator::for_each_point(RulePoints& points, TreeRef tree, const Visit& visit) {
  const Context context(*this, tree);
  const Override<Locator*> restore(current_point, current_point);
  for (Locator& point : points) {
    current_point = &point;
    visit(point);
  }
}

}  // namespace quorvex
