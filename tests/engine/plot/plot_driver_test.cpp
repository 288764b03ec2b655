#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>
#include <vector>

#include "engine/exchange/exports.h"
#include "engine/plot/plot_driver.h"
#include "engine/problem/plot_file_header.h"
#include "graphics/plot_file.h"
#include "tests/engine/solve/square_problem.h"
#include "tests/support/scratch_folder.h"

namespace quorvex {
namespace {

TEST(IntegrateSamples, ParabolasPairwiseAndTrapezoidsWhereTheyCannot) {
  struct Case {
    std::vector<double> x, y;
    double expected;
  };
  const Case cases[] = {
      {{0, 1, 3}, {0, 1, 9}, 9},                    // x^2 exactly, on unequal steps
      {{0, 1, 2}, {0, 1, 4}, 8.0 / 3},              // x^2
      {{0, 1}, {1, 3}, 2},                          // one trapezoid
      {{0, 1, 2, 3}, {0, 1, 4, 9}, 8.0 / 3 + 6.5},  // a parabola, then a trapezoid
      {{0, 1, 1, 2}, {0, 1, 1, 2}, 2},              // a repeated abscissa after a restart
      {{5}, {1}, 0},
  };
  for (const Case& c : cases) {
    const double integral = integrate_samples(c.x, c.y);
    EXPECT_TRUE(std::isfinite(integral));
    EXPECT_NEAR(integral, c.expected, 1e-12);
  }
}

/// A square problem whose plots are made here rather than by the parser.
struct PlottedSquare : SquareProblem {
  explicit PlottedSquare(const std::string& text) : SquareProblem(text) {
    problem.job.files.folder = folder.path() + "/";
    problem.job.files.name = "square";
    problem.job.files.extension = ".pde";
  }

  Plot& add_plot(PlotKind kind, const std::string& title) {
    const int number = problem.plots.push();
    Plot& plot = problem.plots[number];
    plot.setup(number, kind, false, problem.controls);
    plot.captions.append_text(title);
    return plot;
  }
  Tree definition(const std::string& name) {
    return trees::new_node(Op::param, symbol(name).index);
  }
  void report(Plot& plot, const std::string& label, const std::string& name) {
    plot.reportlabels.append_text(label);
    plot.reporttrees.push();
    plot.reporttrees.back().push(definition(name));
  }

  testing_support::ScratchFolder folder;
  EngineExports exports;
};

/// The `label= value` lines of a text export, as a reader of results takes them.
std::map<std::string, double> reported(const std::string& text) {
  std::map<std::string, double> values;
  const std::string body = std::regex_replace(text, std::regex(R"(\{[^}]*\})"), "");
  const std::regex line(R"((\w+)= *(\S+))");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), line); it != std::sregex_iterator();
       ++it)
    values[(*it)[1]] = std::stod((*it)[2]);
  return values;
}

TEST(Summary, ExportsItsReportsAsLabelledValues) {
  PlottedSquare run{
      "variables u definitions area = integral(1) moment = integral(x*y) centre = val(u, 0.5, "
      "0.25) initial values u = x + 2*y equations u: u = x + 2*y"};
  Plot& summary = run.add_plot(PlotKind::summaryplot, "Results");
  run.report(summary, "area", "AREA");
  run.report(summary, "moment", "MOMENT");
  run.report(summary, "centre", "CENTRE");
  summary.exported = summary.namedfile = true;
  summary.filename = "result.txt";
  run.problem.plot_list.push(1);
  run.start();

  PlotDriver driver{run.problem, run.exports, make_plot_kinds(run.problem)};
  driver.bind_plots();
  driver.show_plots(run.problem.plot_list);
  ASSERT_TRUE(run.folder.has("result.txt"));
  const std::string text = run.folder.read("result.txt");
  const auto values = reported(text);
  ASSERT_EQ(values.size(), 3u) << text;
  EXPECT_NEAR(values.at("area"), 1, 1e-6);
  EXPECT_NEAR(values.at("moment"), 0.25, 1e-6);
  EXPECT_NEAR(values.at("centre"), 1, 1e-6);
  EXPECT_NE(text.find(" Results\n"), std::string::npos) << text;
  EXPECT_EQ(run.problem.plots[1].framecount, 1);
  EXPECT_FALSE(run.problem.job.failed());

  // A picture is written beside it; one that cannot be written leaves the run going, but not good.
  summary.gfxsize[Gfx::eps] = 400;
  driver.show_plots(run.problem.plot_list);
  EXPECT_TRUE(run.folder.has("result.txt.eps"));
  EXPECT_FALSE(run.problem.job.failed());
  summary.exported = false;
  summary.filename = "missing/folder/result.txt";
  driver.show_plots(run.problem.plot_list);
  EXPECT_TRUE(run.problem.job.failed());

  // So is a text export that cannot be written.
  PlottedSquare again{"variables u definitions one = 1 initial values u = 0 equations u: u = 0"};
  Plot& other = again.add_plot(PlotKind::summaryplot, "");
  again.report(other, "one", "ONE");
  other.exported = other.namedfile = true;
  other.filename = "missing/folder/result.txt";
  again.problem.plot_list.push(1);
  again.start();
  PlotDriver second{again.problem, again.exports, make_plot_kinds(again.problem)};
  second.bind_plots();
  second.show_plots(again.problem.plot_list);
  EXPECT_TRUE(again.problem.job.failed());
}

TEST(Summary, AZeroRangeIsAScriptError) {
  PlottedSquare run{"variables u definitions one = 1 initial values u = 0 equations u: u = 0"};
  Plot& summary = run.add_plot(PlotKind::summaryplot, "");
  summary.rangemin = run.definition("ONE");
  summary.rangemax = run.definition("ONE");
  run.problem.plot_list.push(1);
  run.start();
  PlotDriver driver{run.problem, run.exports, make_plot_kinds(run.problem)};
  driver.bind_plots();
  try {
    driver.show_plots(run.problem.plot_list);
    FAIL();
  } catch (const RTException& fault) {
    // These hand-made trees have no place in a script to point at.
    EXPECT_NE(fault.message.find("Zero Range Specified!"), std::string::npos) << fault.message;
  }
  // The plot lock was released on the way out.
  EXPECT_TRUE(run.problem.job.plot_lock.trylock("test"));
  run.problem.job.plot_lock.unlock();
}

TEST(History, SamplesGlobalValuesAndExportsTheSelectedRun) {
  PlottedSquare run{
      "variables u definitions level = integral(u) initial values u = 2 equations u: u = 2"};
  Plot& history = run.add_plot(PlotKind::historyplot, "Level");
  history.functions.push(run.definition("LEVEL"));
  history.functionlabels.append_text("level");
  history.exported = history.exportonly = history.namedfile = true;
  history.integrate = true;
  history.filename = "history.txt";
  history.histstart = 0.5;
  run.problem.history_list.push(1);
  run.problem.plot_list.push(1);
  run.start();

  PlotDriver driver{run.problem, run.exports, make_plot_kinds(run.problem)};
  driver.bind_plots();
  EvaluatorLease evaluator{source_of(run.problem), &run.problem.solution(), 0};
  for (double t : {0.0, 1.0, 2.0, 4.0}) driver.history_point(*evaluator, t);
  ASSERT_EQ(run.problem.history_times.size(), 4);
  EXPECT_EQ(history.histvalues[1][1].size(), 4);
  EXPECT_NEAR(history.histvalues[1][1][4], 2, 1e-9);

  driver.show_plots(run.problem.plot_list);
  const std::string text = run.folder.read("history.txt");
  // START=0.5 keeps 1, 2 and 4; the integral of 2 over [1, 4] is 6.
  EXPECT_NE(text.find("\n T  3\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n DATA { Level : level }\n{ Integral=6.0000000000e+00 }\n"),
            std::string::npos)
      << text;
  EXPECT_NEAR(history.histintegrals[1][1], 6, 1e-9);

  // ONLY times match within a small part of the time range; the count is of those written.
  history.integrate = false;
  history.onlytimes = DVector{1.0, 3.0, 4.0 + 1e-12};
  driver.show_plots(run.problem.plot_list);
  const std::string only = run.folder.read("history.txt");
  EXPECT_NE(only.find("\n T  2\n"), std::string::npos) << only;
  const auto tail = only.substr(only.find("DATA"));
  EXPECT_EQ(std::count(tail.begin(), tail.end(), '\n'), 2) << only;
}

/// The numbers of a text export after its header, line by line.
std::vector<std::vector<double>> table_rows(const std::string& text) {
  std::vector<std::vector<double>> rows;
  std::istringstream lines(text.substr(text.find("}\n") + 2));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream numbers(line);
    std::vector<double> row;
    for (double v; numbers >> v;) row.push_back(v);
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

/// The rows of an elevation of f from one point to another, exported at 11 points by `format`.
std::vector<std::vector<double>> exported_elevation(const std::string& f, const DPoint3& from,
                                                    const DPoint3& to, const std::string& format) {
  PlottedSquare run{"variables u definitions f = " + f +
                    " initial values u = 0 equations u: u = 0"};
  const int number = run.problem.plot_grids.push();
  PlotBase& path = run.problem.plot_grids[number];
  path.init(number, 401, true, {});
  path.fromto = true;
  path.fromtree = trees::point_node_at(from.x, from.y, 0);
  path.totree = trees::point_node_at(to.x, to.y, 0);
  Plot& elevation = run.add_plot(PlotKind::lineout, "f");
  elevation.meshnum = number;
  elevation.functions.push(run.definition("F"));
  elevation.functionlabels.append_text("f");
  elevation.exported = elevation.exportonly = elevation.namedfile = elevation.formatted = true;
  elevation.format = format;
  elevation.filename = "line.txt";
  elevation.exportpoints[0] = 11;
  run.problem.plot_list.push(1);
  run.start();
  PlotDriver driver{run.problem, run.exports, make_plot_kinds(run.problem)};
  driver.bind_plots();
  driver.show_plots(run.problem.plot_list);
  return table_rows(run.folder.read("line.txt"));
}

TEST(PlotExports, AnElevationSampledAlongTheDiagonal) {
  const auto rows = exported_elevation("x*y", {0, 0, 0}, {1, 1, 0}, "#d #1");
  ASSERT_EQ(rows.size(), 11u);
  EXPECT_NEAR(rows.front()[0], 0, 1e-9);
  EXPECT_NEAR(rows.back()[0], std::sqrt(2.0), 1e-9);
  for (const auto& row : rows) EXPECT_NEAR(row[1], row[0] * row[0] / 2, 1e-6) << row[0];
}

// A path along a coordinate is drawn against it, and one that runs against the coordinate's sense
// has falling abscissas: its samples still run from FROM to TO with the field at each of them.
TEST(PlotExports, AnElevationSampledAgainstACoordinateRunsFromItsStartToItsEnd) {
  const struct {
    DPoint3 from, to;
  } paths[] = {
      {{1, 0.5, 0}, {0, 0.5, 0}},
      {{0.5, 1, 0}, {0.5, 0, 0}},
      {{0.2, 0, 0}, {0.2, 1, 0}},
  };
  for (const auto& [from, to] : paths) {
    const auto rows = exported_elevation("x*y + x", from, to, "#x #y #1");
    SCOPED_TRACE(testing::Message() << "from (" << from.x << ", " << from.y << ")");
    ASSERT_EQ(rows.size(), 11u);
    for (int k = 0; k < 11; ++k) {
      const DPoint3 expected = from + (to - from) * (k / 10.0);
      EXPECT_NEAR(rows[k][0], expected.x, 1e-6) << "sample " << k;
      EXPECT_NEAR(rows[k][1], expected.y, 1e-6) << "sample " << k;
      EXPECT_NEAR(rows[k][2], expected.x * expected.y + expected.x, 1e-6) << "sample " << k;
    }
  }
}

TEST(PlotExports, APrintedContourTableHoldsTheFieldOnItsGrid) {
  PlottedSquare run{"variables u definitions f = x + 2*y initial values u = 0 equations u: u = 0"};
  const int number = run.problem.plot_grids.push();
  run.problem.plot_grids[number].init(number, 51, true, {});
  Plot& contour = run.add_plot(PlotKind::contourplot, "f");
  contour.meshnum = number;
  contour.functions.push(run.definition("F"));
  contour.functionlabels.append_text("f");
  contour.exported = contour.exportonly = contour.namedfile = true;
  contour.filename = "contour.txt";
  contour.exportpoints = {5, 3, 0};
  run.problem.plot_list.push(1);
  run.start();
  PlotDriver driver{run.problem, run.exports, make_plot_kinds(run.problem)};
  driver.bind_plots();
  driver.show_plots(run.problem.plot_list);

  const std::string text = run.folder.read("contour.txt");
  const auto rows = table_rows(text);
  // Two coordinate blocks and then one row of five values for each of three y values.
  ASSERT_GE(rows.size(), 5u) << text;
  const auto data = std::vector(rows.end() - 3, rows.end());
  for (int j = 0; j < 3; ++j) {
    ASSERT_EQ(data[j].size(), 5u) << text;
    // Plot values are taken a little way into each triangle, so they are near, not exact.
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(data[j][i], 0.25 * i + 2 * 0.5 * j, 1e-3) << text;
  }
}

// LEVELS = a, b, c draws those levels and no others, in a contour and in a surface; without them
// the drawing chooses its own, about CONTOURS of them.
TEST(PlotLevels, ExplicitLevelsAreTheOnesDrawn) {
  for (const PlotKind kind : {PlotKind::contourplot, PlotKind::surfaceplot}) {
    PlottedSquare run{
        "variables u definitions f = x + 2*y initial values u = 0 equations u: u = 0"};
    const int number = run.problem.plot_grids.push();
    run.problem.plot_grids[number].init(number, 21, true, {});
    for (const bool explicit_levels : {true, false}) {
      Plot& plot = run.add_plot(kind, "f");
      plot.meshnum = number;
      plot.functions.push(run.definition("F"));
      plot.functionlabels.append_text("f");
      if (explicit_levels)
        for (double level : {0.5, 1.25, 2.0}) plot.levels.push(level);
      run.problem.plot_list.push(plot.plotnum);
    }
    run.start();
    PlotDriver driver{run.problem, run.exports, make_plot_kinds(run.problem)};
    driver.bind_plots();
    driver.show_plots(run.problem.plot_list);
    const DVector& drawn = driver.work(1).worklevels;
    ASSERT_EQ(drawn.size(), 3) << static_cast<int>(kind);
    EXPECT_EQ(drawn[1], 0.5);
    EXPECT_EQ(drawn[2], 1.25);
    EXPECT_EQ(drawn[3], 2.0);
    EXPECT_GT(driver.work(2).worklevels.size(), 5) << static_cast<int>(kind);
  }
}

TEST(PlotExports, ATableExportReadsBackAsATable) {
  PlottedSquare run{"variables u definitions f = x + 2*y initial values u = 0 equations u: u = 0"};
  Plot& table = run.add_plot(PlotKind::tblexport, "f");
  table.functions.push(run.definition("F"));
  table.functionlabels.append_text("f");
  table.exported = table.namedfile = true;
  table.filename = "f.tbl";
  table.exportpoints = {11, 11, 0};
  run.problem.export_list.push(1);
  run.start();
  PlotDriver driver{run.problem, run.exports, make_plot_kinds(run.problem)};
  driver.bind_plots();
  driver.do_exports(run.problem.export_list);
  ASSERT_TRUE(run.folder.has("f.tbl"));

  SquareProblem reader{"definitions g = table('" + (run.folder / "f.tbl") +
                       "') probe = val(g, 0.3, 0.7) total = integral(g)"};
  reader.start();
  EXPECT_NEAR(reader.report("PROBE"), 0.3 + 2 * 0.7, 1e-7);
  EXPECT_NEAR(reader.report("TOTAL"), 1.5, 1e-7);
}

TEST(PlotFile, EachShowingIsAGroupWithARecordPerPlotAndMonitorsOnlyWhenKept) {
  for (const bool hard : {false, true}) {
    PlottedSquare run{"variables u definitions one = 1 initial values u = 0 equations u: u = 0"};
    run.problem.controls.hardmonitor = hard;
    run.report(run.add_plot(PlotKind::summaryplot, "Monitor"), "one", "ONE");
    run.report(run.add_plot(PlotKind::summaryplot, "First"), "one", "ONE");
    run.report(run.add_plot(PlotKind::summaryplot, "Second"), "one", "ONE");
    run.problem.monitor_list.push(1);
    run.problem.plot_list.push(2);
    run.problem.plot_list.push(3);
    run.start();
    run.problem.assign_panes(false, hard);
    const std::string path = run.folder / "square.pg7";
    ASSERT_TRUE(run.problem.job.plot_stream.openput(4096, path));
    pdedata::put_header(run.problem);
    PlotDriver driver{run.problem, run.exports, make_plot_kinds(run.problem)};
    driver.bind_plots();
    driver.show_monitors(run.problem.monitor_list, 0);
    driver.show_plots(run.problem.plot_list);
    driver.show_plots(run.problem.plot_list);
    run.problem.job.plot_stream.closeput();

    bfilio stream;
    ASSERT_TRUE(stream.openget(4096, path));
    const PlotFileHeader header = get_header(stream, plot_file_version(path));
    EXPECT_EQ(header.panes, hard ? 3 : 2);
    std::vector<std::vector<PlotRecordHeader>> groups;
    while (true) {
      std::vector<PlotRecordHeader> records;
      const auto group = get_group(stream, header, [&](const PlotRecordHeader& record) {
        records.push_back(record);
        PageList lists;
        lists.read(stream, record.pane);
      });
      if (!group) break;
      EXPECT_EQ(group->plots, static_cast<int>(records.size()));
      groups.push_back(records);
    }
    ASSERT_EQ(groups.size(), hard ? 3u : 2u);
    const auto& last = groups.back();
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0].plot, 2);
    EXPECT_EQ(last[0].caption, "First");
    EXPECT_EQ(last[1].plot, 3);
    EXPECT_EQ(last[1].frame, 2);  // the second showing
    EXPECT_EQ(last[1].pane, run.problem.plots[3].fileslot);
    if (hard) {
      EXPECT_EQ(groups.front().front().caption, "Monitor");
    }
  }
}

TEST(Eigenmodes, PlotsGoModeByModeAfterTheListOfEigenvalues) {
  PlottedSquare run{
      "variables u definitions one = 1 peak = val(u, 0.5, 0.5) initial values u = 1 equations "
      "u: u = 1"};
  // Two replicas of one request, for modes 1 and 2, and a plot of no mode.
  for (int mode : {1, 2, 0}) {
    Plot& plot = run.add_plot(PlotKind::summaryplot, "p");
    run.report(plot, "peak", "PEAK");
    plot.modenum = mode;
  }
  run.problem.plots[2].firstmode = &run.problem.plots[1];
  for (int n : {1, 2, 3}) run.problem.plot_list.push(n);
  run.problem.eigen_summary = std::make_unique<Plot>();
  Plot& summary = *run.problem.eigen_summary;
  summary.setup(kEigenSummaryNumber, PlotKind::modesummaryplot, false, run.problem.controls);
  summary.captions.append_text("Modes");
  run.report(summary, "one", "ONE");
  run.report(summary, "peak", "PEAK");
  summary.exported = summary.namedfile = true;
  summary.filename = "modes.txt";
  run.start();

  run.problem.controls.modes = 2;
  run.problem.eigenvalues = DVector{4.0, 9.0};
  for (double scale : {2.0, 3.0}) {
    SolutionSet mode;
    mode.copy_from(run.problem.solution());
    for (double& v : mode.values[1]) v *= scale;
    run.problem.eigen_sets.push(std::move(mode));
  }
  run.problem.assign_panes(true, false);
  const std::string path = run.folder / "modes.pg7";
  ASSERT_TRUE(run.problem.job.plot_stream.openput(4096, path));
  pdedata::put_header(run.problem);
  PlotDriver driver{run.problem, run.exports, make_plot_kinds(run.problem)};
  driver.bind_plots();
  driver.show_plots(run.problem.plot_list);
  run.problem.job.plot_stream.closeput();

  bfilio stream;
  ASSERT_TRUE(stream.openget(4096, path));
  const PlotFileHeader header = get_header(stream, plot_file_version(path));
  std::vector<PlotRecordHeader> records;
  ASSERT_TRUE(get_group(stream, header, [&](const PlotRecordHeader& record) {
    records.push_back(record);
    PageList lists;
    lists.read(stream, record.pane);
  }));
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].caption, "Eigenvalues:");
  EXPECT_EQ(records[1].sequence, 1);
  EXPECT_EQ(records[2].sequence, 2);
  EXPECT_EQ(records[2].caption, "p #2");
  EXPECT_EQ(records[3].sequence, 0);

  // The mode-independent report once, then one line per mode with its own values. The list is
  // written before any mode is current.
  const std::string text = run.folder.read("modes_0.txt");
  EXPECT_NE(text.find(" one= 1."), std::string::npos) << text;
  const std::size_t first = text.find("Mode   1: peak=");
  const std::size_t second = text.find("Mode   2: peak=");
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_NEAR(std::stod(text.substr(first + 15)), 2, 1e-9);
  EXPECT_NEAR(std::stod(text.substr(second + 15)), 3, 1e-9);
}

TEST(History, EachEigenmodeSamplesItsOwnSolution) {
  PlottedSquare run{"variables u initial values u = x + y equations u: u = x + y"};
  Plot& history = run.add_plot(PlotKind::historyplot, "u");
  history.functions.push(trees::new_node(Op::varble, 1));
  history.functionlabels.append_text("u");
  history.attrees.push(trees::point_node_at(0.25, 0.5, 0));
  history.atkinds.push(0);
  history.modehistory = ModeHistory::functions;
  run.problem.history_list.push(1);
  run.start();
  run.problem.controls.modes = 2;
  run.problem.eigenvalues = DVector{1.0, 2.0};
  for (double scale : {2.0, -1.0}) {
    SolutionSet mode;
    mode.copy_from(run.problem.solution());
    for (double& v : mode.values[1]) v *= scale;
    run.problem.eigen_sets.push(std::move(mode));
  }
  PlotDriver driver{run.problem, run.exports, make_plot_kinds(run.problem)};
  driver.bind_plots();
  EvaluatorLease evaluator{source_of(run.problem), &run.problem.solution(), 0};
  driver.history_point(*evaluator, 1);
  ASSERT_EQ(history.histvalues.size(), 2);
  EXPECT_NEAR(history.histvalues[1][1][1], 2 * 0.75, 1e-9);
  EXPECT_NEAR(history.histvalues[2][1][1], -0.75, 1e-9);
  // The evaluator is left at the solution it came with.
  EXPECT_EQ(evaluator->solution, &run.problem.solution());
}

TEST(PlotDriver, AKindThatThisBuildCannotDrawIsAnErrorNotAnEmptyPicture) {
  PlottedSquare run{"variables u initial values u = 0 equations u: u = 0"};
  Plot& contour = run.add_plot(PlotKind::contourplot, "u");
  contour.meshnum = 1;
  run.problem.plot_grids.push();
  run.problem.plot_list.push(1);
  run.start();
  PlotDriver driver{run.problem, run.exports, std::make_unique<PlotKinds>()};
  driver.bind_plots();
  EXPECT_THROW(driver.show_plots(run.problem.plot_list), RTException);
}

}  // namespace
}  // namespace quorvex
