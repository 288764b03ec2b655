// GRAD, DIV, CURL and DEL2 in orthogonal coordinates.
#include "engine/analysis/algebra.h"
#include "engine/analysis/modifier.h"
#include "engine/expr/tree_walks.h"

namespace quorvex::Modifier {
namespace {

using namespace algebra;

/// Results are not simplified, and null where they vanish.
class Calculus {
 public:
  Calculus(const Metrics& metrics, const TextLoc& where) : metrics_(metrics), where_(where) {
    if (!metrics.built) Exec_Error("NULL DIMENSION");
  }

  /// Nothing varies along a coordinate that the problem lacks.
  Tree partial(Tree f, int direction) const {
    if (direction > metrics_.dimension && direction <= 3) return nullptr;
    Tree node = derivative(std::move(f), direction);
    if (node) node->location = where_;
    return node;
  }

  /// The unit vectors turn along every angle, also along one that the problem lacks.
  Tree dervec(TreeRef f, int direction) const {
    if (is_zero(f)) return nullptr;
    const bool turning = direction >= 1 && direction <= 3 && metrics_.curvilinear[direction];
    return tuple_of(Op::vector, turning ? 3 : f->nleaf, where_, [&](int k) {
      Tree result = partial(component(f, k), direction);
      for (int j = 1; turning && j <= 3; ++j)
        accumulate(result,
                   product(component(f, j), component(metrics_.unit_derivative[j][direction], k)));
      return result;
    });
  }

  Tree grad(const TreeNode& f) const {
    if (f.op != Op::vector)
      return vector([&](int i) { return quotient(partial(copy(f), i), h(i)); });
    return tuple_of(Op::tensor, 3, where_, [&](int i) {
      const Tree row = dervec(f, i);
      return vector([&](int j) { return quotient(component(row, j), h(i)); });
    });
  }

  Tree div(const TreeNode& f) const {
    const auto weighted = [&](int i, Tree t) {
      return product(copy(metrics_.div_weight[i]), std::move(t));
    };
    if (f.op == Op::vector) {
      Tree total;
      for (int i = 1; i <= 3; ++i) accumulate(total, partial(weighted(i, component(f, i)), i));
      return per_volume(std::move(total));
    }
    std::array<Tree, 4> rows;
    for (int i = 1; i <= 3; ++i)
      rows[i] = dervec(vector([&](int j) { return weighted(i, component(f.leaf(i), j)); }), i);
    return vector([&](int j) {
      Tree total;
      for (int i = 1; i <= 3; ++i) accumulate(total, component(rows[i], j));
      return per_volume(std::move(total));
    });
  }

  Tree curl(const TreeNode& f) const {
    const auto circulation = [&](int i) {
      const int j = i % 3 + 1, k = j % 3 + 1;
      return per_volume(product(h(i), difference(partial(product(h(k), component(f, k)), j),
                                                 partial(product(h(j), component(f, j)), k))));
    };
    if (f.nleaf < 3) return f.nleaf == 2 ? circulation(3) : nullptr;
    return vector(circulation);
  }

 private:
  template <class Make>
  Tree vector(Make make) const {
    return tuple_of(Op::vector, 3, where_, make);
  }
  Tree h(int i) const { return copy(metrics_.scale[i]); }
  Tree per_volume(Tree f) const { return quotient(std::move(f), copy(metrics_.jacobian)); }

  const Metrics& metrics_;
  TextLoc where_;
};

bool is_explicit(TreeRef tree) {
  return tree && (tree->op == Op::vector || tree->op == Op::tensor || tree->op == Op::nullvector);
}

/// A `vector` or `tensor` node where the tree can be made one.
Tree make_explicit(ProblemContext& context, Tree tree) {
  tree = treesimp::simplify(context, std::move(tree));
  if (is_explicit(tree)) return tree;
  switch (Classifier::classify_value(context, tree)) {
    case ValueClass::Vector: return treesimp::vectorize(context, std::move(tree));
    case ValueClass::Tensor: return treesimp::tensorize(context, std::move(tree));
    default: return tree;
  }
}

/// A switch between vectors becomes a vector of switches; likewise for tensors and complex
/// values, and for PASSIVE. The first `count` leaves are the ones that may have components.
Tree by_components(ProblemContext& context, Tree node, int count) {
  const TreeNode* shape = nullptr;
  for (int n = 1; n <= count; ++n) {
    const Tree& leaf = node->leaf(n) = treesimp::simplify(context, std::move(node->leaf(n)));
    if (is_zero(leaf)) continue;
    if (!is_explicit(leaf) && leaf->op != Op::complexval) return node;
    if (shape && shape->op != leaf->op) return node;
    shape = leaf.get();
  }
  if (!shape) return node;
  return tuple_of(shape->op, shape->nleaf, node->location, [&](int i) {
    Tree part = trees::copy_node(node);
    part->valueclass = ValueClass::Scalar;
    for (int n = 1; n <= node->nleaf; ++n)
      part->leaf(n) = n <= count ? or_zero(component(node->leaf(n), i)) : copy(node->leaf(n));
    return by_components(context, std::move(part), count);
  });
}

Tree apply_operator(ProblemContext& context, TreeNode& node) {
  const Metrics& metrics = context.problem.metrics;
  const Calculus calculus{metrics, node.location};
  Tree f = std::move(node.leaf(1));
  if (is_zero(f)) return nullptr;
  if (f->op == Op::complexval) {
    for (Tree& part : f->leaves()) {
      node.leaf(1) = make_explicit(context, std::move(part));
      part = or_zero(apply_operator(context, node));
    }
    return f;
  }
  if (f->op == Op::tensor && node.op != Op::vdiv) {
    if (node.op == Op::grad || node.op == Op::vcurl ||
        metrics.family != CoordinateFamily::cartesian)
      trees::illegal_operator(node);
    return tuple_of(Op::tensor, 3, node.location, [&](int i) {
      node.leaf(1) = component(f, i);
      return apply_operator(context, node);
    });
  }
  switch (node.op) {
    case Op::grad: return calculus.grad(*f);
    case Op::del2: return calculus.div(*calculus.grad(*f));
    case Op::vdiv:
      if (!is_explicit(f)) Parse_Error_node(f, "Divergence requires a Vector argument");
      if (f->nleaf != 3) Parse_Error_node(node, "deficient vector dimension");
      return calculus.div(*f);
    case Op::vcurl:
      if (f->op == Op::vector) return calculus.curl(*f);
      if (metrics.dimension != 2 || Classifier::classify_value(context, f) != ValueClass::Scalar)
        Parse_Error_node(node, "Curl requires vector argument");
      return calculus.curl(*tuple_of(Op::vector, 3, node.location,
                                     [&](int i) { return i == 3 ? std::move(f) : nullptr; }));
    default: break;
  }
  if (f->op != Op::vector || node.qualifier(4) != 0) {
    const auto over = [&](Tree operand) {
      Tree result = trees::copy_node(node);
      result->valueclass = ValueClass::Scalar;
      result->leaf(1) = or_zero(std::move(operand));
      return result;
    };
    if (f->op != Op::vector) return over(std::move(f));
    return tuple_of(Op::vector, f->nleaf, node.location,
                    [&](int i) { return over(component(f, i)); });
  }
  for (int n = 3; n >= 1; --n)
    if (node.qualifier(n) != 0) f = calculus.dervec(f, node.qualifier(n));
  return f;
}

Tree cut_to_scalar(Tree tree) {
  if (!tree) return tree;
  if (tree->op == Op::nullvector) return trees::new_real(0, tree->location);
  if (tree->op == Op::vector && tree->nleaf == 3) return or_zero(std::move(tree->leaf(3)));
  // The other vector operators take a vector and give a scalar.
  if (tree->group == OpGroup::vectorop || tree->op == Op::function) return tree;
  for (Tree& leaf : tree->leaves()) leaf = cut_to_scalar(std::move(leaf));
  return tree;
}

/// Whether a vector that the cut reduces to its third component has another that is not zero.
bool loses_in_plane_part(ProblemContext& context, const TreeNode* tree) {
  if (!tree) return false;
  if (tree->op == Op::vector && tree->nleaf == 3) {
    for (int i = 1; i <= 2; ++i) {
      const Tree part = treesimp::simplify(context, cut_to_scalar(trees::copy_tree(tree->leaf(i))));
      if (part && !(part->is_constant() && part->value == 0)) return true;
    }
    return false;
  }
  if (tree->group == OpGroup::vectorop || tree->op == Op::function) return false;
  for (const Tree& leaf : tree->leaves())
    if (loses_in_plane_part(context, leaf.get())) return true;
  return false;
}

}  // namespace

bool dimension_cut_loses_terms(ProblemContext& context, TreeRef tree, int dimension) {
  return dimension == 2 && loses_in_plane_part(context, tree.get());
}

Tree expand_operator(ProblemContext& context, Tree node) {
  const bool gives_vector = node->op == Op::grad || node->op == Op::vcurl ||
                            (node->op != Op::vdiv && is_explicit(node->leaf(1)));
  Tree result = apply_operator(context, *node);
  if (!result)
    return new_located_node(gives_vector ? Op::nullvector : Op::realzero, node->location);
  return treesimp::simplify(context, std::move(result));
}

Tree expand_vecops(ProblemContext& context, Tree tree) {
  if (!tree) return tree;
  for (Tree& leaf : tree->leaves()) leaf = expand_vecops(context, std::move(leaf));
  switch (tree->op) {
    case Op::unormop:
      return tuple_of(Op::vector, 3, tree->location, [&](int i) -> Tree {
        if (i > context.problem.metrics.dimension) return nullptr;
        return new_located_node(op_from_code(static_cast<int>(Op::unormx) + i - 1), tree->location);
      });
    case Op::passive: return by_components(context, std::move(tree), 1);
    case Op::ifthen:
    case Op::swageif:
    case Op::rampif: return by_components(context, std::move(tree), 2);
    case Op::realpart:
    case Op::imagpart:
      tree->leaf(1) = treesimp::simplify(context, std::move(tree->leaf(1)));
      return complex_branch(std::move(tree));
    case Op::vector:
    case Op::tensor: return tree;
    default: break;
  }
  if (tree->group != OpGroup::derivop && tree->group != OpGroup::vectorop) return tree;
  for (Tree& leaf : tree->leaves()) leaf = make_explicit(context, std::move(leaf));
  if (tree->group == OpGroup::vectorop) return treesimp::simplify(context, std::move(tree));

  const bool by_variable = tree->op == Op::deriv && tree->qualifier(4) != 0;
  tree = expand_operator(context, std::move(tree));
  if (!by_variable) return tree;
  // DIFF is the derivative by the variable's value, which the differentiator writes as a basis.
  tree = Differentiator::differ_tree(context, std::move(tree));
  trees::strip_basis(tree);
  return tree;
}

TreeVector planarize(ProblemContext& context, TreeRef surface) {
  const Tree expanded = expand_param(context, surface);
  TreeVector normal;
  for (int direction = 1; direction <= 3; ++direction) {
    normal.push(context.prepare(Differentiator::differ(context, copy(expanded), direction)));
    for (Op coordinate : {Op::xcoordop, Op::ycoordop, Op::zcoordop})
      if (find_op(context, normal.back(), coordinate))
        Parse_Error_node(surface, "Planar Surface Required");
  }
  return normal;
}

void check_vectors(TreeRef tree) {
  if (!tree) return;
  for (const Tree& leaf : tree->leaves()) {
    if (tree->op != Op::vector)
      check_vectors(leaf);
    else if (leaf && leaf->valueclass != ValueClass::Scalar)
      Parse_Error_node(tree, "a vector must have scalar components");
  }
}

Tree dimensionalize(Tree tree, int dimension) {
  return dimension == 2 ? cut_to_scalar(std::move(tree)) : std::move(tree);
}

}  // namespace quorvex::Modifier
