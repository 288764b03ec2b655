// TABLE files, their modifiers, and TABULATE.
#include <cmath>
#include <cstdio>
#include <numbers>

#include "tests/engine/script/parsed_script.h"
#include "tests/support/scratch_folder.h"

namespace quorvex {
namespace {

using testing_support::ScratchFolder;

/// A script whose DEFINITIONS start with `definitions`, and the tables of the scratch folder.
struct TableScript {
  ScratchFolder folder;

  /// Writes the tables, each "name=contents", then parses.
  std::unique_ptr<ParsedScript> parse(
      const std::string& definitions,
      std::initializer_list<std::pair<std::string, std::string>> files = {}) {
    for (const auto& [name, contents] : files) folder.write(name, contents);
    std::string text = definitions;
    for (std::size_t at; (at = text.find("@/")) != std::string::npos;)
      text.replace(at, 1, folder.path());
    auto parsed = std::make_unique<ParsedScript>(
        "VARIABLES u DEFINITIONS " + text, "test.pde",
        [&](PDEData& problem) { problem.job.log.open(folder / "run.log"); });
    parsed->problem.job.log.flush();
    return parsed;
  }
  /// The job log of the last parse.
  std::string log() const { return folder.read("run.log"); }
};

const TableRecord& table_of(ParsedScript& parsed, const std::string& name) {
  const TreeNode& definition = *parsed.parameter(name).definition;
  return parsed.problem.formulas.parameters.table(definition.index);
}

TEST(Tables, FilesFillGridsWithTheFirstIndexFastest) {
  TableScript script;
  auto parsed =
      script.parse("one = TABLE('@/one.tbl')  two = TABLE('@/two.tbl')  b = LOOKUP(two, 1.5, 0.5)",
                   {{"one.tbl", "x 3 0 1 2 { braces } data 5 /* c */ 6 ! to the end\n 7"},
                    {"two.tbl", "x 3\n0 1 2\n'y' 2 0 1\nDATA --1 2 +3\n 4 5 6"}});
  ASSERT_EQ(parsed->error, "");
  const TableRecord& one = table_of(*parsed, "ONE");
  ASSERT_EQ(one.dimension, 1);
  EXPECT_EQ(one.codes[0], 1);
  EXPECT_EQ(one.grid->X.size(), 3);
  EXPECT_EQ(one.grid->X[2], 1);
  EXPECT_EQ(one.grid->at(3), 7);

  const TableRecord& two = table_of(*parsed, "TWO");
  EXPECT_EQ(two.dimension, 2);
  EXPECT_EQ(two.codes[1], 2);
  EXPECT_EQ(two.grid->at(1, 1), 1);
  EXPECT_EQ(two.grid->at(3, 1), 3);
  EXPECT_EQ(two.grid->at(1, 2), 4);
  EXPECT_NEAR(parsed->value_of("B"), (2.5 + 5.5) / 2, 1e-15);

  // Three coordinates: x fastest, then y, then z.
  script.folder.write("three.tbl", "x 2 0 1 y 2 0 1 z 2 0 1 data 0 1 10 11 100 101 110 111");
  ParsedScript solid{"COORDINATES cartesian3 VARIABLES u DEFINITIONS three = TABLE('" +
                     script.folder.path() + "/three.tbl')"};
  ASSERT_EQ(solid.error, "");
  const TableRecord& three = table_of(solid, "THREE");
  ASSERT_EQ(three.dimension, 3);
  EXPECT_EQ(three.codes[0], 1);
  EXPECT_EQ(three.codes[1], 2);
  EXPECT_EQ(three.codes[2], 3);
  EXPECT_EQ(three.grid->at(2, 1, 1), 1);
  EXPECT_EQ(three.grid->at(1, 2, 1), 10);
  EXPECT_EQ(three.grid->at(1, 1, 2), 100);
  EXPECT_EQ(three.grid->at(2, 2, 2), 111);
  EXPECT_NEAR(three.grid->value({0.2, 0.5, 0.6}), 65.2, 1e-12);

  // A short block leaves zeros.
  parsed = script.parse("two = TABLE('@/short.tbl')",
                        {{"short.tbl", "x 3 0 1 2 y 2 0 1 data 1 2 3 4 5"}});
  ASSERT_EQ(parsed->error, "");
  EXPECT_EQ(table_of(*parsed, "TWO").grid->at(3, 2), 0);
}

TEST(Tables, LargeTablesReadExactlyWhateverTheirLines) {
  // 1 + 2x + 3y on uneven axes, one value a line and all on one line.
  constexpr int kPoints = 200;
  std::string axes, values;
  const auto axis = [](int i) { return i + 0.001 * i * i; };
  for (const char* name : {"x", "y"}) {
    axes += format_text("%s %d\n", name, kPoints);
    for (int i = 0; i < kPoints; ++i) axes += format_text("%.17g\n", axis(i));
  }
  for (int j = 0; j < kPoints; ++j)
    for (int i = 0; i < kPoints; ++i)
      values += format_text("%.17g\n", 1 + 2 * axis(i) + 3 * axis(j));
  std::string one_line = axes + "data " + values;
  std::replace(one_line.begin(), one_line.end(), '\n', ' ');

  TableScript script;
  for (const std::string& file : {axes + "data\n" + values, one_line}) {
    auto parsed = script.parse(
        "t = TABLE('@/big.tbl')  b = LOOKUP(t, 17.3, 150.25)  c = LOOKUP(t, 199.5, 0.1)",
        {{"big.tbl", file}});
    ASSERT_EQ(parsed->error, "");
    EXPECT_NEAR(parsed->value_of("B"), 1 + 2 * 17.3 + 3 * 150.25, 1e-12);
    EXPECT_NEAR(parsed->value_of("C"), 1 + 2 * 199.5 + 3 * 0.1, 1e-12);
  }
}

TEST(Tables, FaultsOfTheFileAreReported) {
  TableScript script;
  const std::pair<const char*, const char*> cases[] = {
      {"x 3 0 1 2 y 2 0 1 data 1 2 3 4 5 6 7",
       "Too many data points [3][1] of [2][3]\nPlease EXIT Quorvex to repair the file."},
      {"x 3 0 1 1 data 1 2 3",
       "Duplicate Coordinate Entry\nQuorvex cannot interpolate in a zero-width interval."},
      {"x 3 0 2 1 data 1 2 3", "Table coordinates must be monotonic increasing."},
      {"x 1 0 data 1", "Has NO DATA\nPlease EXIT Quorvex and repair it."},
      {"x 2 0 1 2 data 1 2", "Too Many Coordinate Points"},
      {"x 3 0 1 y 2 0 1 data 1", "Wrong Number of Coordinate Points\nPlease EXIT Quorvex"},
      {"x 3 0, 1, 2 data 1 2 3", "Illegal Character"},
      {"x 2 0 1 data 1 2 { open", "Un-terminated Comment"},
      {"x 2 0 1 data 1 2e", "Illegal Character"},
      {"x 99999999999 0 1 data 1 2", "Integer Overflow (>9 digits)"},
      {"x 2 0 1 data 1 'a'", "Illegal Symbol"},
      {"w 2 0 1 data 1 2", "UNDEFINED NAME"},
      {"u 2 0 1 data 1 2", ""},
      {"x 2 0 1 data 1 2 data 3 4",
       "has more DATA blocks than names\nEach DATA block takes a name of its own, in the file's "
       "order: TABLEDEF('"},
  };
  for (const auto& [contents, message] : cases) {
    SCOPED_TRACE(contents);
    auto parsed = script.parse("t = TABLE('@/bad.tbl')", {{"bad.tbl", contents}});
    EXPECT_NE(parsed->error.find(message), std::string::npos) << parsed->error;
    if (*message) {
      EXPECT_EQ(parsed->where->file_name(), script.folder / "bad.tbl");
    }
  }
  // The place is the token at fault.
  auto parsed = script.parse("t = TABLE('@/bad.tbl')", {{"bad.tbl", "x 3\n  0 1 1"}});
  EXPECT_EQ(parsed->where->start_line, 2);
  EXPECT_EQ(parsed->where->start_column, 7);

  // Statements.
  expect_refusals({
      {"VARIABLES u DEFINITIONS t = TABLE(`'nowhere.tbl')", "Missing TABLE File nowhere.tbl"},
      {"VARIABLES u DEFINITIONS t = TABLE(`name)", "File Name Expected"},
  });
  parsed = script.parse("TABLEDEF('@/one.tbl', a, b)", {{"one.tbl", "x 2 0 1 data 1 2"}});
  EXPECT_NE(parsed->error.find("Has NO DATA"), std::string::npos) << parsed->error;
  parsed = script.parse("s = ARRAY(1, 2)  t = TABLE('@/one.tbl', s)");
  EXPECT_EQ(parsed->error, "Bad dependency selector");

  // From the 96th variable on, a variable's code would be that of a parameter.
  const auto with_variables = [&](const std::string& definitions) {
    return ParsedScript{"VARIABLES w = ARRAY[100] DEFINITIONS " + definitions}.error;
  };
  const std::string file = script.folder / "w.tbl";
  script.folder.write("w.tbl", "w_96 2 0 1 data 1 2");
  EXPECT_EQ(with_variables("t = TABLE('" + file + "')"), "Unknown Dependency");
  EXPECT_EQ(with_variables("t = TABLE('" + (script.folder / "one.tbl") + "', w_96)"),
            "Bad dependency selector");
  EXPECT_EQ(with_variables("t = TABLE('" + (script.folder / "one.tbl") + "', w_95)"), "");
}

TEST(Tables, NamesBindCoordinatesAndTimeIsEnteredOnDemand) {
  TableScript script;
  auto parsed = script.parse(
      "k = 2  a = TABLE('@/a.tbl', y, k, u)  TABLEDEF('@/t.tbl', b, c)  d = LOOKUP(c, 0.5, 0.5)",
      {{"a.tbl", "p 2 0 1 q 2 0 1 data 1 2 3 4"},
       {"t.tbl", "x 2 0 1 y 2 0 1 data 1 2 3 4 data 5 6 7 8"}});
  ASSERT_EQ(parsed->error, "");
  const TableRecord& a = table_of(*parsed, "A");
  EXPECT_EQ(a.codes[0], 2);
  EXPECT_EQ(a.codes[1], kTableParameterBase + parsed->symbol("K").index);
  EXPECT_EQ(table_of(*parsed, "B").grid->at(2, 2), 4);
  EXPECT_EQ(table_of(*parsed, "C").grid->at(2, 2), 8);
  EXPECT_DOUBLE_EQ(parsed->value_of("D"), 6.5);

  // The time coordinate of a file is entered as time, so dt() still works afterwards.
  parsed = script.parse("f = TABLE('@/time.tbl') EQUATIONS dt(u) = f TIME 0 TO 1",
                        {{"time.tbl", "t 2 0 1 data 1 2"}});
  ASSERT_EQ(parsed->error, "");
  EXPECT_EQ(table_of(*parsed, "F").codes[0], kTimeDirection);
  EXPECT_TRUE(parsed->problem.time_dependent);
}

TEST(Tables, SmoothingSolvesTheSmoothingEquationInEveryTable) {
  // u - 0.01 u'' = sin(pi x) with the ends held is sin(pi x) / (1 + 0.01 pi^2).
  std::string file = "x 101";
  for (int i = 0; i <= 100; ++i) file += format_text(" %.17g", i / 100.0);
  for (int block = 0; block < 2; ++block) {
    file += "\ndata";
    for (int i = 0; i <= 100; ++i)
      file += format_text(" %.17g", std::sin(std::numbers::pi * i / 100));
  }
  TableScript script;
  auto parsed = script.parse(
      "SMOOTH(0.1) TABLEDEF('@/sine.tbl', a, b)  lin = SMOOTH(0.3) "
      "TABLE('@/line.tbl')",
      {{"sine.tbl", file}, {"line.tbl", "x 4 0 1 3 4 data 1 3 7 9"}});
  ASSERT_EQ(parsed->error, "");
  const double expected = 1 / (1 + 0.01 * std::numbers::pi * std::numbers::pi);
  for (const char* name : {"A", "B"})
    EXPECT_NEAR(table_of(*parsed, name).grid->at(51), expected, 1e-4);
  // Linear data have no second difference.
  const GridTable& lin = *table_of(*parsed, "LIN").grid;
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(lin.at(i), 1 + 2 * lin.X[i], 1e-12);
  // The log names a smoothed table by its point count plus one. The trapezoid rule is exact for
  // the line; the sine's integral shrinks by the factor above, up to the rule's error.
  const std::string log = script.log();
  EXPECT_NE(log.find("SMOOTHED TABLE 5 INTEGRAL=20 DATA INTEGRAL=20\n"), log.npos) << log;
  const std::string sine = "SMOOTHED TABLE 102 INTEGRAL=";
  const std::size_t first = log.find(sine), second = log.find(sine, first + 1);
  ASSERT_NE(second, log.npos) << log;
  for (std::size_t at : {first, second}) {
    double smoothed = 0, data = 0;
    ASSERT_EQ(
        std::sscanf(log.c_str() + at + sine.size(), "%lf DATA INTEGRAL=%lf", &smoothed, &data), 2);
    EXPECT_NEAR(data, 2 / std::numbers::pi, 1e-4);
    EXPECT_NEAR(smoothed, data * expected, 1e-4);
  }

  // Two dimensions, smoothed along y only: the first and last rows keep their data.
  parsed = script.parse("t = SMOOTH(0, 0.5) TABLE('@/two.tbl')",
                        {{"two.tbl", "x 3 0 1 2 y 3 0 1 2 data 0 0 0 0 9 9 0 0 0"}});
  ASSERT_EQ(parsed->error, "");
  const GridTable& two = *table_of(*parsed, "T").grid;
  EXPECT_EQ(two.at(2, 1), 0);
  EXPECT_EQ(two.at(3, 3), 0);
  // (9 - 6) = 0.25 (6 - 0 + 6 - 0) on the unit spacing.
  EXPECT_NEAR(two.at(2, 2), 6, 1e-5);
  EXPECT_NEAR(two.at(3, 2), 6, 1e-5);

  parsed = script.parse("t = SMOOTH(0.1) SPLINETABLE('@/one.tbl')",
                        {{"one.tbl", "x 3 0 1 2 data 1 2 4"}});
  EXPECT_EQ(parsed->error, "Spline Table smoothing is not implemented.");
}

TEST(Tables, BlockingTurnsValuesIntoSteps) {
  TableScript script;
  auto parsed = script.parse("t = BLOCK(0.2) TABLE('@/one.tbl')  w = BLOCK(0.7) TABLE('@/one.tbl')",
                             {{"one.tbl", "x 3 0 1 2 data 4 5 6"}});
  ASSERT_EQ(parsed->error, "");
  const GridTable& t = *table_of(*parsed, "T").grid;
  ASSERT_EQ(t.X.size(), 5);
  const double x[] = {0, 0.9, 1.1, 1.9, 2.1}, f[] = {4, 4, 5, 5, 6};
  for (int i = 1; i <= 5; ++i) {
    EXPECT_NEAR(t.X[i], x[i - 1], 1e-15);
    EXPECT_EQ(t.at(i), f[i - 1]);
  }
  EXPECT_NEAR(table_of(*parsed, "W").grid->X[2], 0.75, 1e-15);  // the fraction is at most 0.5

  parsed =
      script.parse("t = BLOCK TABLE('@/two.tbl')", {{"two.tbl", "x 2 0 1 y 2 0 1 data 1 2 3 4"}});
  EXPECT_EQ(parsed->error, "Only 1D Tables can be BLOCKed");
}

TEST(Tables, SplineTablesFollowTheirData) {
  std::string file = "x 41";
  for (int i = 0; i <= 40; ++i) file += format_text(" %.17g", i / 40.0);
  file += " data";
  for (int i = 0; i <= 40; ++i) file += format_text(" %.17g", std::exp(i / 40.0));
  TableScript script;
  auto parsed = script.parse("s = SPLINETABLE('@/exp.tbl')  c = SPLINE TABLE('@/exp.tbl')",
                             {{"exp.tbl", file}});
  ASSERT_EQ(parsed->error, "");
  EXPECT_NEAR(table_of(*parsed, "S").curve->interp(0, 0.4321), std::exp(0.4321), 1e-6);
  EXPECT_TRUE(table_of(*parsed, "C").curve);

  // A bilinear function is one of the bicubic natural splines; x and y must not be swapped.
  parsed =
      script.parse("s = SPLINETABLE('@/plane.tbl')",
                   {{"plane.tbl", "x 4 0 1 2 4 y 3 0 1 3 data 1 3 5 9 4 7 10 16 10 15 20 30"}});
  ASSERT_EQ(parsed->error, "");
  const dnurbsurf& surface = *table_of(*parsed, "S").surface;
  EXPECT_NEAR(surface.interp(2.5, 0.5), 1 + 2 * 2.5 + 3 * 0.5 + 2.5 * 0.5, 1e-12);
  EXPECT_NEAR(surface.interp(0.3, 2.2), 1 + 2 * 0.3 + 3 * 2.2 + 0.3 * 2.2, 1e-12);

  parsed = script.parse("SPLINETABLEDEF('@/exp.tbl', a, b)", {{"exp.tbl", file}});
  EXPECT_EQ(parsed->error, "Unimplemented Spline Tabledef");
}

TEST(Tables, TabulationsEvaluateOnTheirGrids) {
  ParsedScript parsed{
      "VARIABLES u DEFINITIONS k = 3\n"
      "sq = TABULATE VERSUS x(0, 1, 2) : k*x^2\n"
      "flat = TABULATE VS x(0 BY 1 TO 2) VS y(0, 1) : x + 10*y\n"
      "listed = TABULATE FOR x(0, 1, 2) : LIST(5, 6, 7)\n"
      "rows = TABULATE VS x(0, 1) VS y(0, 1, 2) : LIST((1, 2), (3, 4), (5, 6))\n"
      "b = LOOKUP(flat, 1.5, 0.5) + LOOKUP(rows, 1, 2)"};
  ASSERT_EQ(parsed.error, "");
  const GridTable& sq = *table_of(parsed, "SQ").grid;
  EXPECT_EQ(sq.at(1), 0);
  EXPECT_EQ(sq.at(2), 3);
  EXPECT_EQ(sq.at(3), 12);
  EXPECT_EQ(table_of(parsed, "FLAT").grid->at(3, 2), 12);
  EXPECT_EQ(table_of(parsed, "LISTED").grid->at(2), 6);
  EXPECT_EQ(table_of(parsed, "ROWS").grid->at(2, 3), 6);
  EXPECT_DOUBLE_EQ(parsed.value_of("B"), 6.5 + 6);

  const std::string head = "VARIABLES u DEFINITIONS ";
  expect_refusals({
      {head + "t = TABULATE VS `x(0, 2, 1) : x", "Table Coordinates must be ascending"},
      {head + "t = TABULATE VS x(0, 1) VS `x(0, 1) : x", "Duplicate Table Coordinate Name"},
      {head + "t = TABULATE VS `w(0, 1) : w", "Surrogate TABLE coordinates must be known names"},
      {head + "t = TABULATE VS x(0, 1) VS y(0, 1) : LIST(`1, 2)",
       "Data dimensionality does not match declaration."},
      {head + "t = TABULATE VS x(0, 1) VS y(0, 1, 2) : LIST(`(1, 2), (3, 4))",
       "Wrong number of entries."},
      {head + "t = TABULATE VS x(0, 1) : `u*x", "A Constant value is required"},
  });
}

TEST(Tables, EveryPrefixOfAScriptWithTheseSectionsParsesOrIsRefusedCleanly) {
  TableScript script;
  script.folder.write("one.tbl", "x 3 0 1 2 y 2 0 1 data 1 2 3 4 5 6");
  script.folder.write("t.tbl", "x 3 0 1 2 y 2 0 1 data 1 2 3 4 5 6 data 6 5 4 3 2 1");
  std::string text =
      R"(SELECT ngrid = 4 errlim 1e-3 notips debug(grid = 2) print(matrix) alias(x) 'a'
VARIABLES u
DEFINITIONS k = 2  a = SMOOTH(0.1) TABLE('@/one.tbl', x, y)  TABLEDEF('@/t.tbl', b, c)
  s = BLOCK(0.2) TABULATE VS x(0, 1, 2) : k*x  g = TABULATE VS x(0, 1) VS y(0, 1) : LIST((1, 2), (3, 4))
EQUATIONS dt(u) = div(k*grad(u)) + a
TIME FROM 0 BY 0.1 TO 1 HALT = 1e-6 HALT u > 4 LIMIT 0.5 CRITICAL 0.25, 0.5 (0.75)
MINIMIZE k^2 VERSUS k(1, 2)
)";
  for (std::size_t at; (at = text.find("@/")) != std::string::npos;)
    text.replace(at, 1, script.folder.path());
  ASSERT_EQ(ParsedScript{text}.error, "");
  for (std::size_t length = 0; length < text.size(); ++length) ParsedScript{text.substr(0, length)};
}

}  // namespace
}  // namespace quorvex
