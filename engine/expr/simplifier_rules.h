// One run of the simplifier. Private to this folder.
#pragma once

#include "engine/expr/expression_source.h"

namespace quorvex {

/// A subtree that the run has found in simplest form is marked, and not looked at again. The rules
/// therefore never change a node below the one they are given: they take its parts and build anew.
class Simplifier {
 public:
  explicit Simplifier(TreeContext& context);

  void simplify(Tree& tree);
  Tree simplified(Tree tree) {
    simplify(tree);
    return tree;
  }
  void vectorize(Tree& tree) { make_explicit(tree, Op::vector); }
  void tensorize(Tree& tree) { make_explicit(tree, Op::tensor); }
  bool v_products(Tree& node);
  /// Has the source expand a differential operator over a vector or tensor.
  Tree expand(Tree node);

  // New nodes stand at `location`, and take their classes and orders from their operands.
  Tree real(double x) const { return trees::new_real(x, location); }
  Tree make(Op op, Tree a = nullptr, Tree b = nullptr, Tree c = nullptr) const;
  Tree make_indexed(Op op, int index, Tree a) const;

  TreeContext& context;
  TextLoc location;
  bool changed = false;
  /// Whether vectorize and tensorize may put a parameter's definition in its place.
  bool open_parameters;

 private:
  // Each rule returns whether it replaced the node.
  bool rewrite(Tree& node);
  bool functions(Tree& node);
  bool functions2(Tree& node);
  bool negations(Tree& node);
  bool mult_signs(Tree& node);
  bool sums(Tree& node);
  bool differences(Tree& node);
  bool products(Tree& node);
  bool constant_factor(Tree& node, int side);
  bool quotient_factor(Tree& node, int side);
  bool hoist_constant(Tree& node, int side);
  bool quotients(Tree& node);
  bool constant_numerator(Tree& node);
  bool relations(Tree& node);
  bool intpowers(Tree& node);
  bool powerfuns(Tree& node);
  bool derivatives(Tree& node);
  bool specials(Tree& node);
  bool negation_out(Tree& node);

  bool complex_functions(Tree& node);
  bool complex_sums(Tree& node);
  bool complex_products(Tree& node);

  void make_explicit(Tree& tree, Op form);
  bool has_explicit_rows(Tree& tree);
  Tree entry(const TreeNode& tensor, int row, int column) const;
  Tree transposed(const TreeNode& tensor) const;
  bool vector_functions(Tree& node);
  bool vector_sums(Tree& node);
  bool vector_products(Tree& node);
  bool tensor_dot(Tree& node);
  bool length(Tree& node);

  bool is_scalar(const Tree& tree);
  bool is_complex(const Tree& tree);
  /// The node's two operands, of one shape, combined part by part.
  Tree componentwise(TreeNode& node, Op op) const;
  /// The parts of a `complexval`, `vector` or `tensor`, each replaced by f(part).
  template <class F>
  Tree map_parts(Tree whole, const F& f) const {
    for (Tree& part : whole->leaves()) part = f(part ? std::move(part) : real(0));
    whole->simplified_in = 0;
    return whole;
  }

  static Tree take(const Tree& node, int n) { return std::move(node->leaf(n)); }
  static bool become(Tree& node, Tree replacement) {
    node = std::move(replacement);
    return true;
  }
  static bool distribute(Tree& node, int side);
  static bool is_compound(const Tree& tree) {
    return tree->op == Op::complexval || tree->op == Op::vector || tree->op == Op::tensor;
  }
  static bool is_null_vector(const Tree& tree) {
    return tree->op == Op::realzero || tree->op == Op::nullvector;
  }

  std::uint32_t run_;
};

}  // namespace quorvex
