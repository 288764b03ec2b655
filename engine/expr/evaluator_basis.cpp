// Basis arrays: the value of an expression for each basis function of the cell.
#include <cmath>

#include "baselib/runtime/debug_log.h"
#include "engine/expr/class_rules.h"
#include "engine/expr/evaluator_scopes.h"
#include "engine/expr/fit_values.h"
#include "engine/expr/scalar_functions.h"
#include "engine/expr/tree_walks.h"

namespace quorvex {

using enum Op;

namespace {

void scale(BasisArray& values, double factor) {
  for (double& value : values) value *= factor;
}

bool holds_basis(const TreeNode& node) {
  const auto is_array = [](const TreeNode& n) {
    return n.op == febasis || n.group == OpGroup::integrop ||
           (n.op == valop && n.qualifier(4) != 0) || (n.op == subref && !n.basis_free);
  };
  return !node.basis_free && trees::find_node(node, is_array);
}

/// left = f(left, right), entry by entry; a single value holds for every entry.
template <class F>
void zip(BasisArray& left, const BasisArray& right, const F& f) {
  if (right.size() == 1) {
    const double b = right[1];
    for (double& a : left) a = f(a, b);
    return;
  }
  if (left.size() == 1) left.assign(right.size(), double{left[1]});
  const double* b = right.begin();
  for (double& a : left) a = f(a, *b++);
}

}  // namespace

void Evaluator::eval_basis_array(BasisArray& out, TreeRef tree) {
  if (tree && !tree->basis_free) return basis_array(out, *tree);
  out.assign(1, eval_scalar(tree));
}

void Evaluator::basis_array_in_context(BasisArray& out, TreeRef tree, const BitVector* regions) {
  const Context context(*this, tree);
  coef_context = regions;
  eval_basis_array(out, tree);
}

void Evaluator::basis_values(BasisArray& out, const TreeNode& node) {
  require_cell(node);
  Locator& at = *current_point;
  const Derivatives along(node);
  const auto [first, second, third] = along.space;
  if (first == 0) {
    if (!at.basis_valid) at.eval_basis();
    out = at.values;
  } else if (second == 0) {
    out = at.gradient(first);
  } else if (third == 0) {
    at.second_derivatives(out, 4 * first + second);
  } else {
    out.resize_for_overwrite(element.NCOF);
    for (int i = 1; i <= element.NCOF; ++i) {
      BasisArray unit(element.NCOF);
      unit[i] = 1;
      out[i] = at.derivative(first, second, third, unit);
    }
  }
  if (along.time != 0) scale(out, source_->time_weight());
}

/// For the operators that cannot carry a basis function through.
void Evaluator::plain_array(BasisArray& out, const TreeNode& node) {
  if (holds_basis(node)) illegal_operator(node);
  out.assign(1, scalar(node));
}

void Evaluator::basis_array(BasisArray& out, const TreeNode& node) {
  switch (node.group) {
    case OpGroup::leafop: {
      if (node.op == febasis) return basis_values(out, node);
      if (node.op != valop || node.qualifier(4) == 0) return out.assign(1, scalar(node));
      // The derivative of a value at a point lives in the cell that holds the point.
      const FitValues& fit = fit_record(node);
      const double single = fit_result(node);
      const DVector& stored = fit.array_results[node.qualifier(4)];
      if (stored.size() <= 1) return out.assign(1, single);
      if (fit.found_cell != element.cell) return out.assign(1, 0);
      out.resize_for_overwrite(stored.size());
      std::copy(stored.begin(), stored.end(), out.begin());
      return;
    }
    case OpGroup::unop:
      eval_basis_array(out, node.leaf(1));
      if (node.op == negateop) return scale(out, -1);
      if (out.size() == 1) {
        out[1] = eval_unary(node, out[1]);
      } else if (node.op != passive) {
        Exec_Error("Illegal Unary Operator in Basis Array");
      }
      return;
    case OpGroup::binop: {
      // The commonest term by far is a coefficient times a basis function.
      if (node.op == mulop && node.leaf(1) && node.leaf(1)->basis_free) {
        const double factor = operand(node, 1);
        eval_basis_array(out, node.leaf(2));
        return scale(out, factor);
      }
      BasisArray right;
      eval_basis_array(out, node.leaf(1));
      eval_basis_array(right, node.leaf(2));
      return combine(out, right, node.op, node);
    }
    case OpGroup::integrop: return basis_array_integral(out, node);
    case OpGroup::vectorop: return basis_array_vector(out, node);
    case OpGroup::weirdop: return basis_array_special(out, node);
    default: return plain_array(out, node);
  }
}

void Evaluator::combine(BasisArray& left, const BasisArray& right, Op op, const TreeNode& node) {
  if (left.size() != right.size() && left.size() != 1 && right.size() != 1) {
    print_to(thread_context().out, "VECTOR MISMATCH LEFT=%d, RIGHT=%d\n", left.size(),
             right.size());
    eval_error(node, "Vector Size Mismatch.");
  }
  switch (op) {
    case addop: return zip(left, right, [](double a, double b) { return a + b; });
    case subop: return zip(left, right, [](double a, double b) { return a - b; });
    case mulop: return zip(left, right, [](double a, double b) { return a * b; });
    case divop:
      return zip(left, right, [&](double a, double b) {
        constexpr double kTiny = scalar_functions::kTiny;
        if (a == 0) return 0.0;
        if (b != 0 && !(std::abs(a) * kTiny > std::abs(b))) return a / b;
        print_to(thread_context().out, "DIVIDE %g / %g : %g\n", std::abs(a), std::abs(b), kTiny);
        eval_error(node, "DIVIDE BY ZERO");
      });
    default:
      if (left.size() != 1 || right.size() != 1) illegal_operator(node);
      left[1] = eval_binary(node, left[1], right[1]);
  }
}

void Evaluator::basis_array_special(BasisArray& out, const TreeNode& node) {
  BasisArray other;
  switch (node.op) {
    case ifthen: return eval_basis_array(out, chosen_branch(node));
    case swageif:
    case rampif: {
      const double blend = operand(node, 3);
      if (std::abs(blend) >= 0.5) return eval_basis_array(out, node.leaf(blend < 0 ? 1 : 2));
      eval_basis_array(out, node.leaf(1));
      eval_basis_array(other, node.leaf(2));
      scale(out, 0.5 - blend);
      scale(other, 0.5 + blend);
      return combine(out, other, addop, node);
    }
    case sumop: {
      const int first = integer_operand(node, 1);
      const int last = integer_operand(node, 2);
      out.assign(1, 0);
      for (int i = first; i <= last; ++i) {
        sum_index(node.index) = i;
        eval_basis_array(other, node.leaf(3));
        combine(out, other, addop, node);
      }
      return;
    }
    case subdef: {
      eval_basis_array(out, node.leaf(1));
      Shared& slot = shared(node.index);
      slot.array = out;
      slot.value.x = out[1];
      return;
    }
    case subref: {
      const Shared& slot = shared(node.index);
      if (slot.array.empty()) return out.assign(1, slot.value.x);
      out = slot.array;
      return;
    }
    default: return plain_array(out, node);
  }
}

/// The three components of a vector tree.
void Evaluator::vector_arrays(VectorArrays& out, TreeRef tree) {
  if (!tree || !holds_basis(*tree)) {
    DPoint3 v;
    eval_vector(v, tree);
    for (int axis = 1; axis <= 3; ++axis) out[axis - 1].assign(1, v[axis]);
    return;
  }
  const TreeNode& node = *tree;
  const auto is_vector = [&](int n) { return node.leaf(n)->valueclass == ValueClass::Vector; };
  VectorArrays other;
  switch (node.op) {
    case vector:
      for (int axis = 1; axis <= 3; ++axis) eval_basis_array(out[axis - 1], node.leaf(axis));
      return;
    case ifthen: return vector_arrays(out, chosen_branch(node));
    case negateop:
      vector_arrays(out, node.leaf(1));
      for (BasisArray& component : out) scale(component, -1);
      return;
    case addop:
    case subop:
      vector_arrays(out, node.leaf(1));
      vector_arrays(other, node.leaf(2));
      for (int k = 0; k < 3; ++k) combine(out[k], other[k], node.op, node);
      return;
    case mulop:
    case divop: {
      if (is_vector(1) == is_vector(2) || (node.op == divop && is_vector(2))) break;
      const int side = is_vector(1) ? 1 : 2;
      vector_arrays(out, node.leaf(side));
      eval_basis_array(other[0], node.leaf(3 - side));
      for (BasisArray& component : out) combine(component, other[0], node.op, node);
      return;
    }
    default: break;
  }
  eval_error(node, "A Vector Value is required.");
}

void Evaluator::basis_array_vector(BasisArray& out, const TreeNode& node) {
  const int n = dimension();
  if (node.op == vector && node.nleaf == 3 && n == 2) return eval_basis_array(out, node.leaf(3));
  if (node.op != vdot && (node.op < vecleng || node.op > vtcomp)) return plain_array(out, node);

  VectorArrays v;
  vector_arrays(v, node.leaf(1));
  const auto dot_with = [&](const VectorArrays& w) {
    out.assign(1, 0);
    for (int k = 0; k < n; ++k) {
      BasisArray term = v[k];
      combine(term, w[k], mulop, node);
      combine(out, term, addop, node);
    }
  };
  const auto along = [&](const DPoint3& d) {
    dot_with({BasisArray(1, d.x), BasisArray(1, d.y), BasisArray(1, d.z)});
  };
  const auto take_root = [&] {
    for (double& value : out) value = std::sqrt(std::max(value, 0.0));
  };
  switch (node.op) {
    case vdot: {
      VectorArrays w;
      vector_arrays(w, node.leaf(2));
      return dot_with(w);
    }
    case vecleng2: return dot_with(v);
    case vecleng: dot_with(v); return take_root();
    case vncomp: {
      const bool free_point = n == 1 && current_point->side == 0 && !current_point->normal_valid;
      return along(free_point ? DPoint3{1, 0, 0} : unit_normal(node));
    }
    case vtcomp: {
      const DPoint3 normal = unit_normal(node);
      if (n < 3) return along({-normal.y, normal.x, 0});
      along(normal);
      BasisArray normal_part = out;
      combine(normal_part, out, mulop, node);
      dot_with(v);
      combine(out, normal_part, subop, node);
      return take_root();
    }
    default: out = v[vector_component(node.op) - 1];
  }
}

/// An integral over the loaded cell, or over those of its sides that a FIT record selects.
void Evaluator::basis_array_integral(BasisArray& out, const TreeNode& node) {
  out.assign(element.NCOF, 0);
  const Override<Locator*> restore(current_point, current_point);
  const auto add = [&](RulePoints& points, double share) {
    for (Locator& point : points) {
      current_point = &point;
      BasisArray integrand;
      eval_basis_array(integrand, node.leaf(1));
      if (integrand.size() != 1 && integrand.size() != out.size()) Exec_Error("MATRIX MISMATCH");
      const double weight = share * (node.op == integral ? point.weight : boundary_weight(node));
      zip(out, integrand, [&](double sum, double value) { return sum + weight * value; });
    }
  };
  if (node.op == integral) {
    if (!coef_context || coef_context->get(element.region)) add(cell_points, 1);
    return;
  }
  const FitValues& fit = fit_record(node);
  if (!fit.region_set.get(element.region)) return;
  for (int side = 1; side <= element.NDIM + 1; ++side) {
    const int boundary = source_->cell_side_bdid(element.cell, side);
    if (boundary <= 0 || !(fit.face_set.get(boundary) || fit.side_set.get(boundary))) continue;
    side_quadrature(side);
    add(side_points[side], fit.interior_edge_set.get(boundary) ? 0.5 : 1);
  }
}

}  // namespace quorvex
