#include "tests/engine/analysis/analysed_script.h"

namespace quorvex {
namespace {

struct Case {
  std::string system;
  std::string terms;  ///< of the equation of u
};

const Case kCases[] = {
    {"cartesian2", "div((1+x)*grad(u)) + 1"},
    {"cartesian2", "div((1+x)*grad(u))/(1+y)/(2+x) - (x - v)*(u + 3)"},
    {"cartesian2", "div((1+u^2)*grad(u)) - u*dx(u) + v*dy(u) - exp(g*u)"},
    {"cartesian2", "-(x*y*(dxx(u) - 2*dxy(v)/(1+u)) - sin(x))"},
    {"cartesian2", "lap*y + div(flux) - dx(x*y)"},
    {"cartesian2", "zcomp(curl(curl(u)/(1+x))) - u"},
    {"cartesian2", "(1+x)*dt(u) + dt(t*u*v) - del2(u) + g*dt(g)"},
    {"cartesian2", "dt(div((1+t*x)*grad(u))) - 2*dx(dt(v) + dx(u)) + rate"},
    {"cartesian2", "real(div(complex(1,x)*grad(complex(u,v))) + complex(0,2)*complex(u,v))"},
    {"cartesian1", "dx(u*dx(u)) - 3*dx(u) + x"},
    {"cartesian3", "div((1+z*u)*grad(u)) + dot(vector(1,y,v), grad(u))"},
    {"ycylinder", "div((1+z)*grad(u)) - r + 2*dz(u)"},
    {"ycylinder", "dt(del2(u)) + rcomp(del2(vector(u,v,0)))"},
    {"xcylinder", "3*del2(u)/(1+v) + dt(u)"},
    {"sphere1", "div(u*grad(u)) - 1"},
    {"sphere2", "del2(u) + lap + u*v"},
    {"cylinder3", "div(flux) + u"},
    {"sphere3", "2*del2(u) - dt(u)"},
    {"cartesian2", "3*(div((1+x)*grad(u))/(1+y))*(2+x)/(1+x*x) + div(vector(0, 0, u^2))"},
    {"ycylinder", "del2(u) + div(vector(0, 0, u^2)) + r*dt(dz(u)/(1+r))"},
    {"sphere2", "rcomp(del2(vector(u, 0, 0))) + rthetacomp(grad(vector(u*r, v, 0)))"},
};

std::string script_of(const Case& c) {
  return "coordinates " + c.system + " variables u v global variables g definitions" +
         " lap = div(v*grad(u)) flux = v^2*grad(u) rate = dt(u) strong = " + c.terms +
         " equations u: " + c.terms + " = 0 v: v = 1 g: g = 1";
}

bool has_second_derivative(TreeRef form) {
  if (!form || (form->op == Op::integral && form->index == UpWate)) return false;
  if ((form->op == Op::varble || form->op == Op::vardot) && form->qualifier(2) != 0) return true;
  for (const Tree& leaf : form->leaves())
    if (has_second_derivative(leaf)) return true;
  return false;
}

/// The cell's share of the system's left side minus its right.
DVector volume_residual(AnalysedScript& script) {
  const EquationRecord& equation = script.equation();
  DVector result = script.residual(equation.galerkin[1]);
  result.add(script.residual(equation.time_galerkin[1]));
  result.sub(script.residual(equation.source[1]));
  return result;
}

TEST(WeakForm, WithItsBoundaryFluxEqualsTheStrongForm) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.system + ": " + c.terms);
    AnalysedScript script{script_of(c)};
    ASSERT_EQ(script.analyse(), "");
    const EquationRecord& equation = script.equation();
    EXPECT_FALSE(has_second_derivative(equation.galerkin[1]));
    EXPECT_FALSE(has_second_derivative(equation.time_galerkin[1]));

    DVector weak = volume_residual(script), flux;
    for (int side = 1; side <= script.problem.dimension + 1; ++side) {
      script.cell().side_basis_integral(flux, equation.surface_galerkin[1], side);
      weak.add(flux);
    }
    Tree integrand = trees::new_binary(Op::mulop, script.tree_of("STRONG"),
                                       trees::copy_tree(script.problem.metrics.jacobian));
    const DVector strong =
        script.residual(trees::new_unary_value(std::move(integrand), Op::integral, BaseWate));
    // The flux of a rate is not kept; the last function vanishes on the boundary.
    const bool rate_flux = c.terms.find("dt(d") != c.terms.npos;
    for (int i = rate_flux ? weak.size() : 1; i <= weak.size(); ++i)
      EXPECT_NEAR(weak[i], strong[i], 1e-5 * script.evaluator.element.quad_measure) << i;
  }
}

TEST(WeakForm, JacobiansMatchDifferencesOfTheResidual) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.system + ": " + c.terms);
    AnalysedScript script{script_of(c)};
    ASSERT_EQ(script.analyse(), "");
    SolutionSet& state = script.solution;
    for (int u = 1; u <= 3; ++u) {
      const bool global = u == 3;
      const int n = state.values[1].size(), columns = global ? 1 : n;
      DMatrix jacobian(n, columns), part;
      for (const auto* rows : {&script.equation().space_jacobian, &script.equation().time_jacobian})
        if (const TreeNode* tree = nonzero_tree(*rows, 1, u)) {
          global ? script.cell().cell_jacobian_column(part, tree)
                 : script.cell().cell_jacobian(part, tree);
          jacobian.add(part);
        }
      for (int j = 1; j <= columns; ++j) {
        const double h = 1e-8;
        const auto moved = [&](double step) {
          (global ? state.global_values[1] : state.values[u][j]) += step;
          (global ? state.global_dots[1] : state.dots[u][j]) += step * script.problem.time_weight;
          return volume_residual(script);
        };
        DVector slope = moved(h);
        slope.sub(moved(-2 * h)).divc(2 * h);
        moved(h);
        for (int i = 1; i <= n; ++i)
          ASSERT_NEAR(jacobian(i, j), slope[i], 1e-6 * slope.max_abs() + 1e-9) << u << " " << j;
      }
    }
  }
}

TEST(WeakForm, TheUpwindWeightSeesOnlyTheEquationsOwnResidual) {
  // x solves it, though integration by parts leaves a term that does not vanish.
  AnalysedScript script{"coordinates cartesian1 variables u equations x*dxx(u) - 200*dx(u) = -200"};
  ASSERT_EQ(script.analyse(), "");
  const EquationRecord& equation = script.equation();
  ASSERT_TRUE(equation.upwinded);
  const Element& element = script.cell().element;
  script.solution.values[1] = DVector{element.vertices[1].x, element.vertices[2].x, 0, 0};
  const DVector plain = volume_residual(script);

  Evaluator& cell = script.cell();
  cell.upwind_weights(equation.upwind_diffusivity[1], equation.upwind_velocity[1], false, -1);
  DVector left, right;
  cell.integrate_basis_array(left, equation.galerkin[1]);
  cell.integrate_basis_array(right, equation.source[1]);
  EXPECT_GT(std::abs(right[1] - script.residual(equation.source[1])[1]), 1e-3);
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(left[i] - right[i], plain[i], 1e-10);
}

TEST(WeakForm, OneUpwindedCompartmentUpwindsTheEquation) {
  for (int fast : {1, 2}) {
    AnalysedScript script{
        "coordinates cartesian1 variables u definitions c = 0 equations del2(u) + c*dx(u) = 0", 2};
    script.problem.formulas.parameters.define_param(script.symbol("C").index, fast, 0,
                                                    trees::new_real(200));
    ASSERT_EQ(script.analyse(), "");
    const EquationRecord& equation = script.equation();
    EXPECT_TRUE(equation.upwinded) << fast;
    EXPECT_EQ(equation.upwind_diffusivity.size(), 2);
    EXPECT_TRUE(equation.upwind_velocity[fast]);
    EXPECT_FALSE(equation.upwind_velocity[3 - fast]);
  }
}

TEST(WeakForm, TheEigenvalueTermsAloneMakeTheSource) {
  AnalysedScript plain{"variables u v equations u: del2(u) - x*u = 0 v: -u - y*dxx(u) = 0"};
  AnalysedScript modal{
      "variables u definitions ev = 1 equations del2(u) + (ev - x)*u + ev*y*dxx(u) = 0"};
  modal.parameter("EV").definition = trees::new_node(Op::lambda);
  ASSERT_EQ(plain.analyse() + modal.analyse(), "");
  modal.solution.values[1] = plain.solution.values[1];
  for (const auto& [found, wanted] :
       {std::pair{&modal.equation().galerkin[1], 1}, {&modal.equation().source[1], 2}}) {
    DVector gap = modal.residual(*found);
    gap.sub(plain.residual(plain.equation(wanted).galerkin[1]));
    EXPECT_LT(gap.max_abs(), 1e-14);
  }
}

// The source of an eigenvalue run can be taken for M u only where the analysis proves it linear:
// a source that bends beyond the values that a run happens to meet looks linear to any sample.
TEST(WeakForm, EigenvalueTermsAreLinearOnlyWhereTheyHoldNothingElse) {
  const std::pair<std::string, bool> cases[] = {
      {"ev*u", true},
      {"ev*(1 + x*y)*u", true},
      {"ev*(2*u - y*dx(u))/(1 + x)", true},
      {"ev*round(3*x)*u", true},  // a coefficient that cannot be differentiated
      {"ev*abs(u)", false},
      {"ev*max(u, 0)", false},
      {"ev*min(u, 2)", false},
      {"ev*u^2", false},
      {"ev*(u + 0.1*u^3)", false},
      {"ev*sqrt(u*u)", false},
      {"ev*(u + 1)", false},
      {"ev*dx(u + x)", false},
      {"ev*u + x", false},
      {"ev*passive(u^2)", false},
      {"ev*save(u)*u", false},
      {"ev*g*u", false},
      {"ev*u*dx(u)", false},
      {"ev*(dx(u)*dx(u) + dy(u)*dy(u))", false},
      {"ev*(u + diff(x*u, u))", false},  // the derivative by the variable leaves x
      {"ev*u*u%1", false},               // a power component is a part of u
  };
  for (const auto& [term, linear] : cases) {
    AnalysedScript script{
        "variables u global variables g definitions ev = 1 equations u: del2(u) + " + term +
        " = 0 g: g = 1"};
    script.parameter("EV").definition = trees::new_node(Op::lambda);
    ASSERT_EQ(script.analyse(), "") << term;
    EXPECT_EQ(script.equation().linear_eigen_terms, linear) << term;
  }
}

TEST(WeakForm, AMovingMeshTakesOffItsOwnAdvection) {
  AnalysedScript script{R"(coordinates cartesian1 variables u xm = move(x)
      definitions rate = dt(u) eulerian_rate = 3*(dt(u) - dt(xm)*dx(u))
      equations u: 2*dt(u) + rate = 0 xm: dt(xm) = 1)"};
  ASSERT_EQ(script.analyse(), "");
  DVector gap = volume_residual(script);
  gap.sub(script.residual(
      trees::new_unary_value(script.tree_of("EULERIAN_RATE"), Op::integral, BaseWate)));
  EXPECT_LT(gap.max_abs(), 1e-14);
  EXPECT_TRUE(script.equation().nonlinear);
}

TEST(WeakForm, NonlinearityIsFoundWhereTheJacobianDoesNotShowIt) {
  const std::pair<std::string, bool> cases[] = {
      {"x*u + ustep(x)", false}, {"u^2", true},          {"ustep(u - 1)", true},
      {"integral(u)", true},     {"globalmax(u)", true}, {"(if u > 0 then 1 else 2)", true},
      {"save(u)", false},        {"integral(x)", false}, {"passive(sign(u))", false}};
  for (const auto& [term, nonlinear] : cases) {
    AnalysedScript script{"variables u equations del2(u) + " + term + " = 0"};
    ASSERT_EQ(script.analyse(), "") << term;
    EXPECT_EQ(script.equation().nonlinear, nonlinear) << term;
  }
}

TEST(WeakForm, WhatCannotBeSolvedIsRefused) {
  const std::string kNotAVector =
      "A Scalar Value is required.\nThis value is a vector: take a component (XCOMP, YCOMP, "
      "ZCOMP) or its MAGNITUDE.";
  const std::pair<std::string, std::string> cases[] = {
      {"dx(dxx(u)) + u = 0", "Quorvex cannot model third order equations"},
      {"del2(del2(u)) + u = 0", "Equation analysis failed"},
      {"dt(dt(u)) = del2(u)", "Illegal Second Time Derivative"},
      {"x = 1", "Equation is Empty in Region 1"},
      {"del2(u) = time_integral(val(u, 0, 0))", "Implicit dependences of variables"},
      {"del2(u) = integral(grad(u))", "Argument must be scalar"},
      {"del2(u) = val(cexp(complex(0, u)), 0, 0)",
       "Argument must be scalar\nThis value is complex: take its REAL, IMAG or CABS"},
      {"del2(u) = integral(1, 'nowhere')", "Can't Find Region nowhere"},
      // k is declared and never given a value; the message names it and the region after the
      // operator's name.
      {"div(k*grad(u)) + u = 0",
       "Expression Evaluator has encountered\nan ILLEGAL OPERATOR (Undefined)\nK is declared in "
       "DEFINITIONS without a value, and Region 1, where it is used, gives it none"},
      // In the plane only a vector's third component may stand for a scalar.
      {"del2(u) + vector(1, 2) = 0", kNotAVector},
      {"del2(u) + vector(0, x, 3) = 0", kNotAVector},
      {"del2(u) + complex(1, x) = 0",
       "A Scalar Value is required.\nThis value is complex: take its REAL or IMAG part, or CABS "
       "(the modulus)."}};
  for (const auto& [equation, message] : cases) {
    AnalysedScript script{"variables u definitions k equations " + equation};
    EXPECT_EQ(script.analyse().substr(0, message.size()), message) << equation;
  }
}

TEST(WeakForm, InThePlaneAVectorOutOfItStandsForItsThirdComponent) {
  for (const char* equation :
       {"curl(curl(u)) + vector(0, 0, 1) = 0", "curl((1 + x^2)*curl(u)) = vector(0, 0, y)"}) {
    AnalysedScript script{std::string("variables u equations ") + equation};
    EXPECT_EQ(script.analyse(), "") << equation;
  }
}

/// Puts a natural condition on a joint of the first compartment.
const BcRecord& add_natural(AnalysedScript& script, const std::string& definition) {
  domain& shape = *script.problem.domain;
  const int number = shape.conditions->find_or_add_bc(
      trees::new_node(Op::param, script.symbol(definition).index), BcKind::natural, 1, 0);
  Joint& joint = shape.joints[shape.new_joint_at(0, 0)];
  joint.tag = shape.conditions->find_or_add_tag(LVector{number});
  joint.regions.push(1);
  return (*shape.conditions)[number];
}

TEST(Conditions, TheJacobianOfRadiationMatchesDifferences) {
  AnalysedScript script{
      "coordinates ycylinder variables u definitions g = -u^4 equations del2(u) = 0"};
  const BcRecord& record = add_natural(script, "G");
  ASSERT_EQ(script.analyse(), "");
  EXPECT_TRUE(script.equation().nonlinear);
  DMatrix jacobian;
  script.cell().side_matrix(jacobian, record.bc_jacobian[1][1], 3);
  DVector above, below;
  script.solution.values[1][1] += 1e-5;
  script.cell().side_basis_integral(above, record.bc_residual[1], 3);
  script.solution.values[1][1] -= 2e-5;
  script.cell().side_basis_integral(below, record.bc_residual[1], 3);
  EXPECT_LT(jacobian(1, 1), 0);
  for (int i = 1; i <= above.size(); ++i)
    EXPECT_NEAR(jacobian(i, 1), (above[i] - below[i]) / 2e-5, 1e-6 * -jacobian(1, 1));
}

TEST(Conditions, AFluxIsWeightedByTheTrueAreaOfItsSide) {
  AnalysedScript script{"coordinates sphere2 variables u definitions g = 1 equations del2(u) = 0"};
  const BcRecord& record = add_natural(script, "G");
  ASSERT_EQ(script.analyse(), "");
  Evaluator& evaluator = script.cell();
  load_single_cell(evaluator.element, 3, {{2, 1, 0}, {2.1, 1, 0}, {2, 1.1, 0}});
  evaluator.side_quadrature();
  // Side 3 is part of a cone, side 2 part of a sphere.
  EXPECT_NEAR(evaluator.side_integral(record.bc_residual[1], 3, false),
              (2.1 * 2.1 - 4) / 2 * std::sin(1), 1e-12);
  EXPECT_NEAR(evaluator.side_integral(record.bc_residual[1], 2, false),
              4 * (std::cos(1) - std::cos(1.1)), 1e-12);
}

}  // namespace
}  // namespace quorvex
