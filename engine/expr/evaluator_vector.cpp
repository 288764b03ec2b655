// Vector, point and complex values, and the scalars taken from them.
#include <cmath>

#include "engine/expr/class_rules.h"
#include "engine/expr/evaluator_scopes.h"
#include "engine/expr/simplifier.h"

namespace quorvex {

using enum Op;

bool Evaluator::eval_vector_in_context(DPoint3& out, TreeRef tree) {
  const Context context(*this, tree);
  return eval_vector(out, tree);
}

bool Evaluator::eval_vector_at(DPoint3& out, TreeRef tree, const DPoint3& position) {
  if (element.cell != 0) current_point->localize(position);
  current_point->point = position;
  return eval_vector_in_context(out, tree);
}

/// Leaf n, which must be a vector or the zero that the simplifier leaves of one.
DPoint3 Evaluator::vector_operand(const TreeNode& node, int n) {
  DPoint3 v;
  const Tree& leaf = node.leaf(n);
  if (!eval_vector(v, leaf) && leaf && leaf->op != realzero && dimension() != 1)
    eval_error(node, "A Vector Value is required.");
  return v;
}

bool Evaluator::eval_vector(DPoint3& out, TreeRef tree) {
  if (!tree) return false;
  const TreeNode& node = *tree;
  if (node.valueclass == ValueClass::Scalar && node.op != vector && node.op != nullvector) {
    out = {scalar(node), 0, 0};
    return false;
  }
  if (node.valueclass > ValueClass::Vector) illegal_operator(node);

  // `out` is written last: it may be the position that the tree reads.
  DPoint3 a, b;
  switch (node.op) {
    case nullvector: break;
    case vector:
      for (int n = 1; n <= node.nleaf; ++n) {
        if (node.leaf(n) && node.leaf(n)->valueclass != ValueClass::Scalar)
          eval_error(node, "Vector requires scalar components");
        a[n] = operand(node, n);
      }
      break;
    case param:
    case stageparam: return eval_vector(out, definition_of(node));
    case ifthen: eval_vector(a, chosen_branch(node)); break;
    case swageif:
    case rampif: {
      const double blend = std::clamp(operand(node, 3), -0.5, 0.5);
      if (blend < 0.5) a = vector_operand(node, 1) * (0.5 - blend);
      if (blend > -0.5) a += vector_operand(node, 2) * (0.5 + blend);
      break;
    }
    case negateop:
    case passive:
      if (!eval_vector(a, node.leaf(1))) illegal_operator(node);
      if (node.op == negateop) a = -a;
      break;
    case addop:
    case subop:
    case mulop:
    case divop: {
      const bool left = eval_vector(a, node.leaf(1));
      const bool right = eval_vector(b, node.leaf(2));
      if (node.op == mulop && left != right) {
        a = left ? a * b.x : b * a.x;
      } else if (node.op == divop && left && !right) {
        a *= 1 / b.x;
      } else if (node.op <= subop && left && right) {
        a = node.op == addop ? a + b : a - b;
      } else {
        illegal_operator(node);
      }
      break;
    }
    case vcross:
      a = vector_operand(node, 1);
      a = cross(a, vector_operand(node, 2));
      break;
    case unormop: a = unit_normal(node); break;
    case vtcomp:
      if (!current_point->normal_valid && !current_point->side_normal())
        eval_error(node, "TANGENTIAL must be Evaluated on a Boundary.");
      a = vector_operand(node, 1);
      a -= dot(a, current_point->normal) * current_point->normal;
      break;
    case pointval:
    case movepoint: eval_point(a, node, source_->dimension()); break;
    case subdef:
      eval_vector(a, node.leaf(1));
      shared(node.index).value = a;
      break;
    case subref: a = shared(node.index).value; break;
    case cubicg: {
      const auto [tx, ty] = node.curve->tangent(current_point->point.x, current_point->point.y);
      a = {ty, -tx, 0};
      break;
    }
    default: illegal_operator(node);
  }
  out = a;
  return true;
}

void Evaluator::eval_point(DPoint3& out, TreeRef tree, int dimension) {
  if (!tree) Parse_Error_node(context_tree, "Coordinate Point Expected");
  const TreeNode& node = *tree;
  if (node.op == param || node.op == stageparam)
    return eval_point(out, definition_of(node), dimension);
  if (node.op == movepoint) {
    if (const auto moved = source_->point_node_position(node.index)) {
      out = *moved;
      return;
    }
    if (!node.leaf(1)) {
      const TreeNode* definition = source_->get_param(node.index, 0);
      if (!definition || !definition->leaf(1)) eval_error(node, "Coordinate Point Expected");
      return eval_point(out, definition, dimension);
    }
  } else if (node.op != pointval) {
    eval_error(node, "Coordinate Point Expected");
  }
  DPoint3 point;
  for (int n = 1; n <= std::clamp(dimension, 1, 3); ++n) point[n] = operand(node, n);
  out = point;
}

double Evaluator::vector_scalar(const TreeNode& node) {
  const int n = dimension();
  Locator& at = *current_point;
  // Components beyond the dimension take no part in products and lengths.
  const auto in_space = [&](int leaf) {
    const DPoint3 v = vector_operand(node, leaf);
    return DPoint3{v.x, n >= 2 ? v.y : 0, n >= 3 ? v.z : 0};
  };
  switch (node.op) {
    case vector:
    case nullvector: return n == 1 ? operand(node, 1) : not_scalar(node);
    case vxcomp:
    case vycomp:
    case vzcomp: {
      const int axis = vector_component(node.op);
      const Tree& whole = node.leaf(1);
      if (whole && whole->op == vector) return operand(*whole, axis);
      DPoint3 v;
      eval_vector(v, whole);
      return v[axis];
    }
    case vdot: {
      const DPoint3 a = in_space(1);
      return dot(a, in_space(2));
    }
    case vcross: {
      if (n == 3) illegal_operator(node);
      const DPoint3 a = in_space(1);
      return cross(a, in_space(2)).z;
    }
    case vecleng: return norm(in_space(1));
    case vecleng2: {
      const DPoint3 v = in_space(1);
      return dot(v, v);
    }
    case vncomp: {
      const DPoint3 v = in_space(1);
      if (at.normal_valid || at.side_normal()) return dot(v, at.normal);
      if (n == 1) return v.x;
      eval_error(node, n == 2 ? "NORMAL must be Evaluated on a Boundary."
                              : "NORMAL() has been called, but it is unclear\n"
                                "what reference surface is intended.");
    }
    case vtcomp: {
      if (n == 1) return 0;
      const DPoint3 v = in_space(1);
      if (at.tangent_valid || at.compute_tangent()) return dot(v, at.tangent);
      if (n == 2) eval_error(node, "TANGENTIAL must be Evaluated on a Boundary.");
      if (!at.normal_valid && !at.side_normal()) eval_error(node, "Tangential is Ambiguous");
      return norm(v - dot(v, at.normal) * at.normal);
    }
    default:
      if (!is_tensor_component(node.op)) illegal_operator(node);
      return tensor_component(node);
  }
}

/// Analysis leaves none of these; they occur in constants that the parser evaluates as written.
double Evaluator::tensor_component(const TreeNode& node) {
  TreeContext context(*source_, element.region);
  Tree entry = source_->copy_params(context, trees::copy_tree(node));
  entry->leaf(1) = treesimp::tensorize(context, std::move(entry->leaf(1)));
  if (entry->leaf(1) && entry->leaf(1)->op == ifthen)
    entry->leaf(1) = trees::copy_tree(chosen_branch(*entry->leaf(1)));
  entry = treesimp::simplify(context, std::move(entry));
  if (is_tensor_component(entry->op)) illegal_operator(node);
  // An error must not leave the evaluator naming a node of the copy.
  try {
    return scalar(*entry);
  } catch (const RTException&) {
    current_node = &node;
    throw;
  }
}

ValueClass Evaluator::eval_complex(Complex& out, TreeRef tree) {
  if (!tree) return ValueClass::Scalar;
  out = complex_value(*tree);
  return ValueClass::Complex;
}

ValueClass Evaluator::eval_complex_in_context(Complex& out, TreeRef tree) {
  const Context context(*this, tree);
  return eval_complex(out, tree);
}

/// Leaf n, real or complex.
Complex Evaluator::complex_operand(const TreeNode& node, int n) {
  const Tree& leaf = node.leaf(n);
  if (leaf && leaf->valueclass != ValueClass::Scalar) return complex_value(*leaf);
  return {operand(node, n), 0};
}

double Evaluator::complex_scalar(const TreeNode& node) {
  const bool of_parts = node.op == cargop2 || node.op == cabs2;
  if (!of_parts && node.op != realpart && node.op != imagpart && node.op != cargop &&
      node.op != cabsop) {
    illegal_operator(node);
  }
  const Complex z =
      of_parts ? Complex{operand(node, 1), operand(node, 2)} : complex_operand(node, 1);
  if (node.op == realpart) return z.re;
  if (node.op == imagpart) return z.im;
  return node.op == cargop || node.op == cargop2 ? std::atan2(z.im, z.re) : std::hypot(z.re, z.im);
}

Complex Evaluator::complex_value(const TreeNode& node) {
  if (node.valueclass != ValueClass::Complex) illegal_operator(node);
  // clang-format off
  switch (node.op) {
    case complex0: return {};
    case param: case stageparam: {
      const TreeNode* definition = definition_of(node);
      if (definition && definition->valueclass == ValueClass::Complex)
        return complex_value(*definition);
      return {eval_scalar(definition), 0};
    }
    case ifthen: return complex_operand(node, operand(node, 3) != 0 ? 1 : 2);
    case subref: return {shared(node.index).value.x, shared(node.index).value.y};
    case addop: case subop: case mulop: case divop: {
      const auto [a, b] = complex_operand(node, 1);
      const auto [c, d] = complex_operand(node, 2);
      if (node.op == addop) return complex_sum(a, b, c, d);
      if (node.op == subop) return complex_difference(a, b, c, d);
      if (node.op == mulop) return complex_product(a, b, c, d);
      return d == 0 ? Complex{a / c, b / c} : complex_quotient(a, b, c, d);
    }
    default: break;
  }
  const bool of_parts = node.group == OpGroup::complexop && node.nleaf == 2;
  if (!of_parts && node.nleaf != 1) illegal_operator(node);
  const auto [re, im] =
      of_parts ? Complex{operand(node, 1), operand(node, 2)} : complex_operand(node, 1);
  switch (node.op) {
    case complexval: case passive: return {re, im};
    case negateop: return {-re, -im};
    case square: return complex_product(re, im, re, im);
    case conjg: return {re, -im};
    case cexpop: case cexpop2: return complex_exp(re, im);
    case clogop: case clog2: return complex_log(re, im);
    case csqrtop: case csqrtop2: return complex_sqrt(re, im);
    case subdef: shared(node.index).value = {re, im, 0}; return {re, im};
    default: illegal_operator(node);
  }
  // clang-format on
}

}  // namespace quorvex
