// The evaluator's life cycle, its leases, its error reports and its rule points.
#include "engine/expr/evaluator.h"

#include <algorithm>
#include <cmath>

#include "baselib/runtime/debug_log.h"
#include "engine/expr/evaluator_scopes.h"

namespace quorvex {
namespace {

struct EvaluatorStack {
  std::array<std::unique_ptr<Evaluator>, EvaluatorLease::kLimit> slots;
  int top = 0;
};

thread_local EvaluatorStack stack;

const Quadrature& required(const Quadrature* rule) {
  if (!rule || rule->size() == 0) Fatal_Error("Quadrature has not been initialized!");
  return *rule;
}

}  // namespace

EvaluatorLease::EvaluatorLease(const ExpressionSource& source) : slot_(stack.top) {
  if (slot_ == kLimit) Exec_Error("Too many Evaluators");
  auto& slot = stack.slots[slot_];
  if (!slot) slot = std::make_unique<Evaluator>();
  evaluator_ = slot.get();
  evaluator_->attach(source);
  ++stack.top;
}

EvaluatorLease::EvaluatorLease(const ExpressionSource& source, const SolutionSet* solution,
                               double time)
    : EvaluatorLease(source) {
  source.bind_to_mesh(evaluator_->element);
  evaluator_->set_state(solution, time);
}

EvaluatorLease::~EvaluatorLease() {
  // Of several leases held in one container, the earliest may end first; it frees them all.
  stack.top = std::min(stack.top, slot_);
}

void EvaluatorLease::reset_thread() { stack.top = 0; }

void Evaluator::attach(const ExpressionSource& source) {
  source_ = &source;
  element.cell = element.region = 0;
  element.locator.attach(element);
  element.locator.point = {};
  element.locator.neighbour = nullptr;
  current_point = &element.locator;
  set_state(source.solution(0), source.current_time());
  flags = 0;
  clip_quotients = alternative_tests_ = false;
  fault_count = point_basis_count = loaded_transfer_ = 0;
  context_tree = current_node = nullptr;
  coef_context = nullptr;
  outside_point.reset();
  frames_.clear();
  locked_.clear();
}

void Evaluator::set_state(const SolutionSet* values, double at_time) {
  solution = values;
  time = at_time;
  element.values_source = element.coefs_source = nullptr;
}

void Evaluator::push_arguments(int function, std::span<const double> arguments) {
  Frame frame{function, static_cast<int>(arguments.size())};
  if (arguments.size() > frame.arguments.size()) Exec_Error("Illegal Argument Reference");
  std::copy(arguments.begin(), arguments.end(), frame.arguments.begin());
  frames_.push_back(frame);
}

/// A nested evaluation sees the function arguments and SUM indices of the one that started it.
void Evaluator::inherit_scope(const Evaluator& outer) {
  frames_ = outer.frames_;
  sum_indices_ = outer.sum_indices_;
  clip_quotients = outer.clip_quotients;
}

void Evaluator::eval_error(const TreeNode& node, std::string_view message) {
  ThreadContext& thread = thread_context();
  current_node = &node;
  if (thread.out) thread.trace.dump(thread.out);
  trees::dump_tree(node, thread.out, message);
  print_to(thread.out, "\n");
  if (context_tree) trees::dump_tree(context_tree, thread.out, "In Context");
  Parse_Error_node(node.location.located() || !context_tree ? &node : context_tree, message);
}

void Evaluator::illegal_operator(const TreeNode& node) {
  eval_error(node, trees::illegal_operator_message(node));
}

double Evaluator::eval_in_context(TreeRef tree) {
  const Context context(*this, tree);
  return eval_scalar(tree);
}

double Evaluator::eval_at_point(TreeRef tree, const DPoint3& position) {
  current_point->point = position;
  return eval_in_context(tree);
}

double Evaluator::eval_param(int number, const TreeNode** definition) {
  if (number < 1) return 0;
  if (source_->is_staged(number) && source_->stage() > 0) number += source_->stage() - 1;
  const TreeNode* tree = source_->get_param(number, 0);
  if (definition) *definition = tree;
  return eval_scalar(tree);
}

void Evaluator::cell_quadrature(const Basis* alternative) {
  cell_points.place_cell(element, required(source_->volume_rule()), alternative);
  alternative_tests_ = alternative && alternative != element.basis;
  point_basis_count = alternative_tests_ ? alternative->Ndof : element.NCOF;
}

void Evaluator::cell_field_quadrature() {
  cell_points.place_cell_weights(element, required(source_->volume_rule()));
  alternative_tests_ = false;
  point_basis_count = element.NCOF;
}

void Evaluator::side_quadrature() {
  for (int side = 1; side <= element.NDIM + 1; ++side) side_quadrature(side);
}

void Evaluator::side_quadrature(int side) {
  side_points[side].place_side(element, required(source_->surface_rule()), side);
}

void Evaluator::leg_quadrature(int leg) {
  leg_points[leg].place_leg(element, required(source_->line_rule()), leg);
}

double upwind_factor(double diffusion, double speed, double length, double time_step) {
  if (length <= 0 || speed <= 1e-37F) return 0;
  const double transport = speed * length;
  double factor = 1 - 2 * std::abs(diffusion) / transport;
  if (transport <= 10 * std::abs(diffusion)) {
    const double peclet = std::abs(0.5 * transport / diffusion);
    factor =
        peclet < 0.1 ? peclet / 3 * (1 - peclet * peclet / 15) : 1 / std::tanh(peclet) - 1 / peclet;
  }
  return time_step > 0 ? std::min(factor, speed * time_step / length) : factor;
}

double Evaluator::cell_extent(const DPoint3& direction) const {
  const auto& corners = element.vertices;
  if (element.NDIM == 1) return std::abs(corners[2].x - corners[1].x);
  double extent = 0;
  for (int i = 1; i <= element.NDIM; ++i)
    for (int j = i + 1; j <= element.NDIM + 1; ++j)
      extent = std::max(extent, std::abs(dot(corners[i] - corners[j], direction)));
  return extent;
}

void Evaluator::upwind_weights(TreeRef diffusion, TreeRef velocity, bool use_time_step,
                               double scale) {
  if (!velocity) return;
  // The points may still hold the correction of another equation.
  for (Locator& point : cell_points) {
    point.upwind_test.assign(point.values.size(), 0);
    point.test_values = point.values;
    point.upwinded = true;
  }
  const int n = element.NDIM;
  current_point = &element.locator;
  DPoint3 mean;
  for (int corner = 1; corner <= n + 1; ++corner) {
    current_point->move_to(vertex_points[corner]);
    DPoint3 v;
    eval_vector_in_context(v, velocity);
    mean += v / (n + 1);
  }
  const double speed = norm(mean);
  if (speed == 0) return;

  const DPoint3 direction = mean / speed;
  const double length = cell_extent(direction);
  DPoint3 spread;
  eval_vector_in_context(spread, diffusion);
  const double step = use_time_step ? source_->time_step(0) : 0;
  const double tau = upwind_factor(dot(spread, direction), speed, length, step) *
                     (scale * 0.5 * source_->upwind_multiplier() * length) / speed / n;
  for (Locator& point : cell_points) {
    for (int axis = 1; axis <= n; ++axis) {
      const BasisArray& slopes = point.gradient(axis);
      for (int i = 1; i <= slopes.size(); ++i) point.upwind_test[i] += tau * mean[axis] * slopes[i];
    }
    for (int i = 1; i <= point.test_values.size(); ++i)
      point.test_values[i] += point.upwind_test[i];
  }
}

}  // namespace quorvex
