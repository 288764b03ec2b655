// Scalar evaluation: the walk, the arithmetic and the special operators.
#include <cmath>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/numeric.h"
#include "engine/expr/evaluator_scopes.h"
#include "engine/expr/scalar_functions.h"

namespace quorvex {

using enum Op;

namespace {

constexpr int kMaxCallDepth = 10;
constexpr int kToleratedPowers = 5;
constexpr double kCellTolerance = 0.001;

std::string domain_message(Op op, double x) {
  // clang-format off
  switch (op) {
    case acosop: return format_text("ACOS Argument Out of Range (%g)", x);
    case asinop: return format_text("ASIN Argument Out of Range (%g)", x);
    case expop:
      return format_text("Argument of EXP is too large(%g)\nMaximum allowed is %g", x,
                         scalar_functions::kExpLimit);
    case log10op: return format_text("Log10 of negative number (%g)", x);
    case logop: return format_text("Log of negative number (%g)", x);
    case recipop: return "Reciprocal of Zero";
    default: return "Illegal Function Argument";
  }
  // clang-format on
}

}  // namespace

double Evaluator::scalar(const TreeNode& node) {
  if (node.valueclass != ValueClass::Scalar) [[unlikely]]
    return not_scalar(node);
  // Operands go from left to right: a shared subexpression is defined before it is read.
  const auto both = [&](auto combine) {
    const double left = operand(node, 1);
    return combine(left, operand(node, 2));
  };
  // clang-format off
  switch (node.op) {
    case realzero: return 0;
    case realval: return node.value;
    case xcoordop: return current_point->point.x;
    case ycoordop: return current_point->point.y;
    case zcoordop: return current_point->point.z;
    case tcoordop: return time;
    case varble: return field_value(node, node.index, Derivatives(node));
    case negateop: return -operand(node, 1);
    case square: { const double x = operand(node, 1); return x * x; }
    case addop: return both([](double a, double b) { return a + b; });
    case subop: return both([](double a, double b) { return a - b; });
    case mulop: return both([](double a, double b) { return a * b; });
    case divop: return both([&](double a, double b) { return quotient(node, a, b); });
    case subref: return shared(node.index).value.x;
    case subdef: {
      const double value = operand(node, 1);
      Shared& slot = shared(node.index);
      slot.array.clear();
      return slot.value.x = value;
    }
    case integral: return node.qualifier(1) == 0 ? operand(node, 1) * current_point->weight : 0;
    case bintegral: return operand(node, 1) * (node.qualifier(1) > 3 ? 1 : boundary_weight(node));
    default: break;
  }
  switch (node.group) {
    case OpGroup::leafop: return eval_leaf(node);
    case OpGroup::unop: return eval_unary(node, operand(node, 1));
    case OpGroup::binop: return both([&](double a, double b) { return eval_binary(node, a, b); });
    case OpGroup::complexop: return complex_scalar(node);
    case OpGroup::vectorop: return vector_scalar(node);
    case OpGroup::weirdop: return eval_special(node);
    default: illegal_operator(node);
  }
  // clang-format on
}

/// In two dimensions a vector stands for its component out of the plane, as a curl does.
double Evaluator::not_scalar(const TreeNode& node) {
  if (node.op == nullvector) return 0;
  if (node.op == vector && node.nleaf == 3 && dimension() == 2) return operand(node, 3);
  if (node.op == ifthen && node.valueclass == ValueClass::Vector)
    return eval_scalar(chosen_branch(node));
  eval_error(node, trees::scalar_required(node.valueclass));
}

double Evaluator::boundary_weight(const TreeNode& node) const {
  const int axis = node.qualifier(1);
  return axis == 0 ? current_point->weight : axis <= 3 ? current_point->surface_vector[axis] : 0;
}

int Evaluator::integer_operand(const TreeNode& node, int n) {
  const double value = operand(node, n);
  if (!(std::abs(value) < 2e9)) eval_error(node, "Index out of range");
  return static_cast<int>(value);
}

const Tree& Evaluator::chosen_branch(const TreeNode& choice) {
  return choice.leaf(operand(choice, 3) != 0 ? 1 : 2);
}

double Evaluator::eval_unary(const TreeNode& node, double x) {
  switch (node.op) {
    case randomf: {
      const Locker lock(source_->random_mutex_, "Evaluator::eval_unary");
      return x * source_->next_random();
    }
    case arrayix: return array_element(node, x);
    case bxposop:
    case byposop:
    case bzposop: return source_->find_bpos(node.index, current_point->point);
    case sqrt:
      if (x < 0) flags |= negative_root;
      break;
    case intpower:
      // The simplifier turns every whole exponent into this form, so it answers as a power does.
      if (x == 0 && node.index < 0) {
        if (!clip_quotients) eval_error(node, "Negative Power of Zero");
        flags |= clipped_quotient;
      }
      break;
    default:
      if (!scalar_functions::is_unary(node.op)) illegal_operator(node);
      if (!scalar_functions::in_domain(node.op, x)) eval_error(node, domain_message(node.op, x));
  }
  return scalar_functions::unary(node.op, node.index, x);
}

double Evaluator::eval_binary(const TreeNode& node, double a, double b) {
  if (node.op == divop) return quotient(node, a, b);
  if (node.op == powerop) return power(node, a, b);
  if (node.op == matrixix) return matrix_element(node, a, b);
  if (!scalar_functions::is_binary(node.op)) illegal_operator(node);
  if (node.op == gammai && !(a > 0)) eval_error(node, "Illegal Function Argument");
  return scalar_functions::binary(node.op, a, b);
}

double Evaluator::quotient(const TreeNode& node, double a, double b) {
  if (a == 0) return 0;
  if (!(std::abs(a) * scalar_functions::kTiny >= std::abs(b))) [[likely]]
    return a / b;
  flags |= clipped_quotient;
  if (!clip_quotients && source_->trap_division()) eval_error(node, "Divide by Zero");
  return b < 0 ? -a * large_value : a * large_value;
}

double Evaluator::power(const TreeNode& node, double base, double exponent) {
  if (base == 0 && exponent < 0) {
    if (!clip_quotients) eval_error(node, "Negative Power of Zero");
    return quotient(node, 1, 0);
  }
  if (!(base < 0) || exponent == std::trunc(exponent)) return std::pow(base, exponent);
  const std::string message =
      format_text("Fractional Power(%g) of Negative Number(%g)", exponent, base);
  print_to(thread_context().out, "%s\n", message.c_str());
  if (++fault_count > kToleratedPowers) eval_error(node, message);
  return 0;
}

double& Evaluator::sum_index(int number) {
  if (number >= std::ssize(sum_indices_)) sum_indices_.resize(number + 8);
  return sum_indices_[number];
}

double Evaluator::eval_special(const TreeNode& node) {
  switch (node.op) {
    case ifthen: return eval_scalar(chosen_branch(node));
    case swageif:
    case rampif: {
      const double blend = operand(node, 3);
      if (std::abs(blend) >= 0.5) return operand(node, blend < 0 ? 1 : 2);
      const double first = operand(node, 1);
      return first * (0.5 - blend) + operand(node, 2) * (0.5 + blend);
    }
    case nodexyz: {
      if (node.index < 1 || node.index > 3) return 0;
      if (const auto moved = source_->point_node_position(node.index2)) return (*moved)[node.index];
      DPoint3 point;
      eval_point(point, node.leaf(1), node.index);
      return point[node.index];
    }
    case function: return call_function(node);
    case sumop: {
      const int first = integer_operand(node, 1);
      const int last = integer_operand(node, 2);
      double sum = 0;
      for (int i = first; i <= last; ++i) {
        sum_index(node.index) = i;
        sum += operand(node, 3);
      }
      return sum;
    }
    case evalop: return evalat(node);
    case cubicf: return node.curve->distance(current_point->point.x, current_point->point.y);
    case cylspec: return cylinder_value(node);
    default: illegal_operator(node);
  }
}

double Evaluator::call_function(const TreeNode& node) {
  if (std::ssize(frames_) >= kMaxCallDepth) eval_error(node, "Recursive Evaluation");
  // The arguments are computed before the frame opens: they may name the caller's own.
  Frame frame{node.index};
  for (const TreeNode* link = node.leaf(1).get(); link && link->op == argchain;
       link = link->leaf(2).get()) {
    if (frame.count == std::ssize(frame.arguments)) eval_error(node, "Illegal Function Argument");
    frame.arguments[frame.count++] = operand(*link, 1);
  }
  frames_.push_back(frame);
  struct Close {
    Evaluator& evaluator;
    ~Close() { evaluator.pop_arguments(); }
  } close{*this};
  return eval_scalar(source_->get_param(node.index, element.region));
}

double Evaluator::argument(const TreeNode& node) {
  const int called = argument_function(node.index);
  const int position = argument_position(node.index);
  for (auto frame = frames_.rbegin(); frame != frames_.rend(); ++frame)
    if (frame->function == called && position >= 1 && position <= frame->count)
      return frame->arguments[position - 1];
  print_to(thread_context().out, "Illegal Argument Reference FID=%d NARG=%d\n", called, position);
  Exec_Error("Illegal Argument Reference");
}

double Evaluator::evalat(const TreeNode& node) {
  DPoint3 position;
  eval_point(position, node.leaf(2), 3);
  const EvaluatorLease there(*source_, solution, time);
  there->inherit_scope(*this);
  // Outside the mesh only what needs no cell has a value.
  there->outside_point.reset();
  if (!source_->load_cell_at(there->element, position, kCellTolerance)) {
    there->element.cell = there->element.region = 0;
    there->outside_point = position;
  }
  const double value = there->eval_at_point(node.leaf(1), position);
  flags |= there->flags;
  return value;
}

/// The height of a cylinder that lies along a sloping axis, and its derivatives.
double Evaluator::cylinder_value(const TreeNode& node) {
  DPoint3 base, axis, shape;
  eval_point(base, node.leaf(1), 3);
  eval_point(axis, node.leaf(2), 2);
  eval_point(shape, node.leaf(3), 3);
  const auto [radius, slope, factor] = shape;
  const DPoint3 offset = current_point->point - base;
  const double across = offset.y * axis.x - offset.x * axis.y;
  const double height = std::sqrt(std::max(radius * radius - across * across, 0.0));
  const double steepness = height > 0 ? across / height : 0;
  const DPoint3 turn{-axis.y, axis.x, 0};  // The gradient of `across`.

  const int first = node.qualifier(1), second = node.qualifier(2);
  if (first == 0) return dot(offset.xy(), axis.xy()) * slope + base.z + height * factor;
  if (first > 2 || second > 2 || node.qualifier(3) != 0) return 0;
  if (second == 0) return axis[first] * slope - steepness * turn[first] * factor;
  if (height == 0) return 0;
  return -turn[first] * turn[second] * (steepness * steepness + 1) * factor / height;
}

std::string Evaluator::select_string(TreeRef tree) {
  if (!tree) return {};
  if (tree->op == ifthen) return select_string(chosen_branch(*tree));
  if (tree->op == param || tree->op == stageparam) return select_string(definition_of(*tree));
  if (tree->op != treestring) illegal_operator(*tree);
  return tree->payload;
}

}  // namespace quorvex
