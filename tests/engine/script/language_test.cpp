// Tokens, includes, syntax errors, loops and strings.
#include "baselib/runtime/thread.h"
#include "tests/engine/script/parsed_script.h"
#include "tests/support/scratch_folder.h"

namespace quorvex {
namespace {

TEST(Language, FaultsAreReportedWhereTheyStand) {
  expect_refusals({
      {"DEFINITIONS\n  a = 2^`-1", "Quorvex grammar does not allow '<minus>' in this location.\n"},
      {"DEFINITIONS a = 2*`-1", "Quorvex grammar does not allow '<minus>'"},
      {"VARIABLES `direction", "Quorvex grammar does not allow 'DIRECTION'"},
      {"VARIABLES `sin", "The built-in function SIN cannot be used here."},
      {"DEFINITIONS f(a) = a VARIABLES `f", "The user-defined function F cannot be used here."},
      {"DEFINITIONS a = `[1]", "Illegal symbol encountered in input:  <[>\nVersion 6"},
      {"TITLE 'a' END `(", "Quorvex grammar does not allow '<(>'"},
      {"INITIAL `1",
       "Quorvex grammar does not allow '<integer>' in this location.\nAllowable symbols are:\n"
       "EQUATIONS\nSELECT\nVALUE\nVALUES\n"},
      {"TITLE `'open", "Un-terminated String"},
      {"TITLE 'a'\n `{ open { } ", "Un-terminated Comment"},
      {"TITLE 'a' `}", "Illegal Character"},
      {"DEFINITIONS a = `12345678901234567890", "Integer Overflow"},
      {"DEFINITIONS `#foo", "Quorvex grammar does not allow '<character>'"},
      {"DEFINITIONS #include 'no'+'where'`", "Missing Include File\nnowhere"},
      {"DEFINITIONS `ENDREPEAT", "ENDREPEAT has no matching REPEAT"},
      {"DEFINITIONS REPEAT i = 0 BY `0 TO 5 ENDREPEAT", "Loop Increment is ZERO"},
      {"DEFINITIONS REPEAT i = 1 BY `1e-20 TO 5 ENDREPEAT", "The Increment never reaches"},
      {"VARIABLES u REPEAT `u = 1 TO 2 ENDREPEAT", "Name has already been defined"},
      {"DEFINITIONS a = 1 COORDINATES `cartesian1", "SECTION OUT OF ORDER"},
      {"COORDINATES `polar", "BAD COORDINATE SPECIFIER"},
      {"COORDINATES `cartesian2(a)", "Not all coordinates are named."},
      {"COORDINATES cartesian2(a, `'a')", "Duplicate coordinate name"},
      {"COORDINATES cartesian2(x, `dx)", "Coordinate name 'DX' Conflicts with use of the name"},
      // A derivative or component whose name a coordinate holds is refused at that coordinate,
      // wherever it stands; one that another pair of names makes too, at its own coordinate.
      {"COORDINATES cartesian2(`dx, x)",
       "The derivative DX Conflicts with use of the name as a Coordinate\nA derivative is named "
       "D"},
      {"COORDINATES cartesian3(`dx, x, ddx)", "The derivative DX Conflicts"},
      {"COORDINATES cartesian3(x, `xxcomp, y)",
       "The component XXCOMP Conflicts with use of the name as a Coordinate"},
      {"COORDINATES cartesian2(x, `xx)",
       "The derivative DXX Conflicts with use of the name as a DifferentialOp"},
      {"COORDINATES cartesian3(x, y, `dxy)",
       "Coordinate name 'DXY' Conflicts with use of the name"},
      // A quoted name that spells a word of the language could never name the coordinate.
      {"COORDINATES cartesian2(`'pi', y)", "Coordinate name 'PI' is a word of the language\nPI "},
      {"COORDINATES ycylinder(r, `'sin')", "Coordinate name 'SIN' is a word of the language"},
      {"COORDINATES cartesian2(x, `'lambda')", "Coordinate name 'LAMBDA' is a word of the"},
      {"DEFINITIONS a = t `END", "No Time Range Has been Specified"},
      // VAL's point is fixed as the script is read; one that moves is sent to EVAL.
      {"VARIABLES u DEFINITIONS a = VAL(u, 0.5, 2`*x)",
       "A Constant value is required\nVAL takes its point once, as the script is read: a point "
       "that moves"},
  });
}

// Words such as RADIUS, LOAD or TIME belong to the language, and a user who names something by one
// of them is told so, where the grammar would allow a name there.
TEST(Language, AKeywordWrittenAsANameIsSaidToBeOne) {
  const std::string said = " is a keyword of the script language and cannot be used as a name.";
  const struct {
    const char* script;
    const char* word;
  } named[] = {
      {"VARIABLES u, `direction", "DIRECTION"},
      {"DEFINITIONS\n  `radius = 0.5", "RADIUS"},
      {"DEFINITIONS f(`load) = 2", "LOAD"},
      {"DEFINITIONS REPEAT `start = 1 TO 2 ENDREPEAT", "START"},
      {"DEFINITIONS a = 1 + `range", "RANGE"},
      // Written as a name, NEUMANN is not a condition gone wrong.
      {"DEFINITIONS\n  `neumann = 1", "NEUMANN"},
  };
  for (const auto& [script, word] : named) {
    // The grammar's message comes whole and first, with its list of symbols; the keyword line ends
    // it.
    const std::string first = "Quorvex grammar does not allow '" + std::string(word) + "'";
    expect_refusals({{script, first + " in this location.\n"}});
    std::string text = script;
    text.erase(text.find('`'), 1);
    const std::string error = ParsedScript{text}.error;
    const std::size_t list = error.find('\n') + 1;
    EXPECT_TRUE(error.compare(list, 12, "Some of the ") == 0 ||
                error.compare(list, 22, "Allowable symbols are:") == 0)
        << error;
    EXPECT_TRUE(error.ends_with(word + said + "\n")) << error;
  }
  // Where no name may stand, a keyword out of place is no name that went wrong; nor is the head of
  // the next section, or END, after a line left unfinished.
  for (const auto& [script, word] : {std::pair{"TITLE VALUE", "VALUE"},
                                     {"DEFINITIONS a =\nEQUATIONS", "EQUATIONS"},
                                     {"DEFINITIONS a = 2*\nTIME 0 TO 1", "TIME"},
                                     {"VARIABLES u EQUATIONS u: div(grad(u)) =\nEND", "END"}}) {
    const ParsedScript misplaced{script};
    ASSERT_TRUE(misplaced.error.starts_with("Quorvex grammar does not allow '" + std::string(word)))
        << misplaced.error;
    EXPECT_EQ(misplaced.error.find(said), std::string::npos) << misplaced.error;
  }
}

// An angle's unit written after a value of its own, where the grammar would read a word as a
// name (L = 5 cm), was meant as a unit: the user is told where it may stand, not that it is no
// name. After a function's argument and an arc's ANGLE it converts.
TEST(Language, AnAngleUnitOutOfPlaceIsShownWhereItGoes) {
  const std::string hint =
      " may follow the argument of a function, as in sin(30 %s), and the ANGLE of an arc;\n"
      "anywhere else an angle is a number of radians: write 30 degrees as 30*pi/180.\n";
  for (const auto& [script, word] : {std::pair{"DEFINITIONS\n  a = 30 `degrees", "DEGREES"},
                                     {"DEFINITIONS\n  a = 2*pi `radians", "RADIANS"},
                                     {"DEFINITIONS\n  a = 1 + 30 `DEGREES*x", "DEGREES"}}) {
    const std::string first = "Quorvex grammar does not allow '" + std::string(word) + "'";
    expect_refusals({{script, first + " in this location.\n"}});
    std::string text = script;
    text.erase(text.find('`'), 1);
    const std::string error = ParsedScript{text}.error;
    const std::string unit = word == std::string("DEGREES") ? "degrees" : "radians";
    EXPECT_TRUE(error.ends_with(word + format_text(hint.c_str(), unit.c_str()))) << error;
    EXPECT_EQ(error.find("cannot be used as a name"), std::string::npos) << error;
  }
  for (const char* script : {"DEFINITIONS a = sin(30 degrees) b = cos(pi/3 radians)",
                             "BOUNDARIES REGION 1 START (1, 0) ARC (CENTER = 0, 0) ANGLE = 90 "
                             "DEGREES LINE TO (0, 0) TO CLOSE"})
    EXPECT_EQ(ParsedScript{script}.error, "") << script;
}

// A word that names nothing, written before a parenthesis, was meant as a function; the grammar
// reads it as the name of a new definition and faults at the parenthesis, and a line after its
// message says what the word is not. A defined value so written gets no such line.
TEST(Language, AnUnknownFunctionIsSaidToBeNone) {
  const std::string line =
      " is neither a built-in function nor one defined above; the functions are listed in the help "
      "on operators and functions.\n";
  for (const auto& [script, word] :
       {std::pair{"DEFINITIONS\n  a = asinh`(2)", "ASINH"},
        {"VARIABLES u DEFINITIONS k = 2\n  q = ERFINV`(0.5)*k", "ERFINV"}}) {
    expect_refusals({{script, "Quorvex grammar does not allow '<(>' in this location.\n"}});
    std::string text = script;
    text.erase(text.find('`'), 1);
    const std::string error = ParsedScript{text}.error;
    EXPECT_TRUE(error.ends_with(word + line)) << error;
  }
  const std::string error = ParsedScript{"DEFINITIONS k = 2  a = k(2)"}.error;
  ASSERT_TRUE(error.starts_with("Quorvex grammar does not allow '<(>'")) << error;
  EXPECT_EQ(error.find(line), std::string::npos) << error;
  // Inside a product the name is taken as a value before the parenthesis is reached; only the
  // parenthesis read ahead tells that a function was meant.
  expect_refusals({{"DEFINITIONS a = 2*`foo(2)", "Undefined Name: FOO\nFOO" + line},
                   {"DEFINITIONS a = 2*`foo + 1", "Undefined Name: FOO\n"}});
  EXPECT_EQ(ParsedScript{"DEFINITIONS a = 2*foo + 1"}.error, "Undefined Name: FOO\n");
}

// A choice written inside a larger value or where a plain value is read (a REPORT, the point of
// VAL) is shown the parentheses that make it a value of its own, not called a keyword used as a
// name; in parentheses it parses there.
TEST(Language, AChoiceInsideAValueIsShownItsParentheses) {
  const std::string hint =
      "A choice IF ... THEN ... ELSE is a value of its own: inside a larger value, or where a "
      "plain value is read (a REPORT, the point of VAL), put it in parentheses: 1 + (IF x > 0 "
      "THEN 1 ELSE 2).\n";
  const std::string report = "VARIABLES u PLOTS SUMMARY REPORT ";
  // Each script with the choice bare, the fault marked, and with it in parentheses.
  const std::pair<std::string, std::string> cases[] = {
      {"DEFINITIONS a = 1 + `IF x > 0 THEN 1 ELSE 2",
       "DEFINITIONS a = 1 + (IF x > 0 THEN 1 ELSE 2)"},
      {"VARIABLES u EQUATIONS u: div(grad(u)) + `IF x > 0.5 THEN 1 ELSE 2 = 0",
       "VARIABLES u EQUATIONS u: div(grad(u)) + (IF x > 0.5 THEN 1 ELSE 2) = 0"},
      {report + "`IF 1 > 0 THEN 2 ELSE 3", report + "(IF 1 > 0 THEN 2 ELSE 3)"},
      {report + "VAL(u, `IF 1 > 0 THEN 0.2 ELSE 0.3, 0.5)",
       report + "VAL(u, (IF 1 > 0 THEN 0.2 ELSE 0.3), 0.5)"},
  };
  for (const auto& [bare, enclosed] : cases) {
    expect_refusals({{bare, "Quorvex grammar does not allow 'IF' in this location.\n"}});
    std::string text = bare;
    text.erase(text.find('`'), 1);
    const std::string error = ParsedScript{text}.error;
    EXPECT_TRUE(error.ends_with(hint)) << error;
    EXPECT_EQ(error.find("cannot be used as a name"), std::string::npos) << error;
    EXPECT_EQ(ParsedScript{enclosed}.error, "") << enclosed;
  }
}

// A derivative along a Cartesian coordinate that the problem lacks, written as a function, is
// told the names of the problem's own derivatives; a derivative the problem has is no fault.
TEST(Language, AForeignDerivativeIsShownTheProblemsOwn) {
  const std::string equation = " VARIABLES u EQUATIONS u: div(grad(u)) + ";
  for (const auto& [coordinates, derivative, line] :
       {std::tuple{"sphere1", "dx",
                   "DX is no derivative in this problem, whose coordinates are "
                   "R: their derivatives are written DR(u), DRR(u) and so on.\n"},
        {"ycylinder", "dxz",
         "DXZ is no derivative in this problem, whose coordinates are R and "
         "Z: their derivatives are written DR(u), DRR(u) and so on.\n"},
        {"cartesian1", "dy",
         "DY is no derivative in this problem, whose coordinates are X: "
         "their derivatives are written DX(u), DXX(u) and so on.\n"},
        {"cartesian2", "dz",
         "DZ is no derivative in this problem, whose coordinates are X and "
         "Y: their derivatives are written DX(u), DXX(u) and so on.\n"}}) {
    const std::string script =
        std::string("COORDINATES ") + coordinates + equation + "`" + derivative + "(u) = 0";
    const std::string name = std::string(line).substr(0, std::string(line).find(' '));
    expect_refusals({{script, "Undefined Name: " + name + "\n" + line}});
  }
  EXPECT_EQ(ParsedScript{"COORDINATES sphere1" + equation + "dr(u) = 0"}.error, "");
  const std::string other = ParsedScript{"COORDINATES sphere1" + equation + "dq(u) = 0"}.error;
  EXPECT_NE(other.find("DQ is neither a built-in function"), std::string::npos) << other;
}

// A vector, complex or tensor constructor where only a scalar may stand (the parts of another
// constructor, a size) is told so, not called a keyword used as a name; as a name it still is one.
TEST(Language, AConstructorWhereAScalarIsWantedIsSaidToBeOutOfPlace) {
  const std::string scalar =
      ", and only a scalar may stand here: the parts of COMPLEX and VECTOR, sizes, ranges and "
      "comparisons are scalars.\n";
  const std::string keyword = " is a keyword of the script language and cannot be used as a name.";
  for (const auto& [script, said] :
       {std::pair{"DEFINITIONS c = COMPLEX(`vector(1, 0), vector(0, 0))", "VECTOR makes a vector"},
        {"DEFINITIONS c = VECTOR(`complex(1, 0), 0)", "COMPLEX makes a complex value"},
        {"DEFINITIONS c = ARRAY[`unormal]", "UNORMAL makes a vector"}}) {
    expect_refusals({{script, "Quorvex grammar does not allow '"}});
    std::string text = script;
    text.erase(text.find('`'), 1);
    const std::string error = ParsedScript{text}.error;
    EXPECT_TRUE(error.ends_with(said + scalar)) << error;
    EXPECT_EQ(error.find(keyword), std::string::npos) << error;
  }
  EXPECT_TRUE(ParsedScript{"VARIABLES u, vector"}.error.ends_with("VECTOR" + keyword + "\n"));
  EXPECT_EQ(ParsedScript{"DEFINITIONS c = 1 + vector(1, 0)  d = sin(vector(1, 0))"}.error, "");
}

// TRANSFER reads like TABLE but is a statement that defines the names it lists; written as the
// value of a definition it is shown its form, not called a keyword used as a name.
TEST(Language, ATransferWrittenAsAValueIsShownItsForm) {
  for (const std::string word : {"TRANSFER", "TRANSFERMESH"}) {
    const std::string script = "DEFINITIONS\n  temp = `" + word + "('heat.xfr', temp)";
    expect_refusals(
        {{script, "Quorvex grammar does not allow '" + word + "' in this location.\n"}});
    std::string text = script;
    text.erase(text.find('`'), 1);
    const std::string error = ParsedScript{text}.error;
    EXPECT_TRUE(
        error.ends_with(word +
                        " is a statement of its own in DEFINITIONS, which defines the names "
                        "it lists: write " +
                        word + "('file', temp), not temp = " + word + "('file', temp).\n"))
        << error;
  }
}

// VOID belongs to a region in a layer; written where a plane domain wants a hole, the grammar's
// message is followed by the form it takes and by the name of a plane hole. Out of place in an
// extrusion the grammar's message stands alone, and in its place nothing refuses it.
TEST(Language, AVoidOutOfALayerIsShownItsForm) {
  const std::string plane =
      "BOUNDARIES REGION 1 START (0, 0) LINE TO (2, 0) TO (2, 2) TO CLOSE\n"
      "  `VOID START (0.5, 0.5) LINE TO (1, 0.5) TO (1, 1) TO CLOSE";
  expect_refusals({{plane, "Quorvex grammar does not allow 'VOID' in this location.\n"}});
  std::string text = plane;
  text.erase(text.find('`'), 1);
  EXPECT_TRUE(ParsedScript{text}.error.ends_with(
      "VOID empties a region in one layer of an extrusion: REGION 2 LAYER 'upper' VOID START (0, "
      "0) ... A hole in a plane domain is an EXCLUDE path.\n"))
      << ParsedScript{text}.error;
  const ParsedScript layered{
      "COORDINATES cartesian3 EXTRUSION SURFACE z = 0 LAYER 'upper' SURFACE z = 1\n"
      "BOUNDARIES REGION 1 START (0, 0) LINE TO (2, 0) TO (2, 2) TO CLOSE\n"
      "  REGION 2 LAYER 'upper' VOID START (0.5, 0.5) LINE TO (1, 0.5) TO (1, 1) TO CLOSE"};
  EXPECT_EQ(layered.error, "");
  const ParsedScript misplaced{
      "COORDINATES cartesian3 EXTRUSION SURFACE z = 0 LAYER 'upper' SURFACE z = 1\n"
      "BOUNDARIES REGION 1 START (0, 0) LINE TO (2, 0) TO (2, 2) TO CLOSE\n"
      "  VOID START (0.5, 0.5) LINE TO (1, 0.5) TO (1, 1) TO CLOSE"};
  EXPECT_TRUE(misplaced.error.starts_with("Quorvex grammar does not allow 'VOID'"))
      << misplaced.error;
  EXPECT_EQ(misplaced.error.find("EXCLUDE"), std::string::npos) << misplaced.error;
}

// A section head with a letter wrong or missing is read as a name, and the fault shows at it or at
// the word after it; the line after the grammar's message names the head that was meant. A name
// near no head, a head in the wrong place, a keyword that stands where the grammar takes it and a
// declared name get no such line.
TEST(Language, AMisspeltSectionHeadIsNamed) {
  const struct {
    const char* script;
    const char* line;
  } slips[] = {
      {"VARIABLES u EQUATIONS u: div(grad(u)) = 0\nBOUNDRIES\n  REGION 1",
       "BOUNDRIES on line 2 is no section name: did you mean BOUNDARIES?\n"},
      {"VARIABLES u\nEQUATION\n  u: div(grad(u)) = 0",
       "EQUATION on line 2 is no section name: did you mean EQUATIONS?\n"},
      {"VARIABLES u EQUATIONS u: div(grad(u)) = 0\nPLOT\n  CONTOUR(u)",
       "PLOT on line 2 is no section name: did you mean PLOTS?\n"},
      {"TITLE 'a'\nDEFINITONS\n  k = 1",
       "DEFINITONS on line 2 is no section name: did you mean "
       "DEFINITIONS?\n"},
      {"VARIABLES u EQUATIONS u: div(grad(u)) = 0\nSHAPES\n  REGION 1", ""},
      {"DEFINITIONS a = 2*\nPLOTS", ""},
      {"DEFINITIONS a = 2*\nBOUNDARY CONDITIONS", ""},
      {"VARIABLES u EQUATIONS u: div(grad(u)) = 0\nBOUNDARIES\n  REGION 1\n    USE MATERIAL steel",
       ""},
      {"VARIABLES u DEFINITIONS time1 = 2\nEQUATIONS\n  u: div(grad(u)) = 2*\n    time1 time1", ""},
  };
  for (const auto& [script, line] : slips) {
    const std::string error = ParsedScript{script}.error;
    ASSERT_TRUE(error.starts_with("Quorvex grammar does not allow")) << script << ": " << error;
    if (*line)
      EXPECT_TRUE(error.ends_with(line)) << error;
    else
      EXPECT_EQ(error.find("no section name"), std::string::npos) << error;
  }
}

// A definition written as if it took arguments is told how to ask for its value at a point; a
// user function takes its arguments, and a parenthesis out of place after a number gets no line.
TEST(Language, ADefinitionCalledAsAFunctionIsToldOfEval) {
  const std::string head =
      "VARIABLES u DEFINITIONS exact = x^2 f(a) = 2*a EQUATIONS u: del2(u) = 0 "
      "BOUNDARIES REGION 1 START (0, 0) LINE TO (1, 0) TO (1, 1) TO CLOSE "
      "PLOTS SUMMARY ";
  const std::string line =
      "EXACT is a definition, not a function: its value at a point is EVAL(EXACT, x, y), a "
      "product with it is written EXACT*(...), and a definition with arguments is written "
      "f(a, b) = a*b.\n";
  const std::string called = ParsedScript{head + "REPORT exact(0.5) END"}.error;
  ASSERT_TRUE(called.starts_with("Quorvex grammar does not allow '<(>'")) << called;
  EXPECT_TRUE(called.ends_with(line)) << called;
  EXPECT_EQ(ParsedScript{head + "REPORT f(0.5) REPORT EVAL(exact, 0.5, 0.5) END"}.error, "");
  const std::string number = ParsedScript{head + "REPORT 2(0.5) END"}.error;
  ASSERT_TRUE(number.starts_with("Quorvex grammar does not allow '<(>'")) << number;
  EXPECT_EQ(number.find("not a function"), std::string::npos) << number;
}

// The point of the EVAL shown has as many coordinates as the problem, since a shorter one is
// refused.
TEST(Language, TheEvalShownForADefinitionHasTheProblemsCoordinates) {
  const std::string plane = "BOUNDARIES REGION 1 START (0, 0) LINE TO (1, 0) TO (1, 1) TO CLOSE ";
  const std::tuple<std::string, std::string, const char*> cases[] = {
      {"COORDINATES cartesian1 ", "BOUNDARIES REGION 1 START (0) LINE TO (1) ", "EVAL(EXACT, x),"},
      {"", plane, "EVAL(EXACT, x, y),"},
      {"COORDINATES cartesian3 ", "EXTRUSION z = 0, 1 " + plane, "EVAL(EXACT, x, y, z),"}};
  for (const auto& [coordinates, domain, eval] : cases) {
    const std::string error = ParsedScript{coordinates +
                                           "VARIABLES u DEFINITIONS exact = x^2 EQUATIONS "
                                           "u: del2(u) = 0 " +
                                           domain + "PLOTS SUMMARY REPORT exact(0.5) END"}
                                  .error;
    EXPECT_NE(error.find(std::string("its value at a point is ") + eval), std::string::npos)
        << coordinates << error;
  }
}

TEST(Language, ALayerValueAfterThePathIsSentBeforeIt) {
  const std::string head =
      "COORDINATES cartesian3 VARIABLES u DEFINITIONS k = 1 EQUATIONS u: div(k*grad(u)) = 0 "
      "EXTRUSION SURFACE z = 0 LAYER 'base' SURFACE z = 1 LAYER 'top' SURFACE z = 2 "
      "BOUNDARIES REGION 1 ";
  const std::string path = "START (0, 0) LINE TO (1, 0) TO (1, 1) TO CLOSE ";
  const std::string line =
      "A region gives K its value in a layer after the REGION's name and before its first START: "
      "REGION 1 LAYER 'upper' K = 2 START (0, 0) ...\n";
  for (const char* layer : {"LAYER 2 k = 3", "LAYER 'top' k = 3"}) {
    const std::string error = ParsedScript{head + path + layer + " END"}.error;
    ASSERT_TRUE(error.starts_with("Quorvex grammar does not allow")) << layer << ": " << error;
    EXPECT_TRUE(error.ends_with(line)) << error;
  }
  // Before the path the same words are the region's value there; a condition after the path is
  // no slip of the grammar either, but it has no segment left to hold on.
  EXPECT_EQ(ParsedScript{head + "LAYER 2 k = 3 " + path + "END"}.error, "");
  EXPECT_TRUE(ParsedScript{head + path + "LAYER 2 VALUE(u) = 1 END"}.error.starts_with(
      "This boundary condition follows the last segment of its region and applies to nothing"));
  EXPECT_EQ(ParsedScript{head + "START (0, 0) LAYER 2 VALUE(u) = 1 LINE TO (1, 0) TO (1, 1) TO "
                                "CLOSE END"}
                .error,
            "");
}

TEST(Language, TextAfterEndIsNotRead) {
  for (const char* tail : {". 'open", "words {", "TITLE (", "1.5 }"})
    EXPECT_EQ(ParsedScript{std::string("TITLE 'a' END ") + tail}.error, "") << tail;
}

TEST(Language, IncludesNestAndReportTheirOwnPositions) {
  const testing_support::ScratchFolder folder;
  folder.write("part2.inc", "+ #include 'one.inc'");
  folder.write("one.inc", "1 ! no line end");
  folder.write("bad.inc", "\n b = 2^-1");
  folder.write("self.inc", "#include 'self.inc'");
  const std::string main = folder / "main.pde";

  ParsedScript good{"DEFINITIONS n = 2.9 a = 5 #include 'part'+$n+'.inc' + #INCLUDE 'one.inc'",
                    main};
  EXPECT_EQ(good.value_of("A"), 7);

  const ParsedScript bad{"DEFINITIONS #include 'bad.inc'", main};
  EXPECT_EQ(bad.where->file_name(), folder / "bad.inc");
  EXPECT_EQ(std::pair(bad.where->start_line, bad.where->start_column), std::pair(2, 8));
  EXPECT_EQ((ParsedScript{"TITLE 'a' #include 'self.inc'", main}.error),
            "Include File is already open\nself.inc");
}

TEST(Language, RepeatReplaysItsBody) {
  ParsedScript nested{R"(DEFINITIONS m = MATRIX[3, 4]
      REPEAT i = 1 TO 3 REPEAT j = 4 TO (1) BY -1 m[i, j] = 10*i + j ENDREPEAT!note
      ENDREPEAT{note} i = 7)"};
  ASSERT_EQ(nested.error, "");
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 4; ++j)
      EXPECT_EQ(nested.value(nested.parameter("M").matrix_rows[i][j]), 10 * i + j);
  EXPECT_EQ(nested.value_of("I"), 7);

  // The body is read once even when the range is empty, and may start with the loop's variable.
  ParsedScript once{"VARIABLES u EQUATIONS REPEAT i = 5 TO 1 i*u = 1 ENDREPEAT"};
  EXPECT_EQ(once.error, "");
  EXPECT_EQ(once.problem.formulas.equations.count(), 1);
}

TEST(Language, StringsJoinAndFormatNumbers) {
  const std::pair<const char*, const char*> cases[] = {
      {"'a' + $(1) + \"b'\"", "a1b'"}, {"$(2.5)", "2.5"},    {"$[3](7)", "7"},
      {"$[4](3.14159)", "3.14"},       {"s + $k", "text-4"}, {"$(3e9)", "3.e+9"}};
  for (const auto& [term, text] : cases)
    EXPECT_EQ(
        ParsedScript{std::string("DEFINITIONS s = q = 'text' k = -4 TITLE ") + term}.problem.title,
        text);
}

const std::string kLargeScript = R"(TITLE 'All' + $(2) COORDINATES ycylinder('r', z) { a /* b */ }
VARIABLES u(0.1) c = COMPLEX(cr, ci) v = VECTOR(vr, vz) w = ARRAY[2] GLOBAL VARIABLES g
DEFINITIONS k  f(a, b) = a*b + SUM(i, 1, 2, w[i]^2)  p = POINT(1, 2)  s = 'text'
  a = ARRAY FOR i(1 BY 1 TO 3) : i^2  m = MATRIX((1, 2), (3, 4))  m[1, 2] = 5
  e = IF NOT (r < 1) AND z >= 2 THEN VAL(u, p) ELSE INTEGRAL(f(u, 2), 'core')
  k = MAX(1, 2, a[2]) + SIN(30 DEGREES) + BESSJ(1, r)
INITIAL VALUES u = 1 c = COMPLEX(1, 2)
EQUATIONS u: DIV(k*GRAD(u)) = e  c: DEL2(c) = c  THEN v: v = GRAD(u)
  REPEAT i = 1 TO 2 w[i]: DEL2(w[i]) = i ENDREPEAT  g: g = GLOBALMAX(u)
CONSTRAINTS INTEGRAL(u) = 1  RESOLVE (u, 2)  FRONT (u - 1, 0.1))";

TEST(Language, EveryPrefixOfAScriptParsesOrIsRefusedCleanly) {
  ASSERT_EQ(ParsedScript{kLargeScript}.error, "");
  for (std::size_t length = 0; length < kLargeScript.size(); ++length)
    ParsedScript{kLargeScript.substr(0, length)};
}

/// Parses its script again and again, and counts the times that TOTAL came out as expected.
struct Reader : BThread {
  Reader(std::string text, double total)
      : BThread(thread_context().out, thread_context().out), text(std::move(text)), total(total) {}
  void run() override {
    for (int pass = 0; pass < 20; ++pass) agreed += ParsedScript{text}.value_of("TOTAL") == total;
  }
  std::string text;
  double total;
  int agreed = 0;
};

TEST(Language, ThreadsParseIndependently) {
  const std::string texts[] = {kLargeScript + " DEFINITIONS total = a[3] + m[1, 2]",
                               "DEFINITIONS f(a) = a^2  a = 3  total = f(f(a))"};
  Reader first{texts[0], ParsedScript{texts[0]}.value_of("TOTAL")}, second{texts[1], 81};
  ASSERT_TRUE(first.start() && second.start());
  first.wait_finish();
  second.wait_finish();
  EXPECT_EQ(first.agreed + second.agreed, 40);
}

}  // namespace
}  // namespace quorvex
