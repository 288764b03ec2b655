// The simplifier's rules that take complex operators apart into real and imaginary parts.
#include "engine/expr/simplifier_rules.h"

namespace quorvex {

using enum Op;
using trees::copy_tree;

bool Simplifier::complex_functions(Tree& node) {
  const Op op = node->op;
  if (op == complex0 || op == cargop || op == cargop2) return false;
  if (op == complexval) {
    if (!is_complex(node->leaf(1)) && !is_complex(node->leaf(2))) return false;
    return become(node, make(addop, take(node, 1),
                             make(mulop, make(complexval, real(0), real(1)), take(node, 2))));
  }

  // The parts of the argument: the leaves of a two-argument form, or of the one operand.
  if (node->nleaf == 1 && (node->leaf(1)->op == realzero || node->leaf(1)->op == complex0))
    node->leaf(1) = make(complexval, real(0), real(0));
  if (node->nleaf == 1 && node->leaf(1)->op != complexval) return false;
  const Tree& pair = node->nleaf == 1 ? node->leaf(1) : node;
  if (!is_scalar(pair->leaf(1)) || !is_scalar(pair->leaf(2))) return false;
  const Tree re = take(pair, 1);
  const Tree im = take(pair, 2);
  const auto a = [&] { return copy_tree(re); };
  const auto b = [&] { return copy_tree(im); };
  const auto modulus = [&] {
    return make(sqrt, make(addop, make(square, a()), make(square, b())));
  };
  const auto half_root = [&](Op sign) {
    return make(sqrt, make(mulop, make(sign, modulus(), a()), real(0.5)));
  };

  switch (op) {
    case realpart: return become(node, a());
    case imagpart: return become(node, b());
    case conjg: return become(node, make(complexval, a(), make(negateop, b())));
    case cexpop:
    case cexpop2:
      return become(node, make(mulop, make(expop, a()),
                               make(complexval, make(cosop, b()), make(sinop, b()))));
    case clogop:
    case clog2:
      return become(node, make(complexval, make(logop, modulus()), make(atan2op, b(), a())));
    case cabsop:
    case cabs2: return become(node, modulus());
    default:
      return become(node, make(complexval, half_root(addop),
                               make(mulop, make(signop, b()), half_root(subop))));
  }
}

bool Simplifier::complex_sums(Tree& node) {
  const Op op = node->op;
  Tree& a = node->leaf(1);
  Tree& b = node->leaf(2);
  const auto signed_part = [&](Tree part) {
    return op == subop ? make(negateop, std::move(part)) : std::move(part);
  };
  if (a->op == complexval && b->op == complexval) return become(node, componentwise(*node, op));
  if (a->op == complexval) {
    if (b->op == complex0) return become(node, std::move(a));
    return is_scalar(b) &&
           become(node, make(complexval, make(op, take(a, 1), std::move(b)), take(a, 2)));
  }
  if (b->op != complexval) return false;
  if (a->op == complex0) return become(node, signed_part(std::move(b)));
  return is_scalar(a) && become(node, make(complexval, make(op, std::move(a), take(b, 1)),
                                           signed_part(take(b, 2))));
}

bool Simplifier::complex_products(Tree& node) {
  const Tree& a = node->leaf(1);
  const Tree& b = node->leaf(2);
  if (a->op == complexval && b->op == complexval) {
    const auto times = [&](int i, int j) {
      return make(mulop, copy_tree(a->leaf(i)), copy_tree(b->leaf(j)));
    };
    return become(node, make(complexval, make(subop, times(1, 1), times(2, 2)),
                             make(addop, times(2, 1), times(1, 2))));
  }
  if (a->op == complexval) return is_scalar(b) && distribute(node, 1);
  return b->op == complexval && is_scalar(a) && distribute(node, 2);
}

}  // namespace quorvex
