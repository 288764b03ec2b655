// The simplifier's driver and its rules for functions of scalars.
#include "engine/expr/simplifier.h"

#include <atomic>
#include <cmath>

#include "engine/expr/class_rules.h"
#include "engine/expr/classifier.h"
#include "engine/expr/scalar_functions.h"
#include "engine/expr/simplifier_rules.h"

namespace quorvex {

using enum Op;

namespace {

std::uint32_t next_run() {
  static std::atomic<std::uint32_t> runs = 0;
  const std::uint32_t run = ++runs;
  return run != 0 ? run : ++runs;
}

void forget_marks(TreeNode* node) {
  if (!node) return;
  node->simplified_in = 0;
  for (Tree& leaf : node->leaves()) forget_marks(leaf.get());
}

bool is_one_of(Op op, std::initializer_list<Op> ops) {
  return std::find(ops.begin(), ops.end(), op) != ops.end();
}

ValueClass derived_class(const TreeNode& node) {
  const auto of = [&](int n) {
    return node.leaf(n) ? node.leaf(n)->valueclass : ValueClass::Scalar;
  };
  // clang-format off
  switch (node.op) {
    case vector: case nullvector: return ValueClass::Vector;
    case tensor: return ValueClass::Tensor;
    case complexval: case complex0: case cexpop: case cexpop2: case clogop: case conjg:
      return ValueClass::Complex;
    case addop: case subop: case mulop: case divop: {
      const ValueClass result = arithmetic_class(node.op, of(1), of(2));
      return result == ValueClass::Undefined ? ValueClass::Scalar : result;
    }
    case square: return of(1) == ValueClass::Vector ? ValueClass::Scalar : of(1);
    case ifthen: case swageif: case rampif: return std::max(of(1), of(2));
    default: return node.group == OpGroup::unop ? of(1) : ValueClass::Scalar;
  }
  // clang-format on
}

}  // namespace

Simplifier::Simplifier(TreeContext& context)
    : context(context), open_parameters(context.region != 0), run_(next_run()) {}

Tree Simplifier::make(Op op, Tree a, Tree b, Tree c) const {
  Tree node = trees::new_ternary(op, std::move(a), std::move(b), std::move(c));
  node->nleaf = node->leaf(3) ? 3 : node->leaf(2) ? 2 : node->leaf(1) ? 1 : 0;
  if (location.located()) node->location = location;
  node->RHSClass = node->group == OpGroup::leafop ? RhsClass::Coordex : RhsClass::Constex;
  for (const Tree& leaf : node->leaves()) {
    node->RHSClass = merge_rhs(node->RHSClass, leaf->RHSClass, op == mulop);
    node->Torder = std::max(node->Torder, leaf->Torder);
    node->Xorder = std::max(node->Xorder, leaf->Xorder);
  }
  node->valueclass = derived_class(*node);
  return node;
}

Tree Simplifier::make_indexed(Op op, int index, Tree a) const {
  Tree node = make(op, std::move(a));
  node->index = index;
  return node;
}

Tree Simplifier::expand(Tree node) {
  Tree expanded = context.source.expand_vector_operator(context, std::move(node));
  forget_marks(expanded.get());
  return expanded;
}

bool Simplifier::distribute(Tree& node, int side) {
  return become(node, side == 1 ? trees::distribute_over_left(std::move(node))
                                : trees::distribute_over_right(std::move(node)));
}

bool Simplifier::is_scalar(const Tree& tree) {
  return !is_compound(tree) && Classifier::classify_value(context, tree) == ValueClass::Scalar;
}

bool Simplifier::is_complex(const Tree& tree) {
  // A stored class may be stale, but it spares classifying the many operands that are real.
  return tree->op == complexval ||
         (tree->valueclass == ValueClass::Complex &&
          Classifier::classify_value(context, tree) == ValueClass::Complex);
}

void Simplifier::simplify(Tree& tree) {
  while (tree && !tree->frozen && tree->simplified_in != run_) {
    tree->basis_free = false;
    for (Tree& leaf : tree->leaves()) {
      if (!leaf) leaf = trees::new_real(0, tree->location);
      simplify(leaf);
    }
    location = tree->location;
    if (rewrite(tree)) {
      changed = true;
    } else {
      tree->simplified_in = run_;
    }
  }
}

bool Simplifier::rewrite(Tree& node) {
  // clang-format off
  switch (node->op) {
    case realval: return node->value == 0 && become(node, real(0));
    case negateop: return negations(node);
    case intpower: return intpowers(node);
    case addop: return sums(node);
    case subop: return differences(node);
    case mulop: return products(node);
    case divop: return quotients(node);
    case powerop: return powerfuns(node);
    case transposop: case mulmulop: return vector_functions(node);
    default: break;
  }
  switch (node->group) {
    case OpGroup::unop: return functions(node);
    case OpGroup::binop: return functions2(node);
    case OpGroup::integrop:
      return node->leaf(1)->op == realzero ? become(node, real(0)) : negation_out(node);
    case OpGroup::derivop: return derivatives(node);
    case OpGroup::complexop: return complex_functions(node);
    case OpGroup::vectorop: return vector_functions(node);
    case OpGroup::weirdop: return specials(node);
    default: return false;
  }
  // clang-format on
}

/// f(-x) becomes -f(x).
bool Simplifier::negation_out(Tree& node) {
  if (node->leaf(1)->op != negateop) return false;
  node->leaf(1) = take(node->leaf(1), 1);
  return become(node, make(negateop, std::move(node)));
}

bool Simplifier::functions(Tree& node) {
  const Op op = node->op;
  const bool even = is_one_of(op, {square, abs, cosop, coshop});
  const bool odd =
      is_one_of(op, {asinop, atanop, erfop, recipop, signop, sinop, sinhop, tanop, tanhop});
  if (!even && !odd &&
      !is_one_of(op, {sqrt, acosop, erfcop, expop, log10op, logop, ustepf, lognot}))
    return false;

  Tree& x = node->leaf(1);
  if (x->is_constant()) {
    if (op != expop && !scalar_functions::in_domain(op, x->value)) {
      if (op == acosop) Parse_Error_node(node, "ACOS Argument Out of Range");
      if (op == asinop) Parse_Error_node(node, "ASIN Argument Out of Range");
      return false;  // Evaluation reports it, if this branch is ever taken.
    }
    // A constant folds to what the evaluator gives for it, the negative root of a negative
    // number included, so that folding never changes a value.
    return become(node, real(scalar_functions::unary(op, 0, x->value)));
  }
  if (odd) return negation_out(node);
  if (even && x->op == negateop) return become(x, take(x, 1));
  if (op == sqrt && x->op == vecleng2) return become(node, make(vecleng, take(x, 1)));
  if (op == sqrt && x->op == square) {
    const bool of_vector = x->leaf(1)->valueclass == ValueClass::Vector;
    return become(node, make(of_vector ? vecleng : abs, take(x, 1)));
  }
  if (op != square) return false;
  if (x->op == vector) return become(node, make(vecleng2, std::move(x)));
  if (x->op == nullvector) return become(node, real(0));
  if (x->op == sqrt) return become(node, take(x, 1));
  if (x->op != complexval) return false;
  Tree twice =
      make(mulop, real(2), make(mulop, trees::copy_tree(x->leaf(1)), trees::copy_tree(x->leaf(2))));
  return become(node,
                make(complexval, make(subop, make(square, take(x, 1)), make(square, take(x, 2))),
                     std::move(twice)));
}

bool Simplifier::functions2(Tree& node) {
  const bool relation = node->op >= ltnop && node->op <= logand;
  if (!relation && !is_one_of(node->op, {modop, atan2op, minop, maxop, urampf, upulsef}))
    return false;
  const Tree& a = node->leaf(1);
  const Tree& b = node->leaf(2);
  if (a->is_constant() && b->is_constant())
    return become(node, real(scalar_functions::binary(node->op, a->value, b->value)));
  return relation && node->op <= gtrop && relations(node);
}

bool Simplifier::relations(Tree& node) {
  const Tree& a = node->leaf(1);
  const Tree& b = node->leaf(2);
  if (a->op == negateop && b->op == negateop)
    return become(node, make(node->op, take(b, 1), take(a, 1)));
  const bool same = b->op == subref && (a->op == subref ? a->target : a.get()) == b->target;
  return same && become(node, real(scalar_functions::binary(node->op, 0, 0)));
}

bool Simplifier::intpowers(Tree& node) {
  Tree& x = node->leaf(1);
  const int n = node->index;
  if (x->is_constant()) {
    // What has no value stays, for evaluation to report.
    if (x->value == 0 && n < 0) return false;
    return become(node, real(scalar_functions::unary(intpower, n, x->value)));
  }
  if (n == 0 && x->valueclass != ValueClass::Array && x->valueclass != ValueClass::Matrix)
    return become(node, real(1));
  if (n == 1) return become(node, std::move(x));
  return n == 2 && become(node, make(square, std::move(x)));
}

bool Simplifier::powerfuns(Tree& node) {
  Tree& x = node->leaf(1);
  Tree& y = node->leaf(2);
  if (x->op == realval && y->op == realval) {
    // What has no value stays, for evaluation to report.
    const double result = std::pow(x->value, y->value);
    return !std::isnan(result) && become(node, real(result));
  }
  if (x->op == realval && x->value == 1 && y->valueclass == ValueClass::Scalar)
    return become(node, real(1));
  if (y->op != realzero && is_complex(x))
    return become(node, make(cexpop, make(mulop, std::move(y), make(clogop, std::move(x)))));
  if (!y->is_constant()) return false;
  if (y->value == 0.5) return become(node, make(sqrt, std::move(x)));
  if (y->value != std::trunc(y->value) || std::abs(y->value) > 1e9) return false;
  return become(node, make_indexed(intpower, static_cast<int>(y->value), std::move(x)));
}

bool Simplifier::derivatives(Tree& node) {
  Tree& x = node->leaf(1);
  if (x->is_constant() || x->op == nullvector) return become(node, real(0));
  if (x->op == complex0) return become(node, std::move(x));
  if (negation_out(node)) return true;
  if (x->op == complexval) {
    return become(node, map_parts(std::move(x), [&](Tree part) {
                    Tree derivative = trees::copy_node(node);
                    derivative->valueclass = part->valueclass;
                    derivative->leaf(1) = std::move(part);
                    return derivative;
                  }));
  }
  const Op op = node->op;
  if (x->op == vector || (x->op == tensor && (op == vdiv || op == del2))) {
    node = expand(std::move(node));
    return node->op != op || !is_compound(node->leaf(1));
  }
  if (op != vcurl || !is_scalar(x)) return false;
  if (context.source.dimension() != 2) Parse_Error_node(node, "Vector Argument Required");
  return become(x, make(vector, real(0), real(0), std::move(x)));
}

bool Simplifier::specials(Tree& node) {
  switch (node->op) {
    case ifthen:
      if (node->leaf(3)->is_constant())
        return become(node, take(node, node->leaf(3)->op == realzero ? 2 : 1));
      [[fallthrough]];
    case swageif:
    case rampif:
      return trees::equal_trees(node->leaf(1), node->leaf(2)) && become(node, take(node, 1));
    case nodexyz: {
      const Tree& point = node->leaf(1);
      return point->op == pointval && node->index >= 1 && node->index <= point->nleaf &&
             become(node, take(point, node->index));
    }
    case sumop: return node->leaf(3)->op == realzero && become(node, real(0));
    case subdef:
    case subref: {
      // In place: references hold the address of a definition.
      const TreeNode* shared = node->op == subdef ? node->leaf(1).get() : node->target;
      if (!shared || !shared->is_constant()) return false;
      trees::set_real(node, shared->value);
      return true;
    }
    default: return false;
  }
}

namespace treesimp {

Tree simplify(TreeContext& context, Tree tree, bool& changed) {
  Simplifier run(context);
  run.simplify(tree);
  changed |= run.changed;
  return tree;
}

Tree simplify(TreeContext& context, Tree tree) {
  return Simplifier(context).simplified(std::move(tree));
}

Tree vectorize(TreeContext& context, Tree tree) {
  Simplifier run(context);
  run.open_parameters = true;
  run.vectorize(tree);
  return tree;
}

Tree tensorize(TreeContext& context, Tree tree) {
  Simplifier run(context);
  run.open_parameters = true;
  run.tensorize(tree);
  return tree;
}

Tree v_products(TreeContext& context, Tree node, bool& changed) {
  Simplifier run(context);
  for (Tree& operand : node->leaves()) run.simplify(operand);
  run.location = node->location;
  if (!run.v_products(node)) return node;
  changed = true;
  return run.simplified(std::move(node));
}

Tree v_products(TreeContext& context, Tree node) {
  bool changed = false;
  return v_products(context, std::move(node), changed);
}

}  // namespace treesimp
}  // namespace quorvex
