// Expressions, calls, definitions and arrays.
#include <numbers>

#include "tests/engine/script/parsed_script.h"

namespace quorvex {
namespace {

TEST(Definitions, ConstantsHaveTheirValues) {
  const std::pair<const char*, double> cases[] = {
      {"b = 2^3^2", 64},
      {"b = -2^2", -4},
      {"b = 8/2/2", 2},
      {"b = 1 - 2 - 3*(4 + .5)", -14.5},
      {"b = 0x10 + 3000000000", 3000000016},
      {"b = MAX(1, 5, 3, 4) + min(7, 3, 2)", 7},
      {"b = SIN(30 DEGREES)", 0.5},
      {"b = IF 1 > 0 THEN IF NOT (2 <= 3) THEN 1 ELSE 2 ELSE 3", 2},
      {"b = IF 1 <> 1 OR 2 /= 3 AND 4 >= 5 THEN 1 ELSE 2", 2},
      {"b = RAMP(0.25, 1, 3, 1)", 2.5},
      {"b = ROUND(1e6*BESSJ(1.7, 2))", 576725},
      {"b = MAGNITUDE(3, 4) + MAGNITUDE(COMPLEX(5, 12))", 18},
      {"b = DOT(VECTOR(1, 2), VECTOR(3, 4, 5)) + YCOMP(6, 7)", 18},
      {"b = CARG(0, 1)", std::numbers::pi / 2},
      {"b = SUM(i, 1, 3, SUM(j, 1, i, i*j))", 25},
      {"b = VERSION + ASK USER('Value?', 2*3)", 13},
      {"b = a = pi", std::numbers::pi},
      {"a  b = 2*a  a = 4", 8},
      {"p = POINT(1, 2) b = DISTANCE(p, (4, 6)) + YCOMP(p)", 7},
      // The name that ends a statement is read before that statement takes effect.
      {"f(a) = a^2  a = 3  b = f(a)", 9},
      {"c = ARRAY FOR a(1, 2) : 2*a  a = 5  b = c[2] + a", 9},
      {"f(x, y) = x - y  g(x) = f(2*x, x)  b = g(f(5, 1))", 4},
      {"a = ARRAY(0 BY 1 TO 2.5)  b = SIZEOF(a) + a[4] + a[3]", 8.5},
      {"a = ARRAY[2]  a[1] = 3  a[2] = 4  c = 2*a  b = SIZEOF(c)", 2},
      {"f = x^2  a = ARRAY VERSUS x(0 BY 0.5 TO 1) : f  b = a[2]", 0.25},
      {"a = ARRAY(1, 2)  m = CONST MATRIX FOR a FOR j(3, 4, 5) : 10*a + j  b = m[2, 3]", 25},
  };
  for (const auto& [definitions, expected] : cases) {
    ParsedScript parsed{std::string("DEFINITIONS ") + definitions};
    ASSERT_EQ(parsed.error, "") << definitions;
    EXPECT_NEAR(parsed.value_of("B"), expected, 1e-15 * std::max(1.0, std::abs(expected)))
        << definitions;
  }
}

TEST(Definitions, FaultsAreRefused) {
  const std::string head = "VARIABLES u DEFINITIONS\n";
  const std::string solid = "COORDINATES cartesian3 VARIABLES u DEFINITIONS\n";
  expect_refusals({
      {head + "a = 1  `a = 2", "Name has already been defined"},
      {head + "a = 1  `a(x) = 2", "Name has already been defined"},
      {head + "`pi = 3", "Name has already been defined"},
      // Names ignore case, so a radius R meets the coordinate r; a coordinate is told so.
      {"COORDINATES ycylinder VARIABLES u DEFINITIONS\nk = 1  `R = 0.5",
       "Name has already been defined\nR is a coordinate of this problem, and names ignore case: "
       "give it another name, such as R0."},
      {"COORDINATES ycylinder VARIABLES `Z", "Name has already been defined\nZ is a coordinate"},
      // So a scale U meets the velocity u.
      {head + "`U = 1",
       "Name has already been defined\nU is a variable of this problem, and names "
       "ignore case: give it another name, such as U0."},
      // A problem in time enters its time t among the coordinates; the line calls it the time.
      {"VARIABLES u EQUATIONS u: dt(u) = del2(u) + SUM(`t, 1, 2, t)",
       "Name has already been defined\nT is the time of this problem, and names ignore case"},
      {head + "f(a, `a) = 1", "Name has already been defined"},
      {head + "f(a,b,c,d,e,g,h,i,`j) = 1", "A function may have at most 8 arguments"},
      {head + "f(a) = a  b = `a", "Undefined Name: A\n"},
      {head + "f(a) = a  b = f(1, 2`)", "Wrong number of arguments"},
      {head + "f(x) = `f(x - 1)", "Recursive Definition of F"},
      {head + "a  a = a + 1", "Recursive Definition of A"},
      {head + "a  b = a  a = b  c = a", "Recursive definition of A\n->A\n"},
      {head + "a = ARRAY(1, 2)  b = a[1]  a[1] = b", "Recursive definition of A"},
      {head + "`sin = 1", "Attempting to redefine a built-in function name."},
      {head + "a = IF x > 0 THEN `1", "'ELSE' Clause Required."},
      {head + "a = CONST(`x + 1)", "A Constant value is required"},
      {head + "a = SUM(i, 1, 2, BESSJ(`i, x))", "A Constant value is required"},
      {head + "a = `SIN(x, y)", "Wrong Number of Arguments"},
      {head + "a = SIN(1, 2, 3, 4`)", "Wrong Number of Arguments"},
      {head + "a = `SIN('x')", "Illegal Function Call"},
      {head + "a = `MAGNITUDE(x)", "Illegal argument type"},
      {head + "a = `CEXP(x)", "Complex argument required"},
      {head + "a = `SPACE_ERROR(u + 1)", "Variable Name required"},
      {head + "a = NORMAL(u, `'b')", "String Parameter is Illegal"},
      {head + "a = DIFF(u, `x)", "The name of a VARIABLE is required"},
      {head + "a = JUMP(`x)", "The name of a VARIABLE is required"},
      {head + "a = u`#1", "This form is allowed only in time-dependent problems."},
      {head + "a = t + u#`4", "Illegal time index"},
      {head + "t = 1  a = `dt(u)", "Duplicate use of time variable T"},
      {"VARIABLES T EQUATIONS T: `dt(T) = del2(T)",
       "Duplicate use of time variable T\nT is already a name of the script (names ignore case), "
       "and a problem in time needs it for the time: give the other a new name."},
      {head + "a = `LAMBDA",
       "LAMBDA is reserved for eigenvalue problems\nSELECT MODES = 4, say, before the equations "
       "makes the problem one of eigenvalues, and LAMBDA stands for each of them."},
      {head + "a = `VOLJ", "Undefined Name: VOLJ"},
      {head + "a = AREA_INTEGRAL(u, 1, 2`)", "Wrong Number of Arguments"},
      {head + "a = SURF_INTEGRAL(`u, 1, 'a', 'b')", "Allowed in 3D Only"},
      {head + "a = GLOBALMAX(u, 'a', 1`)", "ILLEGAL FUNCTION IN FCALL3si !"},
      {head + "f(a) = VAL(`a*u, 1, 2)", "Use EVAL here"},
      {head + "a = LOOKUP(`x, 1, 2)", "LOOKUP must reference a TABLE"},
      {solid + "a = VAL(u, `1, 2)", "A point in three dimensions needs three coordinates"},
      {solid + "a = EVAL(u, `1, 2)", "A point in three dimensions needs three coordinates"},
      {head + "a = VAL(u, `0.5, 0.5, 7)",
       "Geometry is not 3D\nA point of a plane problem has two coordinates, (x, y)."},
      {head + "p = POINT(1, 2, 3)  a = VAL(u, `p)", "Geometry is not 3D\nA point of a plane"},
      {solid + "p = POINT(1, 2)  a = VAL(u, `p)", "A point in three dimensions needs three"},
      {head + "p = POINT`(1)",
       "Geometry is not 1D\nA point of a plane problem has two coordinates, (x, y)."},
      {solid + "p = POINT`(1)",
       "Geometry is not 1D\nA point in three dimensions has three coordinates, (x, y, z)."},
      {head + "a = ARRAY[3](`1, 2)", "Incompatible ARRAY Length (3 : 2)"},
      {head + "a = ARRAY[`-1]", "A Size cannot be negative"},
      {head + "a = ARRAY[`1e10]", "Value is out of range"},
      {head + "a = ARRAY(1 BY 0 TO `2)", "Empty List"},
      {head + "a = ARRAY(1 BY 1e-9 TO `2)", "Too Many Elements"},
      {head + "a = ARRAY[2]  a[`0] = 1", "Invalid ARRAY Index"},
      {head + "a = CONST ARRAY(1, `x)", "A Constant value is required"},
      {head + "m = MATRIX((1, 2), (`3))", "Incompatible Row Length (2 : 1)"},
      {head + "m = MATRIX((1, 2))  a = `m[*, 1]", "This Feature is currently Unimplemented"},
      {head + "a = 1  b = a`[1]", "Name is not an ARRAY"},
      {head + "a = t  b = `STAGED(1, 2)", "Time Dependent Problems Cannot Be Staged."},
      {"SELECT stages = 3 DEFINITIONS a = STAGED(1, 2`)",
       "Not Enough STAGE Values.\nSTAGED gives 2, and SELECT STAGES asks for 3."},
      {head + "REPEAT i = 1 BY `1e299*1e299 TO 5 ENDREPEAT", "The Increment never reaches"},
      {head + "a = ARRAY(1 BY `1 TO 1e299*1e299)", "The Increment never reaches"},
  });
}

// The order of a Bessel function is fixed when the script is read. One that a SUM's index or a
// function's argument would give is refused with the way out; any other that is not constant, such
// as a coordinate, with the bare message.
TEST(Definitions, ABesselOrderKnownOnlyLaterIsExplained) {
  const std::string hint =
      " is a whole number fixed when the script is read, and the index of a SUM or the argument of "
      "a function defined in DEFINITIONS is not: write the terms out, ";
  const struct {
    const char* script;
    std::string error;
  } cases[] = {
      {"DEFINITIONS a = SUM(n, 0, 3, BESSJ(n, 2))",
       "A Constant value is required\nThe order of BESSJ" + hint + "BESSJ(0, x) + BESSJ(1, x)..."},
      {"DEFINITIONS h(n, z) = COMPLEX(BESSJ(0, z), BESSY(n, z))",
       "A Constant value is required\nThe order of BESSY" + hint + "BESSY(0, x) + BESSY(1, x)..."},
      {"DEFINITIONS a = BESSK(x, 2)", "A Constant value is required"},
  };
  for (const auto& [script, error] : cases) EXPECT_EQ(ParsedScript{script}.error, error) << script;
  EXPECT_EQ(ParsedScript{"DEFINITIONS a = SUM(n, 0, 3, BESSI(2, n))"}.error, "");
}

TEST(Definitions, NumbersOfFunctionsAndArraysAreNotCut) {
  std::string text = "DEFINITIONS a = ARRAY[70000]  a[70000] = 4\n";
  for (int i = 1; i <= 2100; ++i) text += format_text("f%d(x) = x + %d\n", i, i);
  ParsedScript parsed{text + "b = f2100(1) + f2047(0) + a[70000]"};
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.value_of("B"), 2101 + 2047 + 4);
}

TEST(Definitions, StagedValuesAreConsecutiveRecords) {
  // ERRLIM becomes a parameter in the middle of the list.
  ParsedScript parsed{"DEFINITIONS a = STAGED(7, ERRLIM, 3 BY -1 TO 1, OFF)  b = STAGED(1, 2)"};
  ASSERT_EQ(parsed.error, "");
  const double expected[] = {7, parsed.problem.controls.errlim, 3, 2, 1, 0};
  for (int number = parsed.symbol("A").index; const double value : expected)
    EXPECT_EQ(parsed.value(parsed.problem.formulas.parameters[number++].definition), value);
  EXPECT_EQ(parsed.problem.stage_count_seen, 2);
}

TEST(Definitions, NonlocalCallsShareRecordsByTheirSelectors) {
  ParsedScript parsed{R"(VARIABLES u DEFINITIONS a = ARRAY[2]
      REPEAT i = 1 TO 2 a[i] = INTEGRAL(u, i) ENDREPEAT
      b = VOL_INTEGRAL(u, 1 + 1)  c = LINE_INTEGRAL(u, 'rim', 3)
      top = GLOBALMAX(u)  top_y = GLOBALMAX_Y(u)  edge = XBOUNDARY('rim', 0.5)
      f(s) = s^2  once = INTEGRAL(f(u))  g(s) = INTEGRAL(s*u)  probe = VAL(f(u), 1, 2))"};
  ASSERT_EQ(parsed.error, "");
  const auto node = [&](const char* name) { return parsed.parameter(name).definition.get(); };
  const FitList& fits = parsed.problem.formulas.fits;
  EXPECT_EQ(fits[1].first_number, 1);
  EXPECT_EQ(fits[2].first_number, 2);
  EXPECT_EQ(node("B")->index, 2);

  const FitRecord& line = fits[node("C")->index];
  EXPECT_EQ(line.selectors, (std::vector<std::string>{"rim", ""}));
  EXPECT_EQ(std::pair(line.first_number, line.second_number), std::pair(0, 3));
  EXPECT_EQ(node("TOP_Y")->index, node("TOP")->index);
  EXPECT_EQ(node("TOP_Y")->qualifier(1), 2);
  EXPECT_EQ(fits[node("EDGE")->index].expression->leaf(2)->value, 0.5);
  EXPECT_FALSE(fits[node("ONCE")->index].per_call);
  EXPECT_TRUE(fits[node("G")->index].per_call);
}

TEST(Definitions, OnlyVolumeIntegralsCarryTheMetricWeight) {
  ParsedScript parsed{
      "COORDINATES ycylinder DEFINITIONS v = VOL_INTEGRAL(1)  a = AREA_INTEGRAL(1)"};
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.problem.formulas.fits[1].expression->RHSClass, RhsClass::Coordex);
  EXPECT_EQ(parsed.value(parsed.problem.formulas.fits[2].expression), 1);
}

}  // namespace
}  // namespace quorvex
