// Variables, initial values, equations and constraints.
#include "tests/engine/script/parsed_script.h"

namespace quorvex {
namespace {

std::vector<int> listed(const NVector& list) { return {list.begin(), list.end()}; }

TEST(Variables, CompositesExpandIntoNumberedParts) {
  ParsedScript parsed{
      R"(VARIABLES c(0.1) = COMPLEX(cr, ci), v(ORDER=1, ERRWEIGHT=3) = VECTOR(0, b, w)
      a(QUADRATIC) = ARRAY[2] xm = MOVE(x) GLOBAL VARIABLES g = ARRAY[2])"};
  ASSERT_EQ(parsed.error, "");
  const PDEData& problem = parsed.problem;
  std::string names;
  for (const Variable& variable : problem.variables) names += variable.name + " ";
  EXPECT_EQ(names, "CR CI B W A_1 A_2 XM G_1 G_2 ");
  EXPECT_EQ(std::pair(problem.nvars, problem.nglobals), std::pair(7, 2));
  EXPECT_EQ(problem.variables[2].threshold, 0.1);
  EXPECT_EQ(parsed.symbol("V").components, (std::array{0, 3, 4}));
  EXPECT_EQ(problem.variables[4].component, 3);
  EXPECT_EQ(problem.variables[4].requested_order, 1);
  EXPECT_EQ(problem.variables[4].error_weight, 3);
  EXPECT_EQ(problem.variables[6].requested_order, 2);
  EXPECT_EQ(problem.mesh_motion_vars[1], 7);
  EXPECT_EQ(parsed.symbol("G_1").kind, IdKind::global);
}

TEST(Equations, AreFiledIntoSolveSets) {
  ParsedScript parsed{R"(VARIABLES c = COMPLEX(cr, ci) v = VECTOR(a, b) u GLOBAL VARIABLES g
      INITIAL VALUES c = COMPLEX(1, 2), dt(u) = 3
      INITIAL EQUATIONS u: u = 1 THEN g: g = 2
      EQUATIONS c: del2(c) = 0
      THEN START_ITERATION v: v = grad(u) THEN u: dt(u) = a END_ITERATION
      FINALLY g: g = 1
      CONSTRAINTS INTEGRAL(u) - INTEGRAL(a) = 1)"};
  ASSERT_EQ(parsed.error, "No Time Range Has been Specified");
  const PDEData& problem = parsed.problem;
  EXPECT_EQ(listed(problem.initial_sets), (std::vector{1, 2}));
  EXPECT_EQ(listed(problem.solve_list), (std::vector{3, 4, 5, 6}));
  EXPECT_EQ(listed(problem.iteration_sets), (std::vector{4, 5}));
  EXPECT_EQ(listed(problem.solve_sets[4].DoVars), (std::vector{3, 4}));
  EXPECT_EQ(listed(problem.constraint_eqs), (std::vector{9}));

  const EquationVector& equations = problem.formulas.equations;
  EXPECT_EQ(equations[4].raw_equation->op, Op::imagpart);
  EXPECT_EQ(equations[6].raw_equation->op, Op::vycomp);
  EXPECT_EQ(equations[8].kind, EquationKind::global);
  for (const EquationRecord& equation : equations)
    EXPECT_EQ(equation.time_dependent, equation.number == 7);
  EXPECT_EQ(parsed.value(problem.formulas.initial_values[2]), 2);
  EXPECT_EQ(parsed.value(problem.formulas.initial_dt[5]), 3);
}

TEST(Equations, FaultsAreRefused) {
  const std::string one = "VARIABLES u EQUATIONS ", two = "VARIABLES u v EQUATIONS ";
  expect_refusals({
      {"VARIABLES u `u", "Name has already been defined"},
      {"VARIABLES c = COMPLEX(a, `a)", "Name has already been defined"},
      {"VARIABLES a_2 `a = ARRAY[3]", "Name has already been defined"},
      {"VARIABLES u `VARIABLES v", "This SECTION may not be duplicated"},
      {"VARIABLES u DEFINITIONS `GLOBAL VARIABLES g", "Section Must follow VARIABLES"},
      {"VARIABLES u(`QUARTIC)", "Illegal Qualifier"},
      {"VARIABLES u = MOVE(`q)", "Coordinate Name Required"},
      {"VARIABLES u = ARRAY[2] DEFINITIONS a = `u[3]", "Undefined Name"},
      {"VARIABLES u INITIAL VALUES `sin(u) = 0", "Illegal Function reference"},
      {one + "u = 1 `u = 2", "Too Many Equations"},
      {one + "u = 1 `= 2", "Second Equal Sign"},
      {one + "`THEN u = 1", "Empty Equation List"},
      {one + "u: u = 1 THEN `u: u = 2", "This Variable already has an associated Equation"},
      {one + "`x: u = 1", "The name of a VARIABLE is required"},
      {one + "`u[1]: u = 1", "Variable Array name required"},
      {one + "u = 1 CONSTRAINTS `2*INTEGRAL(u) = 1", "Only Integrals may be constrained"},
      {two + "`u = 1", "Each equation must identify its primary variable"},
      {two + "u: u = 1", "Variable V is not associated with any Equation."},
      {"VARIABLES v = VECTOR(a, b) EQUATIONS v: a = `1", "Using a scalar equation"},
  });
}

}  // namespace
}  // namespace quorvex
