// The weak forms of the field equations, with their upwind and moving-mesh terms.
#include "baselib/runtime/date_time.h"
#include "engine/analysis/algebra.h"
#include "engine/analysis/galerkin.h"
#include "engine/analysis/segregation.h"
#include "engine/analysis/steps.h"
#include "engine/expr/tree_walks.h"

namespace quorvex::analysis {
namespace {

using namespace algebra;
using Modifier::WeakForm;

/// Puts replace(f) in the place of every time derivative of an f.
template <class Replace>
void replace_rates(Tree& tree, bool inside_derivatives, const Replace& replace) {
  if (!tree) return;
  if (const int position = find_qualifier(*tree, true)) {
    tree = or_zero(replace(without_qualifier(*tree, position)));
  } else if (inside_derivatives || tree->op != Op::deriv) {
    for (Tree& leaf : tree->leaves()) replace_rates(leaf, inside_derivatives, replace);
  }
}

/// How a tree depends on the set's variables, as far as its form shows.
enum class Dependence { none, linear, other };

/// Whether the tree reads the solution in any form: the variables that `find_variables` lists,
/// and also a power component, an old value or an error estimate, which it does not.
bool reads_solution(ProblemContext& context, TreeRef tree) {
  std::vector<int> used;
  Modifier::find_variables(context, used, tree);
  if (!used.empty()) return true;
  for (Op op : {Op::varpower, Op::oldvarble, Op::spacerror, Op::timerror})
    if (Modifier::find_op(context, tree, op)) return true;
  return false;
}

/// `linear` only where the tree is a linear function of the set's variables and their derivatives
/// with no part free of them: above each variable stand only sums of such terms, products with
/// and quotients by terms free of the variables, derivatives and a weak form's integrals.
Dependence dependence_on(ProblemContext& context, TreeRef tree, const NVector& variables) {
  if (!tree) return Dependence::none;
  const auto of = [&](int n) { return dependence_on(context, tree->leaf(n), variables); };
  switch (tree->op) {
    case Op::varble:
      return variables.find(tree->index) != 0 ? Dependence::linear : Dependence::other;
    case Op::negateop:
    case Op::deriv:
    case Op::integral: return of(1);
    case Op::addop:
    case Op::subop: {
      const Dependence left = of(1);
      return left == of(2) ? left : Dependence::other;
    }
    case Op::mulop: {
      const Dependence left = of(1), right = of(2);
      if (left == Dependence::none) return right;
      return right == Dependence::none ? left : Dependence::other;
    }
    case Op::divop: return of(2) == Dependence::none ? of(1) : Dependence::other;
    default: return reads_solution(context, tree) ? Dependence::other : Dependence::none;
  }
}

/// One equation in one compartment.
class FieldEquation {
 public:
  FieldEquation(PDEData& problem, EquationRecord& equation, int compartment)
      : problem_(problem),
        controls_(problem.controls),
        equation_(equation),
        c_(compartment),
        context_(problem, compartment) {}

  void build() {
    Tree terms = weighted_terms();
    auto [eigen_terms, others] = Modifier::segregate_eigenvalue(std::move(terms));
    auto [unknown_terms, known_terms] = Modifier::segregate_rhs(context_, std::move(others));
    if (!unknown_terms && !eigen_terms) {
      Parse_Error(equation_.raw_equation->location, "Equation is Empty in ",
                  problem_.domain->compartment_name(c_));
    }
    auto [time_terms, space_terms] = Modifier::segregate_torder(context_, std::move(unknown_terms));
    equation_.space_part.reach(c_) = or_zero(copy(space_terms));

    WeakForm space = galerkinize(std::move(space_terms));
    if (space.order > 0) equation_.pointwise = false;
    if (controls_.upwind && !controls_.moving) build_upwind(space);
    build_source(std::move(known_terms), std::move(eigen_terms));
    if (time_terms || problem_.time_dependent) build_timedep(std::move(time_terms));
    const int order = space.order;
    build_space(std::move(space));
    const int own = equation_.variable;
    constraint_ = order <= 1 && !eigen_terms && !nonzero_tree(equation_.space_jacobian, c_, own) &&
                  !nonzero_tree(equation_.time_jacobian, c_, own);
  }

  /// Whether the equation holds neither its own variable nor a second derivative: a constraint on
  /// the others, such as the continuity of a flow.
  bool constraint() const { return constraint_; }

 private:
  /// The equation times the metric's Jacobian, so that it is integrated over plain coordinates.
  Tree weighted_terms() {
    Tree terms = resolve(context_, equation_.raw_equation, false);
    if (Modifier::dimension_cut_loses_terms(context_, terms, problem_.dimension))
      Parse_Error(equation_.raw_equation->location, trees::scalar_required(ValueClass::Vector));
    terms = context_.prepare(Modifier::dimensionalize(std::move(terms), problem_.dimension));
    const auto is_undefined = [](const TreeNode& node) { return node.op == Op::undef; };
    if (const TreeNode* undefined = trees::find_node(terms, is_undefined))
      trees::illegal_operator(undefined, problem_.domain->compartment_name(c_));
    if (terms->valueclass != ValueClass::Scalar)
      Parse_Error(equation_.raw_equation->location, trees::scalar_required(terms->valueclass));
    if (problem_.metrics.family != CoordinateFamily::cartesian)
      terms = or_zero(product(std::move(terms), copy(problem_.metrics.jacobian)));
    Modifier::motion_convert(problem_, terms);
    Modifier::find_fits(context_, problem_.formulas.main_fits, terms);
    equation_.nonlinear |=
        has_hidden_dependence(context_, terms, solved_with(problem_, equation_), true);
    return terms;
  }

  WeakForm galerkinize(Tree terms) {
    if (terms) terms->location = equation_.raw_equation->location;
    WeakForm form =
        Modifier::galerkinize(context_, std::move(terms), equation_.variable, controls_.firstparts);
    if (form.parts[1]) problem_.formulas.symmetric_form = false;
    return form;
  }

  /// Null when the integrand vanishes.
  Tree integral(Op op, Tree integrand, int weighting, int direction = 0) {
    integrand = finish(context_, std::move(integrand));
    if (is_zero(integrand)) return nullptr;
    Tree node = trees::new_unary_value(std::move(integrand), op, weighting);
    node->qualifier(1) = direction;
    return node;
  }

  /// The upwind part of the test function weights every term of the equation once, in strong form,
  /// so that the exact solution still satisfies the weak one.
  Tree volume_form(WeakForm form) {
    Tree total;
    if (upwinded_) {
      total = integral(Op::integral, std::move(form.volume), SumWate);
      accumulate(total, integral(Op::integral, std::move(form.integrated), UpWate));
    }
    accumulate(total, integral(Op::integral, sum(std::move(form.volume), std::move(form.remainder)),
                               BaseWate));
    for (int d = 1; d <= problem_.dimension; ++d)
      accumulate(total, integral(Op::integral, std::move(form.flux[d]), BaseWate, d), true);
    return total;
  }

  /// The derivatives by the variables of the equation's set.
  void differentiate(TreeVector2& rows, TreeRef form) {
    TreeVector& row = rows.reach(c_) = TreeVector(problem_.var_count());
    for (int u : solved_with(problem_, equation_)) row[u] = jacobian(context_, form, u);
  }

  void note_couplings(const TreeVector2& rows, std::vector<int>& coupled) {
    for (int u = 1; u <= problem_.var_count(); ++u)
      if (const TreeNode* tree = nonzero_tree(rows, c_, u)) {
        push_unique_nonzero(coupled, u);
        equation_.nonlinear |= depends_on_variables(tree);
      }
  }

  void build_source(Tree known_terms, Tree eigen_terms) {
    Tree source =
        integral(Op::integral, negation(std::move(known_terms)), upwinded_ ? SumWate : BaseWate);
    // The source of an eigenvalue run is M u only if all of it is linear in the variables.
    if (source) equation_.linear_eigen_terms = false;
    if (eigen_terms) {
      trees::require_eigenvalue_factor(eigen_terms);
      trees::unit_eigenvalue(eigen_terms);
      Tree form = volume_form(galerkinize(std::move(eigen_terms)));
      if (dependence_on(context_, form, solved_with(problem_, equation_)) != Dependence::linear)
        equation_.linear_eigen_terms = false;
      accumulate(source, std::move(form), true);
    }
    equation_.source.reach(c_) = or_zero(std::move(source));
  }

  void build_space(WeakForm form) {
    Tree surface;
    for (int d = 1; d <= problem_.dimension; ++d)
      accumulate(surface, integral(Op::bintegral, copy(form.flux[d]), Unwated, d));
    differentiate(equation_.surface_jacobian, surface);
    equation_.surface_galerkin.reach(c_) = or_zero(std::move(surface));

    Tree volume = volume_form(std::move(form));
    differentiate(equation_.space_jacobian, volume);
    subtract_rows(equation_.space_jacobian, equation_.mesh_motion_jacobian);
    note_couplings(equation_.space_jacobian, equation_.space_coupled);
    accumulate(volume, copy(equation_.mesh_motion_term.find(c_)), true);
    equation_.galerkin.reach(c_) = or_zero(std::move(volume));
  }

  void build_timedep(Tree terms) {
    if (terms) {
      equation_.time_dependent = true;
      if (controls_.moving && !problem_.lagrangian &&
          problem_.variables[equation_.variable].mesh_coordinate == 0)
        lagrangianize(copy(terms));
      if (controls_.explicit_steps && controls_.smoothexplicit > 0) smooth_rates(terms);
    }
    Tree volume = volume_form(galerkinize(std::move(terms)));
    differentiate(equation_.time_jacobian, volume);
    subtract_rows(equation_.time_jacobian, equation_.mesh_motion_time_jacobian);
    // The assembly takes a global variable's column from the space Jacobian alone.
    for (int g = problem_.nvars + 1; g <= problem_.var_count(); ++g)
      if (!is_zero(equation_.time_jacobian[c_][g])) {
        global_rates_.reach(g) = std::move(equation_.time_jacobian[c_][g]);
      }
    note_couplings(equation_.time_jacobian, equation_.time_coupled);
    equation_.time_galerkin.reach(c_) = or_zero(std::move(volume));
  }

  void subtract_rows(TreeVector2& rows, const TreeVector2& corrections) {
    for (int u = 1; u <= problem_.var_count(); ++u) {
      Tree change = negation(copy(nonzero_tree(corrections, c_, u)));
      if (global_rates_.has(u)) accumulate(change, std::move(global_rates_[u]));
      if (change) rows[c_][u] = context_.prepare(sum(std::move(rows[c_][u]), std::move(change)));
    }
  }

  /// A node that moves with velocity V sees df/dt + V.grad(f); the second part is taken off again.
  void lagrangianize(Tree terms) {
    problem_.formulas.symmetric_form = false;
    equation_.nonlinear = true;
    replace_rates(terms, true, [&](Tree f) {
      Tree advection;
      for (int d = 1; d <= problem_.dimension; ++d)
        if (const int mover = problem_.mesh_motion_vars[d]) {
          Tree velocity = new_located_node(Op::vardot, f->location, mover);
          velocity->payload = problem_.variables[mover].name;
          accumulate(advection, product(std::move(velocity), derivative(copy(f), d)));
        }
      return advection;
    });
    const Tree& term = equation_.mesh_motion_term.reach(c_) =
        or_zero(integral(Op::integral, std::move(terms), BaseWate));
    differentiate(equation_.mesh_motion_jacobian, term);
    TreeVector& rates = equation_.mesh_motion_time_jacobian.reach(c_);
    for (int mover : problem_.mesh_motion_vars)
      if (mover) rates.reach(mover) = std::move(equation_.mesh_motion_jacobian[c_][mover]);
  }

  /// Each rate r becomes r - div(s h^2 grad(r)), with h the extents of the cell.
  void smooth_rates(Tree& terms) {
    Classifier::classify_rhs(context_, terms);
    replace_rates(terms, false, [&](Tree f) {
      Classifier::classify_rhs(context_, f);
      const bool plain = Classifier::classify_xorder(context_, f) == 0;
      Tree rate = derivative(std::move(f), kTimeDirection);
      if (!plain || !rate) return rate;
      Tree widths = tuple_of(Op::vector, 3, rate->location, [&](int i) {
        return product(trees::new_real(controls_.smoothexplicit),
                       trees::new_node(op_from_code(static_cast<int>(Op::celldx2) + i - 1)));
      });
      Tree flux =
          trees::new_binary(Op::vmul, std::move(widths), trees::new_unary(copy(rate), Op::grad));
      Tree diffusion = trees::new_unary(std::move(flux), Op::vdiv);
      return difference(std::move(rate), Modifier::expand_vecops(context_, std::move(diffusion)));
    });
  }

  /// The coefficients of the own variable's first or unmixed second derivatives.
  Tree own_coefficients(const std::array<Tree, 4>& along, bool second) {
    return tuple_of(Op::vector, problem_.dimension, equation_.raw_equation->location, [&](int d) {
      Tree terms = finish(context_, copy(along[d]));
      const bool found = trees::isolate_variable(terms, equation_.variable, d, second ? d : 0);
      return found ? context_.prepare(std::move(terms)) : nullptr;
    });
  }

  void build_upwind(const WeakForm& form) {
    if (form.parts[2]) {
      Tree diffusivity = own_coefficients(form.second_order_along, true);
      bool own_diffusion = false;
      for (const Tree& part : diffusivity->leaves()) own_diffusion |= !is_zero(part);
      equation_.upwind_diffusivity.reach(c_) = std::move(diffusivity);
      // The second derivatives are another variable's, as where a stream function is held by the
      // equation of its vorticity. The first derivatives of the own variable are then no flow to
      // upwind along: their coefficients are gradients of the other variable, and weights from
      // them would turn with it from one Newton step to the next.
      if (!own_diffusion) return;
    }
    Tree velocity = own_coefficients(form.first_order_along, false);
    for (const Tree& part : velocity->leaves()) upwinded_ |= !is_zero(part);
    if (!upwinded_) return;
    equation_.upwinded = true;
    equation_.upwind_velocity.reach(c_) = std::move(velocity);
    const Tree& residual = equation_.upwind_residual.reach(c_) =
        finish(context_, sum(copy(form.parts[0]), copy(form.parts[1])));
    differentiate(equation_.upwind_jacobian, residual);
  }

  PDEData& problem_;
  const Controls& controls_;
  EquationRecord& equation_;
  int c_;
  ProblemContext context_;
  bool upwinded_ = false;
  bool constraint_ = false;
  TreeVector global_rates_;  ///< [variable] time Jacobians that wait for the space Jacobian
};

void record_sizes(EquationRecord& equation, int c) {
  EquationForms::Sizes& sizes = equation.sizes[c];
  sizes.source = trees::count_nodes(equation.source[c]);
  sizes.galerkin = trees::count_nodes(equation.galerkin[c]);
  sizes.surface = trees::count_nodes(equation.surface_galerkin[c]);
  for (const Tree& tree : equation.space_jacobian[c])
    sizes.jacobian.push_back(trees::count_nodes(tree));
  for (const Tree& tree : equation.surface_jacobian[c])
    sizes.surface_jacobian.push_back(trees::count_nodes(tree));
}

/// A constraint of first derivatives has nothing of its variable on the diagonal of its rows.
/// With elements of one order for every variable, as here, its variable then has modes that
/// nothing holds (the pressure of a flow with its continuity equation): the solve fails or that
/// variable is wrong. Warned of, since the run may still end well on a lucky mesh.
void warn_of_constraint(const PDEData& problem, const EquationRecord& equation) {
  const std::string& name = problem.variables[equation.variable].name;
  const char* v = name.c_str();
  problem.warn(format_text(
      "The equation of %s at line %d holds no %s and no second derivative,\nso it only "
      "constrains the other variables, as continuity, dx(u) + dy(v) = 0, constrains a flow.\nOn "
      "elements of one order for all variables nothing then holds %s on its own rows: the linear\n"
      "solver fails, or %s comes out wrong. Give the equation a term of %s, as the penalty method\n"
      "does for a pressure: div(grad(p)) = penalty*(dx(u) + dy(v)), with a penalty large against "
      "the\nviscosity.",
      v, equation.raw_equation->location.start_line, v, v, v, v));
}

}  // namespace

void build_equations(PDEData& problem) {
  TraceScope trace{"analysis::build_equations"};
  Formulas& formulas = problem.formulas;
  const int regions = problem.domain->regions.size();
  problem.job.view.start_progress("Analyze Equations", formulas.equations.count() * regions);
  for (EquationRecord& equation : formulas.equations) {
    if (equation.kind != EquationKind::field) continue;
    equation.pointwise = problem.controls.pointeqs;
    equation.linear_eigen_terms = true;
    equation.sizes.resize(regions + 1);
    const auto lists = {&equation.source,           &equation.galerkin,
                        &equation.surface_galerkin, &equation.time_galerkin,
                        &equation.upwind_velocity,  &equation.upwind_diffusivity};
    const auto tables = {&equation.space_jacobian, &equation.surface_jacobian,
                         &equation.time_jacobian};
    for (TreeVector* list : lists) list->resize(regions);
    for (TreeVector2* table : tables) {
      table->resize(regions);
      for (TreeVector& row : *table) row.resize(problem.var_count());
    }
    bool built = false, constraint = true;
    for (int c : compartments(problem, true)) {
      const std::uint32_t start = elapsed_ms(0);
      if (source_of(problem).variable_exists(equation.variable, c)) {
        FieldEquation field(problem, equation, c);
        field.build();
        built = true;
        constraint &= field.constraint();
      } else {
        for (TreeVector* list : {&equation.source, &equation.galerkin, &equation.time_galerkin})
          (*list)[c] = trees::new_real(0);
      }
      record_sizes(equation, c);
      // Also where the variable is inactive, whose equation there is the constant zero.
      if (timing_flag)
        std::fprintf(thread_context().out,
                     "Timing: Analyze FIELD EQUATION %d in REGION %d = %u ms\n", equation.number, c,
                     elapsed_ms(start));
    }
    if (built && constraint) warn_of_constraint(problem, equation);
    for (TreeVector* list : lists) share(problem, *list);
    for (TreeVector2* table : tables) share(problem, *table);
    formulas.point_eq_count += equation.pointwise;
    problem.job.view.increment_progress(regions);
  }
}

}  // namespace quorvex::analysis
