// The simplifier's rules for signs, sums, products and quotients. The first rule that applies wins,
// and their order is what keeps one from undoing another.
#include <cmath>

#include "engine/expr/scalar_functions.h"
#include "engine/expr/simplifier_rules.h"

namespace quorvex {

using enum Op;
using trees::equal_trees;

namespace {

bool is_sum(const Tree& tree) { return tree->op == addop || tree->op == subop; }
bool is_coordinate(const Tree& tree) { return tree->op >= xcoordop && tree->op <= zcoordop; }

/// A reference whose value may turn out to be of any class.
bool is_reference(const Tree& tree) {
  return tree->op == param || tree->op == stageparam || tree->op == fargop;
}

/// Which leaf of a two-leaf node of that operator is a number, trying `first` first; else 0.
int constant_side(const Tree& tree, Op op, int first) {
  if (tree->op != op) return 0;
  if (tree->leaf(first)->op == realval) return first;
  return tree->leaf(3 - first)->op == realval ? 3 - first : 0;
}

/// Removes one factor equal to `factor` from a product.
bool cancel(Tree& product, const Tree& factor) {
  if (product->op != mulop || product->frozen) return false;
  for (int n : {1, 2}) {
    if (!equal_trees(product->leaf(n), factor)) continue;
    product = std::move(product->leaf(3 - n));
    return true;
  }
  if (!cancel(product->leaf(1), factor) && !cancel(product->leaf(2), factor)) return false;
  product->simplified_in = 0;
  return true;
}

}  // namespace

bool Simplifier::negations(Tree& node) {
  Tree& x = node->leaf(1);
  if (x->is_constant()) return become(node, real(-x->value));
  if (x->op == negateop) return become(node, take(x, 1));
  if (x->op == subop) return become(node, make(subop, take(x, 2), take(x, 1)));
  if (x->op == complex0 || x->op == nullvector) return become(node, std::move(x));
  if (is_compound(x)) {
    const auto negated = [&](Tree part) { return make(negateop, std::move(part)); };
    return become(node, map_parts(std::move(x), negated));
  }
  if (x->op != mulop || x->frozen) return false;
  for (int n : {2, 1}) {
    Tree& factor = x->leaf(n);
    if (factor->op != negateop && factor->op != subop) continue;
    factor = make(negateop, std::move(factor));
    x->simplified_in = 0;
    return become(node, std::move(x));
  }
  return false;
}

bool Simplifier::mult_signs(Tree& node) {
  int signs = 0;
  for (Tree& operand : node->leaves()) {
    if (operand->op != negateop) continue;
    operand = take(operand, 1);
    ++signs;
  }
  if (signs == 1) node = make(negateop, std::move(node));
  return signs > 0;
}

bool Simplifier::sums(Tree& node) {
  Tree& a = node->leaf(1);
  Tree& b = node->leaf(2);
  if (a->op == negateop) return become(node, make(subop, std::move(b), take(a, 1)));
  if (b->op == negateop) return become(node, make(subop, std::move(a), take(b, 1)));
  if (a->is_constant() && b->is_constant()) return become(node, real(a->value + b->value));
  if (is_null_vector(a)) return become(node, std::move(b));
  if (is_null_vector(b)) return become(node, std::move(a));
  return complex_sums(node) || vector_sums(node);
}

bool Simplifier::differences(Tree& node) {
  Tree& a = node->leaf(1);
  Tree& b = node->leaf(2);
  if (a->is_constant() && b->is_constant()) return become(node, real(a->value - b->value));
  if (is_null_vector(a)) return become(node, make(negateop, std::move(b)));
  if (is_null_vector(b)) return become(node, std::move(a));
  if (a->op == negateop && b->op == negateop)
    return become(node, make(subop, take(b, 1), take(a, 1)));
  if (a->op == negateop) return become(node, make(negateop, make(addop, take(a, 1), std::move(b))));
  if (b->op == negateop) return become(node, make(addop, std::move(a), take(b, 1)));
  if (!is_compound(a) && equal_trees(a, b)) return become(node, real(0));
  if (a->op == subop && equal_trees(a->leaf(1), b)) return become(node, make(negateop, take(a, 2)));
  if (b->op == subop && equal_trees(a, b->leaf(1))) return become(node, take(b, 2));
  return complex_sums(node) || vector_sums(node);
}

bool Simplifier::products(Tree& node) {
  if (mult_signs(node)) return true;
  Tree& a = node->leaf(1);
  Tree& b = node->leaf(2);
  if (a->op == nullvector) return become(node, std::move(a));
  if (b->op == nullvector) return become(node, std::move(b));
  if (is_reference(a) || is_reference(b)) return false;
  // Eigenvalue terms must come apart from the others.
  if (node->RHSClass == RhsClass::Lamdex && (is_sum(a) || is_sum(b)))
    return distribute(node, is_sum(a) ? 1 : 2);
  if (a->op == realzero || b->op == realzero) {
    // A zero vector or complex value keeps its class, which the other branch of an IF must match.
    const int other = a->op == realzero ? 2 : 1;
    return is_compound(node->leaf(other)) ? distribute(node, other) : become(node, real(0));
  }
  if (constant_factor(node, 1) || constant_factor(node, 2)) return true;
  if (quotient_factor(node, 2) || quotient_factor(node, 1)) return true;
  for (int side : {1, 2}) {
    const Tree& power = node->leaf(side);
    if (power->op == intpower && power->index < 0) {
      return become(node, make(divop, take(node, 3 - side),
                               make_indexed(intpower, -power->index, take(power, 1))));
    }
  }
  if (is_coordinate(a) && is_sum(b)) return distribute(node, 2);
  if (is_sum(a) && is_coordinate(b)) return distribute(node, 1);
  if (hoist_constant(node, 1) || hoist_constant(node, 2) || vector_products(node)) return true;
  if (a->op != grad && a->op != vcurl && equal_trees(a, b))
    return become(node, make(square, std::move(a)));
  return complex_products(node);
}

/// The factor on `side` is a number.
bool Simplifier::constant_factor(Tree& node, int side) {
  if (node->leaf(side)->op != realval) return false;
  const double factor = node->leaf(side)->value;
  Tree& other = node->leaf(3 - side);
  if (other->op == realval) return become(node, real(factor * other->value));
  if (factor == 1) return become(node, std::move(other));
  if (factor == -1) return become(node, make(negateop, std::move(other)));
  if (const int n = constant_side(other, mulop, 2)) {
    other->leaf(n) = real(factor * other->leaf(n)->value);
    other->simplified_in = 0;
    return become(node, std::move(other));
  }
  return is_compound(other) && distribute(node, 3 - side);
}

/// The factor on `side` is a quotient: the product becomes one.
bool Simplifier::quotient_factor(Tree& node, int side) {
  const Tree& fraction = node->leaf(side);
  if (fraction->op != divop) return false;
  Tree& other = node->leaf(3 - side);
  Tree& divisor = fraction->leaf(2);
  if (equal_trees(other, divisor)) return become(node, take(fraction, 1));
  if ((divisor->op == square || divisor->op == intpower) && equal_trees(other, divisor->leaf(1))) {
    const int exponent = divisor->op == square ? 2 : divisor->index;
    return become(node, make(divop, take(fraction, 1),
                             make_indexed(intpower, exponent - 1, std::move(other))));
  }
  Tree dividend = side == 2 ? make(mulop, std::move(other), take(fraction, 1))
                            : make(mulop, take(fraction, 1), std::move(other));
  return become(node, make(divop, std::move(dividend), std::move(divisor)));
}

/// The factor on `side` is a product with a number, which moves to the front.
bool Simplifier::hoist_constant(Tree& node, int side) {
  const Tree& product = node->leaf(side);
  const int n = constant_side(product, mulop, 1);
  if (n == 0) return false;
  Tree rest = side == 1 ? make(mulop, take(product, 3 - n), take(node, 2))
                        : make(mulop, take(node, 1), take(product, 3 - n));
  return become(node, make(mulop, take(product, n), std::move(rest)));
}

bool Simplifier::quotients(Tree& node) {
  if (mult_signs(node)) return true;
  Tree& a = node->leaf(1);
  Tree& b = node->leaf(2);
  if (b->op == complexval) {
    Tree conjugate = make(complexval, trees::copy_tree(b->leaf(1)),
                          make(negateop, trees::copy_tree(b->leaf(2))));
    // A reciprocal, not a quotient: a zero numerator must not hide a zero modulus.
    Tree modulus2 = make(addop, make(square, take(b, 1)), make(square, take(b, 2)));
    return become(node, make(mulop, make(mulop, std::move(a), std::move(conjugate)),
                             make(recipop, std::move(modulus2))));
  }
  if (a->op == realzero || a->op == complex0 || a->op == nullvector)
    return become(node, std::move(a));
  if (a->op == realval) return constant_numerator(node);
  if (a->op == mulop) return cancel(a, b) && become(node, std::move(a));
  if (is_compound(a) && (a->op != complexval || is_scalar(b))) return distribute(node, 1);
  if (b->is_constant()) {
    if (b->value == 0) Parse_Error_node(node, "DIVIDE BY ZERO!");
    return become(node,
                  b->value == 1 ? std::move(a) : make(mulop, std::move(a), real(1 / b->value)));
  }
  if (is_coordinate(b) && is_sum(a)) return distribute(node, 1);
  return equal_trees(a, b) && become(node, real(1));
}

bool Simplifier::constant_numerator(Tree& node) {
  const double f = node->leaf(1)->value;
  const Tree& b = node->leaf(2);
  if (b->op == realval) {
    const bool tiny = std::abs(b->value) <= scalar_functions::kTiny;
    return become(node, real(tiny ? f * std::copysign(1e300, b->value) : f / b->value));
  }
  if (const int n = constant_side(b, mulop, 1))
    return become(node, make(divop, real(f / b->leaf(n)->value), take(b, 3 - n)));
  const int n = constant_side(b, divop, 1);
  if (n == 1) return become(node, make(mulop, real(f / b->leaf(1)->value), take(b, 2)));
  return n == 2 && become(node, make(divop, real(f * b->leaf(2)->value), take(b, 1)));
}

}  // namespace quorvex
