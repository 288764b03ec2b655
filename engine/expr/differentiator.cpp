#include "engine/expr/differentiator.h"

#include <numbers>

#include "baselib/runtime/errors.h"
#include "engine/expr/classifier.h"
#include "engine/expr/fit_values.h"
#include "engine/expr/scalar_functions.h"
#include "engine/expr/simplifier.h"
#include "engine/expr/simplifier_rules.h"
#include "engine/expr/subexpressions.h"
#include "engine/expr/table_record.h"
#include "engine/expr/tree_walks.h"

namespace quorvex::Differentiator {
namespace {

using enum Op;
using trees::copy_tree;

constexpr double kTwoOverRootPi = 2 * std::numbers::inv_sqrtpi;

bool is_zero(const Tree& tree) { return tree->op == realzero || tree->op == nullvector; }

/// What a `deriv` node stands for; consumes it.
Tree resolve(TreeContext& context, Tree node) {
  Tree result = std::move(node->leaf(1));
  for (int direction :
       {+node->qualifier(3), +node->qualifier(2), +node->qualifier(1), -node->qualifier(4)}) {
    if (direction != 0) result = differ(context, std::move(result), direction);
  }
  return result;
}

/// Derivatives along one direction. The rules read a simplified tree and build a new one, which is
/// simplified as it grows, so that a zero is known for one before anything is multiplied by it.
class Derivative {
 public:
  Derivative(TreeContext& context, int direction)
      : context_(context), source_(context.source), build_(context), d_(direction) {}

  Tree operator()(Tree tree) { return of(build_.simplified(std::move(tree))); }

 private:
  Tree of(const Tree& tree) {
    if (!tree) return real(0);
    const TextLoc outer = std::exchange(at_, tree->location.located() ? tree->location : at_);
    Tree result = build_.simplified(rule(*tree));
    at_ = outer;
    return result;
  }

  Tree real(double x) const { return trees::new_real(x, at_); }
  Tree make(Op op, Tree a = nullptr, Tree b = nullptr, Tree c = nullptr) {
    build_.location = at_;
    return build_.make(op, std::move(a), std::move(b), std::move(c));
  }
  Tree make_indexed(Op op, int index, Tree a = nullptr) {
    build_.location = at_;
    return build_.make_indexed(op, index, std::move(a));
  }
  Tree times(Tree a, Tree b) {
    // The simplifier would keep a zero that multiplies a parameter.
    if (a->op == realzero && b->op == param) return a;
    if (b->op == realzero && a->op == param) return b;
    return make(mulop, std::move(a), std::move(b));
  }
  Tree over(Tree a, Tree b) { return make(divop, std::move(a), std::move(b)); }
  Tree plus(Tree a, Tree b) { return make(addop, std::move(a), std::move(b)); }
  Tree minus(Tree a, Tree b) { return make(subop, std::move(a), std::move(b)); }
  Tree choice(Op relation, Tree a, Tree b, Tree then, Tree otherwise) {
    return make(ifthen, std::move(then), std::move(otherwise),
                make(relation, std::move(a), std::move(b)));
  }
  /// 2/sqrt(pi) exp(-x^2), the slope of erf.
  Tree bell(Tree x) {
    return times(real(kTwoOverRootPi), make(expop, make(negateop, make(square, std::move(x)))));
  }

  [[noreturn]] static void refuse(const TreeNode& node) {
    Parse_Error_node(node, "Can't Differentiate This Function");
  }

  /// The node over the derivatives of its leaves `first` to `last`, and copies of the others.
  Tree linear(const TreeNode& node, int first, int last) {
    Tree result = trees::copy_node(node);
    for (int n = 1; n <= node.nleaf; ++n)
      result->leaf(n) = n >= first && n <= last ? of(node.leaf(n)) : copy_tree(node.leaf(n));
    return result;
  }

  /// A op B' + A' op B.
  Tree product_rule(const TreeNode& node) {
    Tree sum = real(0);
    for (int n : {2, 1}) {
      Tree slope = of(node.leaf(n));
      if (is_zero(slope)) continue;
      Tree term = trees::copy_node(node);
      term->leaf(n) = std::move(slope);
      term->leaf(3 - n) = copy_tree(node.leaf(3 - n));
      sum = plus(std::move(sum), std::move(term));
    }
    return sum;
  }

  Tree qualified(const TreeNode& node) const {
    Tree result = copy_tree(node);
    result->simplified_in = 0;
    result->add_qualifier(d_);
    return result;
  }

  Tree rule(const TreeNode& node) {
    // clang-format off
    switch (node.group) {
      case OpGroup::leafop: return leaf_rule(node);
      case OpGroup::unop: return unary_rule(node);
      case OpGroup::binop: return binary_rule(node);
      case OpGroup::integrop: return linear(node, 1, 1);
      case OpGroup::complexop: return complex_rule(node);
      case OpGroup::vectorop: return vector_rule(node);
      case OpGroup::weirdop: return special_rule(node);
      default:
        if (node.op != deriv) refuse(node);
        return of(build_.simplified(resolve(context_, copy_tree(node))));
    }
    // clang-format on
  }

  Tree leaf_rule(const TreeNode& node) {
    // clang-format off
    switch (node.op) {
      case xcoordop: case ycoordop: case zcoordop: case tcoordop:
        return real(d_ == static_cast<int>(node.op) - static_cast<int>(xcoordop) + 1);
      case varble: case vardot: case jump: case globalvar: case globaldot:
        return variable_rule(node);
      case febasis:
        if (d_ <= 0) Exec_Error("BASIS.U");
        return qualified(node);
      case xferval: return d_ > 0 && d_ < kTimeDirection ? qualified(node) : real(0);
      case fitfun: case SAVE: case LUMP: return d_ > 0 ? qualified(node) : real(0);
      case valop: return fit_rule(node);
      case volint: case surfint: case bdryint: return integral_rule(node);
      case timeint: return d_ == kTimeDirection ? fit_tree(node, context_) : real(0);
      case tableval: return table_rule(node);
      case param: case stageparam:
        if (node.op == stageparam || !source_.is_optimisation_variable(node.index))
          trees::illegal_operator(node);
        [[fallthrough]];
      case undef: case realzero: case realval: case arrayref: case matrixref: case stageval:
      case voljac: case lambda: case treestring: case globalmin: case globalmax: case gminspot:
      case gmaxspot: case jelem: case sumvar: case cellsize: case celldx2: case celldy2:
      case celldz2: case unormx: case unormy: case unormz:
        return real(0);
      default: refuse(node);
    }
    // clang-format on
  }

  Tree variable_rule(const TreeNode& node) {
    const bool global = node.op == globalvar || node.op == globaldot;
    if (d_ > 0) return global && d_ != kTimeDirection ? real(0) : qualified(node);
    if (node.index != -d_) return real(0);
    Tree result = real(1);
    bool dot = node.op == vardot || node.op == globaldot;
    if (global) {
      dot |= node.qualifier(1) == kTimeDirection;
    } else {
      result = copy_tree(node);
      trees::set_op(result, febasis);
      result->index = source_.basis_number();
    }
    return dot ? times(std::move(result), make(dotwate)) : std::move(result);
  }

  FitValues& fit_of(const TreeNode& node) const {
    FitValues* fit = source_.fit(node.index);
    if (!fit) Parse_Error_node(node, format_text("Invalid FIT Reference(%d).", node.index));
    return *fit;
  }

  /// A copy of the record's tree for a region, fit for differentiation.
  Tree fit_tree(const TreeNode& node, TreeContext& context) const {
    const FitValues& fit = fit_of(node);
    if (const TreeNode* analysed = fit.region_trees.find(context.region))
      return trees::copy_unshared(analysed);
    Tree tree = source_.copy_params(context, copy_tree(fit.expression));
    tree = source_.expand_vecops(context, treesimp::simplify(context, std::move(tree)));
    return differ_tree(context, std::move(tree));
  }

  /// The record computes the derivative from trees stored here. It sums over, or finds its point
  /// in, regions other than the one in which the reference stands, so each region gets its tree.
  Tree fit_rule(const TreeNode& node) {
    FitValues& fit = fit_of(node);
    bool vanishes = true;
    for (int region = 1; region <= source_.region_count(); ++region) {
      if (!fit.region_trees.empty() && !fit.region_trees.find(region)) continue;
      TreeContext local(source_, region);
      Tree slope = differ(local, fit_tree(node, local), d_);
      trees::convert_time_derivatives(slope);
      Classifier::classify_rhs(local, slope);
      Classifier::classify_value(local, slope);
      vanishes &= is_zero(slope);
      TreeVector& row = (d_ < 0 ? fit.array_trees : fit.vector_trees).reach(region);
      row.reach(d_ < 0 ? std::max(source_.variable_count(), -d_) : kTimeDirection);
      row[std::abs(d_)] = std::move(slope);
    }
    (d_ < 0 ? fit.array_trees : fit.vector_trees).reach(std::max(source_.region_count(), 1));
    if (d_ < 0) {
      fit.has_components = true;
      if (fit.array_results.size() < source_.variable_count())
        fit.array_results.resize(source_.variable_count());
    } else {
      fit.vector_results.resize(kTimeDirection);
    }
    fit.valid = false;
    return vanishes ? real(0) : qualified(node);
  }

  Tree integral_rule(const TreeNode& node) {
    const FitValues& fit = fit_of(node);
    const bool inside = fit.region_set.get(context_.region);
    if (d_ < 0 && source_.differentiates_integrals()) {
      if (!inside) return real(0);
      Tree integrand = fit_tree(node, context_);
      if (node.qualifier(1) == kTimeDirection) {
        integrand = differ(context_, std::move(integrand), kTimeDirection);
        trees::convert_time_derivatives(integrand);
      }
      integrand = differ(context_, std::move(integrand), d_);
      return make_indexed(node.op == volint ? integral : bintegral, node.index,
                          std::move(integrand));
    }
    if (d_ == kTimeDirection) {
      if (node.qualifier(1) != 0) Parse_Error_node(node, "Illegal Second Time Derivative");
      return fit_rule(node);
    }
    const bool by_global = -d_ > source_.field_variable_count();
    return d_ < 0 && (inside || by_global) ? fit_rule(node) : real(0);
  }

  /// The chain rule over the table's arguments. A table has no derivatives beyond the second.
  Tree table_rule(const TreeNode& node) {
    Tree sum = real(0);
    if (node.qualifier(2) != 0) return sum;
    int position = 0;
    for (int code : source_.table(node.index).codes) {
      if (code == 0) break;
      Tree partial = copy_tree(node);
      partial->add_qualifier(++position);
      sum = plus(std::move(sum), times(std::move(partial), of(table_argument(code))));
    }
    return sum;
  }

  Tree table_argument(int code) {
    if (code <= kTimeDirection) return trees::coordinate_node(code);
    if (code > kTableParameterBase) {
      const int number = code - kTableParameterBase;
      if (source_.is_optimisation_variable(number)) return real(0);
      Tree tree =
          source_.copy_params(context_, copy_tree(source_.get_param(number, context_.region)));
      tree = source_.expand_vecops(context_, treesimp::simplify(context_, std::move(tree)));
      return build_.simplified(differ_tree(context_, std::move(tree)));
    }
    const int variable = code - kTableVariableBase;
    Tree leaf =
        make_indexed(variable > source_.field_variable_count() ? globalvar : varble, variable);
    leaf->RHSClass = RhsClass::Varex;
    leaf->payload = source_.variable_name(variable);
    return leaf;
  }

  Tree unary_rule(const TreeNode& node) {
    // clang-format off
    switch (node.op) {
      case negateop: return linear(node, 1, 1);
      case signop: case ustepf: case lognot: case arrayix: case bxposop: case byposop: case bzposop:
        return real(0);
      case round: case upfactor: case randomf: case transposop: case invertop: refuse(node);
      case passive: if (d_ <= 0) return real(0); break;
      default: break;
    }
    // clang-format on
    Tree du = of(node.leaf(1));
    if (is_zero(du)) return real(0);

    const int n = node.index;
    const auto u = [&] { return copy_tree(node.leaf(1)); };
    const auto scaled = [&](Tree factor) { return times(std::move(factor), std::move(du)); };
    const auto divided = [&](Tree divisor) { return over(std::move(du), std::move(divisor)); };
    const auto arcsine = [&] { return divided(make(sqrt, minus(real(1), make(square, u())))); };
    // clang-format off
    switch (node.op) {
      case passive: return make(passive, std::move(du));
      case intpower: return times(real(n), scaled(make_indexed(intpower, n - 1, u())));
      case square:
        if (node.leaf(1)->valueclass == ValueClass::Vector)
          return times(real(2), make(vdot, u(), std::move(du)));
        return times(real(2), scaled(u()));
      case sqrt: return times(real(0.5), divided(make(sqrt, u())));
      case abs: return scaled(make(signop, u()));
      case asinop: return arcsine();
      case acosop: return make(negateop, arcsine());
      case atanop: return divided(plus(real(1), make(square, u())));
      case besjop: case besyop: case besiop: case beskop: return scaled(bessel_slope(node));
      case cosop: return make(negateop, scaled(make(sinop, u())));
      case coshop: return scaled(make(sinhop, u()));
      case sinop: return scaled(make(cosop, u()));
      case sinhop: return scaled(make(coshop, u()));
      case tanop: return divided(make(square, make(cosop, u())));
      case tanhop: return divided(make(square, make(coshop, u())));
      case erfop: return scaled(bell(u()));
      case erfcop: return make(negateop, scaled(bell(u())));
      case expop: return scaled(copy_tree(node));
      case logop: return divided(u());
      case log10op: return times(real(1 / scalar_functions::kLn10), divided(u()));
      case recipop: return make(negateop, divided(make(square, u())));
      case fuzzop:
        // Beyond these limits the blend has reached one of its alternatives.
        if (n != 0)
          du = divided(plus(real(1), make(square, times(real(scalar_functions::kSwageRate), u()))));
        return choice(ltnop, make(abs, u()), real(n == 0 ? 0.5 : 5), std::move(du), real(0));
      default: refuse(node);
    }
    // clang-format on
  }

  /// By the recurrences in the neighbouring orders, which hold at a zero argument too.
  Tree bessel_slope(const TreeNode& node) {
    const auto order = [&](int n) { return make_indexed(node.op, n, copy_tree(node.leaf(1))); };
    if (node.index == 0) return node.op == besiop ? order(1) : make(negateop, order(1));
    const bool modified = node.op == besiop || node.op == beskop;
    return times(real(node.op == beskop ? -0.5 : 0.5),
                 make(modified ? addop : subop, order(node.index - 1), order(node.index + 1)));
  }

  Tree binary_rule(const TreeNode& node) {
    // clang-format off
    switch (node.op) {
      case addop: case subop: return linear(node, 1, 2);
      case mulop: return product_rule(node);
      case divop: case modop: case powerop: case atan2op: case minop: case maxop: case urampf:
      case upulsef:
        break;
      default: refuse(node);
    }
    // clang-format on
    Tree da = of(node.leaf(1));
    Tree db = of(node.leaf(2));
    if (is_zero(da) && is_zero(db)) return real(0);

    const auto a = [&] { return copy_tree(node.leaf(1)); };
    const auto b = [&] { return copy_tree(node.leaf(2)); };
    // A' B - A B'
    const auto crossed = [&] {
      return minus(times(std::move(da), b()), times(a(), std::move(db)));
    };
    switch (node.op) {
      case divop:
        if (is_zero(db)) return over(std::move(da), b());
        return minus(over(std::move(da), b()), times(std::move(db), over(a(), make(square, b()))));
      case modop:
        if (is_zero(db)) return da;
        return minus(std::move(da), times(over(minus(a(), copy_tree(node)), b()), std::move(db)));
      case powerop: {
        // This form needs no division, so it holds at a zero base too.
        if (const Tree& exponent = node.leaf(2); exponent->is_constant() && exponent->value > 1)
          return times(b(), times(make(powerop, a(), real(exponent->value - 1)), std::move(da)));
        Tree rate = is_zero(da) ? real(0) : over(times(std::move(da), b()), a());
        if (!is_zero(db)) rate = plus(std::move(rate), times(make(logop, a()), std::move(db)));
        return times(copy_tree(node), std::move(rate));
      }
      case atan2op: return over(crossed(), plus(make(square, a()), make(square, b())));
      case minop:
      case maxop:
        return choice(node.op == minop ? ltnop : gtrop, a(), b(), std::move(da), std::move(db));
      case urampf: {
        Tree rising = make(negateop, over(crossed(), make(square, minus(a(), b()))));
        return choice(ltnop, a(), real(0), real(0),
                      choice(ltnop, b(), real(0), std::move(rising), real(0)));
      }
      default: return pulse_slope(node, std::move(da), std::move(db));
    }
  }

  /// The slopes of the two softened edges; the pulse's width counts as constant.
  Tree pulse_slope(const TreeNode& node, Tree da, Tree db) {
    const auto a = [&] { return copy_tree(node.leaf(1)); };
    const auto b = [&] { return copy_tree(node.leaf(2)); };
    const auto edge = [&](double sign) {
      return times(real(sign * scalar_functions::kPulseEdge), minus(a(), b()));
    };
    const auto slope = [&](Tree x, Tree dx, double sign) {
      return times(bell(over(times(real(4), std::move(x)), edge(1))),
                   times(over(real(2), edge(sign)), std::move(dx)));
    };
    Tree result = choice(gtrop, b(), edge(-1), slope(b(), std::move(db), -1), real(0));
    result = choice(ltnop, a(), edge(1), slope(a(), std::move(da), 1), std::move(result));
    result = choice(gtrop, b(), edge(1), real(0), std::move(result));
    return choice(ltnop, a(), edge(-1), real(0), std::move(result));
  }

  /// The simplifier has expanded whatever has explicit real and imaginary parts.
  Tree complex_rule(const TreeNode& node) {
    const Tree& z = node.leaf(1);
    // clang-format off
    switch (node.op) {
      case complex0: case complexval: case realpart: case imagpart: case conjg:
        return linear(node, 1, 2);
      case cexpop: return times(copy_tree(node), of(z));
      case cabsop:
        return over(make(realpart, times(make(conjg, copy_tree(z)), of(z))), copy_tree(node));
      case cargop:
        if (z->op != complexval) refuse(node);
        return of(make(atan2op, copy_tree(z->leaf(2)), copy_tree(z->leaf(1))));
      case cargop2: return of(make(atan2op, copy_tree(node.leaf(2)), copy_tree(node.leaf(1))));
      default: refuse(node);
    }
    // clang-format on
  }

  Tree vector_rule(const TreeNode& node) {
    // clang-format off
    switch (node.op) {
      case nullvector: case unormop: return make(nullvector);
      case vector: {
        if (d_ <= 0) return linear(node, 1, 3);
        // In curvilinear coordinates the unit vectors turn as well.
        Tree shell = trees::new_unary(copy_tree(node), deriv);
        shell->add_qualifier(d_);
        return differ_tree(context_, build_.expand(std::move(shell)));
      }
      case vdot: case vcross: return product_rule(node);
      case vecleng: case vecleng2: {
        Tree half = make(vdot, copy_tree(node.leaf(1)), of(node.leaf(1)));
        if (node.op == vecleng) return over(std::move(half), copy_tree(node));
        return times(real(2), std::move(half));
      }
      case vxcomp: case vycomp: case vzcomp: case vncomp: case vtcomp: return linear(node, 1, 1);
      default: refuse(node);
    }
    // clang-format on
  }

  /// The alternatives' derivatives in place of the alternatives, kept of one value class.
  Tree choice_rule(const TreeNode& node) {
    Tree result = linear(node, 1, 2);
    for (int n : {1, 2}) {
      if (result->leaf(n)->op != realzero) continue;
      const TreeNode& other = *result->leaf(3 - n);
      if (other.op == vector || other.op == nullvector) result->leaf(n) = make(nullvector);
      if (other.op == complexval) result->leaf(n) = make(complexval, real(0), real(0));
    }
    return result;
  }

  Tree special_rule(const TreeNode& node) {
    // clang-format off
    switch (node.op) {
      case ifthen: return choice_rule(node);
      case swageif: case rampif: {
        Tree blend = of(node.leaf(3));
        if (is_zero(blend)) return choice_rule(node);
        Tree rise = minus(copy_tree(node.leaf(2)), copy_tree(node.leaf(1)));
        return plus(choice_rule(node), times(std::move(rise), std::move(blend)));
      }
      case sumop: return linear(node, 3, 3);
      case evalop: return d_ > 0 ? linear(node, 1, 1) : real(0);
      case pointval: case nodexyz: return real(0);
      case kkkxyz: return linear(node, 1, 3);
      case cylspec: return d_ == 1 || d_ == 2 ? qualified(node) : real(0);
      default: refuse(node);
    }
    // clang-format on
  }

  TreeContext& context_;
  const ExpressionSource& source_;
  Simplifier build_;
  const int d_;
  TextLoc at_;  ///< of the node being differentiated
};

Tree classified_vector(TreeContext& context, Tree x, Tree y, Tree z) {
  Tree result = trees::vector_of_trees(std::move(x), std::move(y), std::move(z));
  Classifier::classify_rhs(context, result);
  Classifier::classify_value(context, result);
  return result;
}

}  // namespace

Tree differ(TreeContext& context, Tree tree, int direction) {
  if (direction == 0) return trees::new_real(0);
  return Derivative(context, direction)(std::move(tree));
}

Tree differ_tree(TreeContext& context, Tree tree) {
  if (!tree) return nullptr;
  while (tree->op == deriv && (!tree->leaf(1) || tree->leaf(1)->op != fargop)) {
    tree = resolve(context, std::move(tree));
    if (!tree) return trees::new_real(0);
  }
  tree->simplified_in = 0;
  for (Tree& leaf : tree->leaves()) leaf = differ_tree(context, std::move(leaf));
  return tree;
}

Tree gradient3(TreeContext& context, TreeRef scalar) {
  const auto along = [&](int direction) { return differ(context, copy_tree(scalar), direction); };
  return classified_vector(context, along(1), along(2), along(3));
}

Tree second_derivatives(TreeContext& context, TreeRef gradient) {
  const auto along = [&](int component, int direction) {
    return differ(context, copy_tree(gradient->leaf(component)), direction);
  };
  return classified_vector(context, along(1, 1), along(1, 2), along(2, 2));
}

}  // namespace quorvex::Differentiator
