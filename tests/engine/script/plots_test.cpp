// PLOTS, MONITORS and HISTORIES: the records that the statements make.
#include <set>

#include "tests/engine/script/parsed_script.h"
#include "tests/support/recording_front_end.h"

namespace quorvex {
namespace {

std::vector<int> listed(const NVector& list) { return {list.begin(), list.end()}; }

std::vector<std::string> texts(const BStringVector& list) {
  std::vector<std::string> result;
  for (const BString& text : list) result.push_back(text.str());
  return result;
}

std::vector<Op> ops(const TreeVector& list) {
  std::vector<Op> result;
  for (const Tree& tree : list) result.push_back(tree->op);
  return result;
}

auto with_modes(int modes) {
  return [modes](PDEData& problem) { problem.controls.modes = modes; };
}

TEST(Plots, SummaryExportsItsReports) {
  ParsedScript parsed{R"(VARIABLES u
PLOTS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5, 0.5) AS 'centre'
    REPORT (u, 2*u, 3)
    REPORT ((u + 1))
    REPORT 'a line'
    REPORT(u, 1) AS 'pair'
    REPEAT i = 1 TO 2 REPORT i*u AS 'times' + $i ENDREPEAT)"};
  ASSERT_EQ(parsed.error, "");
  const PDEData& problem = parsed.problem;
  ASSERT_EQ(problem.plots.size(), 1);
  const Plot& summary = problem.plots[1];
  EXPECT_EQ(summary.kind, PlotKind::summaryplot);
  EXPECT_EQ(listed(problem.plot_list), (std::vector{1}));
  EXPECT_TRUE(summary.exported && summary.namedfile);
  EXPECT_EQ(summary.filename, "result.txt");
  EXPECT_EQ(summary.title(), "SUMMARY");
  EXPECT_EQ(texts(summary.reportlabels),
            (std::vector<std::string>{"centre", "u, 2*u, 3", "(u + 1)", "a line", "pair", "times1",
                                      "times2"}));
  std::vector<int> counts;
  for (const TreeVector& trees : summary.reporttrees) counts.push_back(trees.size());
  EXPECT_EQ(counts, (std::vector{1, 3, 1, 0, 2, 1, 1}));
  EXPECT_EQ(summary.meshnum, 1);
  EXPECT_EQ(problem.plot_grids[1].npointx, 0);
}

TEST(Plots, HeadsSetTheirKindsGridsAndFunctions) {
  ParsedScript parsed{R"(VARIABLES u c = COMPLEX(cr, ci) v = VECTOR(a, b) w = ARRAY[3]
DEFINITIONS xs = ARRAY(1, 2, 3)
PLOTS
  CONTOUR(c)
  SURFACE(u)
  VECTOR(dx(u), dy(u))
  VECTOR(v)
  GRID(x + u, y)
  CONTOUR(v)
  ELEVATION(c, v) FROM (0, 0) TO (1, 1)
  ELEVATION(w) FROM (0, 0) TO (1, 0) AS 'parts'
  ELEVATION(xs^2) VS xs
  CONTOUR FIELDMAP(u)
  CONTOUR(u, 2*u))"};
  ASSERT_EQ(parsed.error, "");
  const PDEData& problem = parsed.problem;
  ASSERT_EQ(problem.plots.size(), 11);
  const auto plot = [&](int n) -> const Plot& { return problem.plots[n]; };

  EXPECT_EQ(plot(1).kind, PlotKind::contourplot);
  EXPECT_EQ(ops(plot(1).functions), (std::vector{Op::realpart, Op::imagpart}));
  EXPECT_EQ(problem.plot_grids[plot(1).meshnum].npointx, 101);
  EXPECT_TRUE(problem.plot_grids[plot(1).meshnum].splittable);
  EXPECT_EQ(plot(2).kind, PlotKind::surfaceplot);
  EXPECT_EQ(plot(3).kind, PlotKind::vectorplot);
  EXPECT_EQ(ops(plot(3).functions), (std::vector{Op::vector}));
  EXPECT_EQ(plot(3).title(), "dx(u), dy(u)");
  EXPECT_EQ(problem.plot_grids[plot(3).meshnum].npointx, 71);
  EXPECT_TRUE(problem.plot_grids[plot(3).meshnum].vectors);
  EXPECT_EQ(plot(5).kind, PlotKind::gridplot);
  EXPECT_EQ(plot(5).functions.size(), 2);
  EXPECT_TRUE(problem.plot_grids[plot(5).meshnum].gridmapped);
  // A two-component vector variable carries a zero third component.
  EXPECT_EQ(ops(plot(6).functions), (std::vector{Op::vxcomp, Op::vycomp}));

  EXPECT_EQ(plot(7).kind, PlotKind::lineout);
  EXPECT_EQ(texts(plot(7).functionlabels),
            (std::vector<std::string>{"Re(c)", "Im(c)", "v(X)", "v(Y)"}));
  EXPECT_EQ(problem.plot_grids[plot(7).meshnum].npointx, 401);
  EXPECT_EQ(texts(plot(8).functionlabels), (std::vector<std::string>{"w(1)", "w(2)", "w(3)"}));
  EXPECT_EQ(ops(plot(8).functions), (std::vector{Op::varble, Op::varble, Op::varble}));
  std::vector<std::string> names;
  for (const Tree& function : plot(8).functions) names.push_back(function->payload);
  EXPECT_EQ(names, (std::vector<std::string>{"W_1", "W_2", "W_3"}));
  EXPECT_EQ(plot(8).title(), "parts");
  // A constant array is drawn against its VS axis and needs no path.
  EXPECT_TRUE(plot(9).arrayplot);
  EXPECT_TRUE(problem.plot_grids[plot(9).meshnum].arraygrid);
  EXPECT_TRUE(problem.plot_grids[plot(9).meshnum].xtree);
  EXPECT_TRUE(plot(10).withfieldlines);
  EXPECT_EQ(plot(11).functions.size(), 2);
  EXPECT_EQ(plot(11).title(), "u, 2*u");
}

// Field lines start in the plane of the plot, so their points take the plane's two coordinates,
// where a history in three dimensions needs all three (see FaultsAreRefused).
TEST(Plots, FieldLinesOfACutPlaneStartAtPointsOfThePlane) {
  const ParsedScript parsed{
      "COORDINATES cartesian3 VARIABLES u PLOTS CONTOUR FIELDMAP(u) AT (0.5, 0.5) ON z = 0.5"};
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(texts(parsed.problem.plots[1].atlabels), (std::vector<std::string>{"(0.5, 0.5)"}));
}

TEST(Plots, EqualGridsAreSharedButThoseOfExportsAreNot) {
  ParsedScript parsed{R"(VARIABLES u
PLOTS CONTOUR(u) CONTOUR(2*u) CONTOUR(u) ZOOM(0, 0, 1) SURFACE(u) TABLE(u) TABLE(u))"};
  ASSERT_EQ(parsed.error, "");
  const PlotVector& plots = parsed.problem.plots;
  EXPECT_EQ(plots[1].meshnum, 1);
  EXPECT_EQ(plots[2].meshnum, 1);
  EXPECT_EQ(plots[3].meshnum, 2);
  EXPECT_EQ(plots[4].meshnum, 1);
  EXPECT_EQ(plots[5].meshnum, 3);
  EXPECT_EQ(plots[6].meshnum, 4);
  EXPECT_EQ(listed(parsed.problem.plot_list), (std::vector{1, 2, 3, 4}));
  EXPECT_EQ(listed(parsed.problem.export_list), (std::vector{5, 6}));
}

TEST(Plots, EigenvalueProblemsReplicateEachPlotPerMode) {
  ParsedScript parsed{R"(VARIABLES u
PLOTS CONTOUR(u) SUMMARY REPORT LAMBDA SUMMARY('modes') ZOOM(0, 0, 1) POINTS = 5 REPORT 'more'
MONITORS ELEVATION(u) FROM (0, 0) TO (1, 0) GRID(x + u, y) ZOOM(0, 0, 1))",
                      "test.pde", with_modes(3)};
  ASSERT_EQ(parsed.error, "");
  const PDEData& problem = parsed.problem;
  ASSERT_EQ(problem.plots.size(), 9);
  for (int mode = 1; mode <= 3; ++mode) {
    EXPECT_EQ(problem.plots[mode].modenum, mode);
    EXPECT_EQ(problem.plots[mode].kind, PlotKind::contourplot);
  }
  EXPECT_EQ(problem.plots[2].firstmode, &problem.plots[1]);
  EXPECT_EQ(listed(problem.plot_list), (std::vector{1, 2, 3}));
  EXPECT_EQ(listed(problem.monitor_list), (std::vector{4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(problem.plots[5].meshnum, problem.plots[4].meshnum);
  // A zoomed GRID selects its cells through its own plot: each mode has its own record.
  EXPECT_EQ(std::set({problem.plots[7].meshnum, problem.plots[8].meshnum, problem.plots[9].meshnum})
                .size(),
            3u);
  EXPECT_TRUE(problem.plots[6].monitor);
  ASSERT_TRUE(problem.eigen_summary);
  EXPECT_EQ(problem.eigen_summary->plotnum, kEigenSummaryNumber);
  EXPECT_EQ(problem.eigen_summary->reportlabels.size(), 2);
  EXPECT_EQ(problem.eigen_summary->title(), "modes");
  // The summary has no grid: its window goes nowhere else.
  EXPECT_EQ(problem.plot_grids.size(), 5);
  for (const PlotBase& grid : problem.plot_grids) EXPECT_FALSE(grid.npointx == 5);
  EXPECT_FALSE(problem.plot_grids[1].zoomed);
}

TEST(Plots, FaultsAreRefused) {
  const std::string u = "VARIABLES u v = VECTOR(a, b) DEFINITIONS xs = ARRAY(1, 2) PLOTS ";
  const std::string timed = "VARIABLES u EQUATIONS dt(u) = del2(u) PLOTS ";
  const std::string solid = "COORDINATES cartesian3 VARIABLES u PLOTS ";
  const std::string solid_timed = "COORDINATES cartesian3 VARIABLES u EQUATIONS dt(u) = del2(u) ";
  expect_refusals({
      {u + "CONTOUR(`VECTOR(u, 1, 2))", "Scalar or two-component Vector Argument Required"},
      {u + "`ELEVATION(u) AS 'no path'", "ELEVATION has no path specification"},
      {u + "CONTOUR(u) `FOO", "Illegal Name"},
      {u + "CONTOUR(u) PNG(10) `JPG(10, 2)", "Illegal Name"},
      {u + "CONTOUR(u) CONTOURS = `u", "A Constant value is required"},
      {u + "ELEVATION(xs) VS xs VS xs `VS xs", "Too many VS clauses"},
      {timed + "`CONTOUR(u)",
       "No Plot Time Specified\nA problem in time makes its plots at the times that a FOR before "
       "them names: FOR t = 0.5, 1 or FOR cycle = 10"},
      {timed + "FOR `CYCLES = 2 CONTOUR(u)", "Illegal name"},
      {timed + "FOR CYCLE = 5 `1 CONTOUR(u)", "Mixed Plot Time Forms"},
      {timed + "FOR CYCLE = 5 BY 1 TO `3 CONTOUR(u)", "Mixed Plot Time Forms"},
      {timed + "FOR T = 0 BY `0 TO 1 CONTOUR(u)", "ZERO time interval"},
      {u + "`HISTORY(u)", "Problem is neither time dependent nor staged."},
      {u + "CONTOUR(u) `FILE 'u.txt'", "No EXPORT has been specified"},
      {u + "CONTOUR(u) `FILE 'u.txt' EXPORT", "No EXPORT has been specified"},
      {u + "`CDF()", "Unrecognized plot control"},
      {u + "CONTOUR(u) ON `'nowhere'", "Unknown Name: nowhere"},
      {u + "CONTOUR(u) ON REGION `3", "Bad REGION number."},
      {u + "CONTOUR(u) ON REGION `'core'", "Unknown REGION name.\nNone of the regions has a name."},
      {u + "CONTOUR(u) `ON LAYER 1", "Illegal PLOT Qualifier"},
      {u + "CONTOUR(u) ON `x*y = 1", "Planar Surface Required"},
      {solid + "ELEVATION(u) FROM (0, 0, 0) TO `(1, 1)", "A point in three dimensions needs three"},
      {solid + "ELEVATION(u) FROM `(0, 0) TO (1, 1, 1)", "A point in three dimensions needs three"},
      {solid_timed + "HISTORIES HISTORY(u) AT (0, 0, 1) `(1, 1)",
       "A point in three dimensions needs three coordinates"},
      // A coordinate beyond the domain's would be dropped without a word.
      {u + "ELEVATION(u) FROM (0, 0) TO `(1, 1, 2)",
       "Geometry is not 3D\nA point of a plane problem has two coordinates, (x, y)."},
      {"COORDINATES cartesian1 VARIABLES u PLOTS ELEVATION(u) FROM `(0, 1) TO (1)",
       "Geometry is not 2D\nA point of a one-dimensional problem has one coordinate, (x)."},
  });
}

TEST(Plots, ModifiersSetTheirFields) {
  ParsedScript parsed{R"(SELECT VIEWPOINT(1, 2, 60) VARIABLES u
PLOTS
  CONTOUR(u) LOG PAINTREGIONS FRAME(0, 0, 2, 1) VIEWANGLE(30, 45) ZOOM(0, 0, 1) GRAY MESH
    RANGE(0, u) LEVELS = 1, 2, 4 POINTS = (11, 21) CONTOURS = 7 PNG(1024, 3) EPS NOMINMAX
  ELEVATION(u) FROM (0, 0) TO (1, 1) LOG(4) VIEWPOINT(1, 2, 30)
  ELEVATION(u) FROM (0, 0) TO (1, 1) LOGLOG FIXED RANGE = (0, 1) POINTS = 33
  GRID(x, y) PAINTREGIONS
  CONTOUR(u) LINLOGLOG VOL_INTEGRATE FLUX_SPACING = OFF FIELDLINES = 9 PENWIDTH = 2
  SURFACE(u) VIEWANGLE(5, 30, 0.5 RADIANS))"};
  ASSERT_EQ(parsed.error, "");
  const PDEData& problem = parsed.problem;
  const Plot& contour = problem.plots[1];
  const PlotBase& grid = problem.plot_grids[contour.meshnum];
  EXPECT_EQ(contour.logflags, LogAxis::third);
  EXPECT_FALSE(contour.paintregions);
  EXPECT_TRUE(grid.framed);
  EXPECT_EQ(grid.framebox, (DRect3{0, 0, -1e300, 2, 1, 1e300}));
  EXPECT_DOUBLE_EQ(contour.view.factor, 3);
  EXPECT_NEAR(contour.view.polar, std::numbers::pi / 6, 1e-12);
  EXPECT_NEAR(contour.view.azimuth, std::numbers::pi / 4, 1e-12);
  EXPECT_TRUE(grid.zoomed && !grid.fullgrid && !grid.zoomfit);
  EXPECT_EQ(grid.zdxtree->op, Op::realval);
  EXPECT_NE(grid.zdxtree.get(), grid.zdytree.get());
  EXPECT_EQ(texts(contour.captions), (std::vector<std::string>{"u", "ZOOM(0, 0, 1)"}));
  EXPECT_EQ(contour.style.colour_mode, ColourMode::grey);
  EXPECT_TRUE(contour.showmesh);
  ASSERT_TRUE(contour.rangemin && contour.rangemax);
  EXPECT_EQ(contour.rangemax->op, Op::varble);
  EXPECT_EQ(std::vector<double>(contour.levels.begin(), contour.levels.end()),
            (std::vector<double>{1, 2, 4}));
  EXPECT_EQ(std::pair(grid.npointx, grid.npointy), std::pair(11, 21));
  EXPECT_EQ(contour.ncontours, 7);
  EXPECT_EQ(std::pair(contour.gfxsize[Gfx::png], contour.gfxpen[Gfx::png]), std::pair(1024, 3));
  EXPECT_EQ(contour.gfxsize[Gfx::eps], 2048);
  EXPECT_FALSE(contour.minmax);

  EXPECT_EQ(problem.plots[2].logflags, LogAxis::second);
  EXPECT_EQ(problem.plots[2].loglimit, 4);
  EXPECT_NEAR(problem.plots[2].view.polar, std::numbers::pi / 3, 1e-12);
  EXPECT_EQ(problem.plots[3].logflags, 7);
  EXPECT_TRUE(problem.plots[3].fixedrange);
  EXPECT_EQ(problem.plot_grids[problem.plots[3].meshnum].npointx, 33);
  EXPECT_TRUE(problem.plots[4].paintregions && problem.plots[4].painted);
  EXPECT_TRUE(problem.plot_grids[problem.plots[4].meshnum].byregion);
  const Plot& last = problem.plots[5];
  EXPECT_EQ(last.logflags, 6);
  EXPECT_TRUE(last.integrate && last.surfintegrate);
  EXPECT_EQ(last.fluxspacing, 0);
  EXPECT_EQ(std::pair(last.fieldlines, last.penwidth), std::pair(9, 2));
  const Viewpoint& view = problem.plots[6].view;
  EXPECT_EQ(view.factor, 5);
  EXPECT_NEAR(view.azimuth * 180 / std::numbers::pi, 28.6479, 1e-4);
  EXPECT_EQ(problem.viewpoint.mode, Viewpoint::Mode::eye_and_elevation);
  EXPECT_NEAR(problem.viewpoint.polar, std::numbers::pi / 6, 1e-12);
  // A plot that gives no view of its own is seen from the one that SELECT gives.
  const Viewpoint& selected = problem.plots[4].view;
  EXPECT_EQ(selected.mode, Viewpoint::Mode::eye_and_elevation);
  EXPECT_NEAR(selected.polar, std::numbers::pi / 6, 1e-12);
  EXPECT_EQ(std::pair(selected.eye.x, selected.eye.y), std::pair(1.0, 2.0));
}

TEST(Plots, ExportRequests) {
  ParsedScript parsed{R"(VARIABLES u v
PLOTS
  TABLE(u, v) FILE 'uv.txt'
  ACUMESH(u) TECPLOT(u) VTK(u) TRANSFER() TRANSFER6(u) CDF(u)
  CONTOUR(u) EXPORT ONLY (1, 0.5, 1) EXPORT(20, 30) FORMAT '#x#b#1' PNG FILE 'u.png'
  ELEVATION(u) FROM (0,0) TO (1,1) PRINTONLY REPORT 'last'
  EXPORT RESTART ZOOM(0, 0, 1) ON REGION 1 AS 'saved')",
                      "/some/where/heat.pde",
                      [](PDEData& problem) { problem.job.files.name = "heat"; }};
  ASSERT_EQ(parsed.error, "Bad REGION number.");
  const PDEData& problem = parsed.problem;
  const auto plot = [&](int n) -> const Plot& { return problem.plots[n]; };
  EXPECT_EQ(plot(1).kind, PlotKind::tblexport);
  EXPECT_EQ(plot(1).filename, "uv.txt");
  EXPECT_EQ(plot(1).functions.size(), 2);
  EXPECT_EQ(problem.plot_grids[plot(1).meshnum].npointx, 101);
  EXPECT_FALSE(problem.plot_grids[plot(1).meshnum].splittable);
  EXPECT_EQ(plot(2).kind, PlotKind::tecpexport);
  EXPECT_EQ(std::tuple(plot(2).merge, plot(2).acumesh), std::tuple(true, false));
  EXPECT_EQ(std::tuple(plot(3).merge, plot(3).acumesh), std::tuple(true, false));
  EXPECT_EQ(plot(4).kind, PlotKind::vtkexport);
  EXPECT_EQ(plot(5).kind, PlotKind::xferexport);
  EXPECT_EQ(plot(5).functions.size(), 0);
  EXPECT_TRUE(plot(6).transfer6);
  EXPECT_EQ(plot(7).kind, PlotKind::cdfexport);
  EXPECT_EQ(problem.plot_grids[plot(7).meshnum].npointx, 101);

  const Plot& contour = plot(8);
  EXPECT_EQ(std::vector<double>(contour.onlytimes.begin(), contour.onlytimes.end()),
            (std::vector<double>{1, 0.5, 1}));
  EXPECT_EQ(std::vector<double>(problem.export_times.begin(), problem.export_times.end()),
            (std::vector<double>{0.5, 1}));
  EXPECT_EQ(contour.exportpoints, (std::array{20, 30, 0}));
  EXPECT_TRUE(contour.formatted);
  EXPECT_EQ(contour.format, "#x#b#1");
  EXPECT_EQ(contour.filename, "u.png");
  EXPECT_TRUE(plot(9).exportonly && plot(9).exported);
  EXPECT_EQ(listed(problem.plot_list), (std::vector{8, 9}));
  EXPECT_EQ(listed(problem.export_list), (std::vector{1, 2, 3, 4, 5, 6, 7, 10}));

  // The restart export has no grid: its window goes nowhere else.
  const Plot& restart = plot(10);
  EXPECT_EQ(restart.kind, PlotKind::restartexport);
  EXPECT_EQ(restart.filename, "heat_restart.xfr");
  EXPECT_EQ(restart.meshnum, 0);
  EXPECT_EQ(problem.plot_grids.size(), 9);
  for (const PlotBase& grid : problem.plot_grids) EXPECT_FALSE(grid.zoomed);
}

TEST(Plots, TransferMeshAsAnExportIsWrittenAsTransfer) {
  RecordingFrontEnd user;
  ParsedScript parsed{"VARIABLES u\nPLOTS\n  TRANSFERMESH(u) FILE 'u.xfr'  TRANSFERMESH()"};
  ASSERT_EQ(parsed.error, "");
  for (int n : {1, 2}) {
    const Plot& plot = parsed.problem.plots[n];
    EXPECT_EQ(plot.kind, PlotKind::xferexport);
    EXPECT_FALSE(plot.transfer6);
  }
  EXPECT_EQ(parsed.problem.plots[1].filename, "u.xfr");
  EXPECT_EQ(user.count("TRANSFERMESH is an input-only command!\nUsing TRANSFER instead."), 2);
}

}  // namespace
}  // namespace quorvex

namespace quorvex {
namespace {

void expect_times(const PlotTimeRecord& record, std::vector<double> times) {
  ASSERT_EQ(record.times.size(), static_cast<int>(times.size()));
  for (int k = 1; k <= record.times.size(); ++k) EXPECT_NEAR(record.times[k], times[k - 1], 1e-12);
}

TEST(Histories, TimeRecordsCollectTheStatementsAfterThem) {
  ParsedScript parsed{R"(VARIABLES u DEFINITIONS corner = POINT(1, 1) EQUATIONS u: dt(u) = del2(u)
PLOTS
  FOR T = 0 BY 0.1 TO 0.35 CONTOUR(u) VTK(u)
  FOR T = 0 BY 0.1 TO 0.305 CONTOUR(u)
  FOR T = 1 BY -0.1 TO 0 ELEVATION(u) FROM (0, 0) TO (1, 1)
  FOR T = 0 BY -0.1 TO 1 SUMMARY
  FOR CYCLE = 5
    HISTORY(u, dt(u)) AT (0, 0) corner VS u WINDOW = 2 START = 0.5 AS 'history'
MONITORS
  FOR TIME = 2, 3 4 CONTOUR(u))"};
  ASSERT_EQ(parsed.error, "No Time Range Has been Specified");
  const PDEData& problem = parsed.problem;
  const PlotTimeVector& records = problem.plot_times;
  ASSERT_EQ(records.size(), 6);
  expect_times(records[1], {0, 0.1, 0.2, 0.3, 0.35});
  expect_times(records[2], {0, 0.1, 0.2, 0.305});
  expect_times(records[3], {1, 0});
  expect_times(records[4], {0, 1});
  expect_times(records[5], {});
  expect_times(records[6], {2, 3, 4});
  EXPECT_EQ(records[5].cycle_interval, 5);
  EXPECT_EQ(listed(records[1].plots), (std::vector{1}));
  EXPECT_EQ(listed(records[1].exports), (std::vector{2}));
  EXPECT_EQ(listed(records[5].plots), (std::vector{6}));
  EXPECT_FALSE(records[5].monitor);
  EXPECT_TRUE(records[6].monitor);
  EXPECT_EQ(listed(records[6].plots), (std::vector{7}));
  EXPECT_DOUBLE_EQ(problem.last_plot_time, 4);

  const Plot& history = problem.plots[6];
  EXPECT_EQ(history.kind, PlotKind::historyplot);
  EXPECT_EQ(listed(problem.history_list), (std::vector{6}));
  EXPECT_EQ(texts(history.functionlabels), (std::vector<std::string>{"u", "dt(u)"}));
  EXPECT_EQ(texts(history.atlabels), (std::vector<std::string>{"(0, 0)", "corner"}));
  EXPECT_EQ(history.attrees[2]->op, Op::pointval);
  // A named point carries its definition, by which the analysis finds the joint that it names.
  EXPECT_EQ(std::vector<int>(history.atkinds.begin(), history.atkinds.end()),
            (std::vector{0, parsed.symbol("CORNER").index}));
  EXPECT_EQ(history.title(), "history");
  EXPECT_TRUE(history.historyvs);
  EXPECT_EQ(history.vsname, "u");
  EXPECT_EQ(std::pair(history.histwindow, history.histstart), std::pair(2.0, 0.5));
  EXPECT_EQ(history.histvalues.size(), 2);
  EXPECT_EQ(history.histvalues[1].size(), 2);
  EXPECT_EQ(history.modehistory, ModeHistory::none);
}

TEST(Histories, SectionsAndModes) {
  {
    ParsedScript parsed{"VARIABLES u EQUATIONS u: dt(u) = del2(u) HISTORIES HISTORY(u)", "test.pde",
                        [](PDEData& problem) { problem.controls.endtime = 5; }};
    ASSERT_EQ(parsed.problem.plot_times.size(), 1);
    expect_times(parsed.problem.plot_times[1], {5});
    EXPECT_EQ(listed(parsed.problem.plot_list), (std::vector{1}));
    EXPECT_EQ(listed(parsed.problem.history_list), (std::vector{1}));
  }
  const auto staged_modes = [](PDEData& problem) {
    problem.controls.stages = 2;
    problem.controls.modes = 3;
  };
  ParsedScript parsed{"VARIABLES u PLOTS HISTORY(u) AT (0, 0) (1, 1) HISTORY(u, 2*u)", "test.pde",
                      staged_modes};
  ASSERT_EQ(parsed.error, "");
  const Plot& at_points = parsed.problem.plots[1];
  EXPECT_EQ(at_points.modehistory, ModeHistory::functions);
  EXPECT_EQ(at_points.histvalues.size(), 3);
  EXPECT_EQ(at_points.histvalues[1].size(), 2);
  const Plot& functions = parsed.problem.plots[2];
  EXPECT_EQ(functions.modehistory, ModeHistory::points);
  EXPECT_EQ(functions.histvalues.size(), 2);
  EXPECT_EQ(functions.histvalues[1].size(), 3);
  EXPECT_EQ(parsed.problem.plots.size(), 2);

  const ParsedScript complex{"VARIABLES u PLOTS HISTORY(u, 2*u) AT (0, 0)", "test.pde",
                             staged_modes};
  EXPECT_EQ(complex.error,
            "Plot is too complex.\nEither Modes, Functions and ATs must have one or zero "
            "selections.");
}

/// A plan with the region "core" tagged 2 over [0, 2] x [0, 1], bounded by the path "outer".
void core_region(PDEData& problem) {
  domain& plan = problem.domain_spec;
  const int region = plan.new_region(RegionKind::includereg);
  plan.regions[region].name = "core";
  plan.regions[region].tag = 2;
  const int loop = plan.new_loop();
  plan.loops[loop].name = "outer";
  const int corners[] = {plan.add_joint(0, 0), plan.add_joint(2, 0), plan.add_joint(2, 1),
                         plan.add_joint(0, 1)};
  for (int k = 0; k < 4; ++k)
    plan.add_edge(loop, plan.make_line_edge(corners[k], corners[(k + 1) % 4]));
  plan.regions[region].loops.push(loop);
  plan.new_loop();
  plan.loops[2].name = "cut";
}

TEST(Placement, PathsRegionsAndPlanesOfThePlan) {
  ParsedScript parsed{R"(VARIABLES u PLOTS
  ELEVATION(u) ON 'outer'
  CONTOUR(u) ON REGION 2
  CONTOUR(u) ON REGIONS 'core', 2 AS 'twice'
  ELEVATION(u) FROM (0, 0) TO (1, 1) ON REGION 2
  CONTOUR(u) ON GRID(x + u, y))",
                      "test.pde", core_region};
  ASSERT_EQ(parsed.error, "");
  const PDEData& problem = parsed.problem;
  const auto grid = [&](int n) -> const PlotBase& {
    return problem.plot_grids[problem.plots[n].meshnum];
  };
  EXPECT_EQ(grid(1).onloop, 1);
  EXPECT_EQ(texts(problem.plots[1].captions), (std::vector<std::string>{"u", "ON outer"}));
  EXPECT_EQ(listed(grid(2).OnRegion), (std::vector{1}));
  EXPECT_EQ(grid(2).zoombox.xmax, 2);
  EXPECT_EQ(grid(2).zoombox.ymax, 1);
  EXPECT_EQ(texts(problem.plots[2].captions), (std::vector<std::string>{"u", "ON REGION 2"}));
  EXPECT_EQ(listed(grid(3).OnRegion), (std::vector{1}));
  EXPECT_EQ(texts(problem.plots[3].captions),
            (std::vector<std::string>{"twice", "ON REGIONS core, 2"}));
  EXPECT_TRUE(grid(4).fromto);
  EXPECT_TRUE(grid(5).gonxtree && grid(5).gonytree);

  const std::string u = "VARIABLES u PLOTS ";
  const auto refuse = [&](const std::string& script, const std::string& message) {
    const ParsedScript refused{u + script, "test.pde", core_region};
    EXPECT_EQ(refused.error, message) << script;
  };
  refuse("ELEVATION(u) ON 'outer' ON 'cut'", "Conflicting Boundary Names");
  refuse("ELEVATION(u) ON REGION 2 FROM (0, 0) TO (1, 1)", "FROM and ON are mutually exclusive");
  refuse("ELEVATION(u) FROM (0, 0) TO (1, 1) ON REGION 'core'",
         "FROM and ON are mutually exclusive");
  refuse("CONTOUR(u) ON 'top'", "Unknown Name: top");
  // In one dimension the domain itself is the path.
  EXPECT_EQ(ParsedScript{"COORDINATES CARTESIAN1 VARIABLES u PLOTS ELEVATION(u)"}.error, "");
}

/// Three surfaces, named bottom up, and so two layers.
void three_surfaces(PDEData& problem) {
  for (const char* name : {"base", "middle", "top"})
    problem.domain_spec.add_sheet(trees::new_node(Op::realzero), name, {});
}

TEST(Placement, ThreeDimensionalPlotsNeedASurfaceOrAPlane) {
  ParsedScript parsed{R"(COORDINATES CARTESIAN3 VARIABLES u PLOTS
  CONTOUR(u) ON SURFACE 3
  CONTOUR(u) ON 'middle'
  CONTOUR(u) ON x = 0.5
  CONTOUR(u) ON SURFACE 2*z = y + 1
  CONTOUR(u) ON LAYER 2 ON SURFACE 1
  GRID(x, y, z) SUMMARY VTK(u) ELEVATION(u) FROM (0, 0, 0) TO (1, 1, 1))",
                      "test.pde", three_surfaces};
  ASSERT_EQ(parsed.error, "");
  const PDEData& problem = parsed.problem;
  const auto grid = [&](int n) -> const PlotBase& {
    return problem.plot_grids[problem.plots[n].meshnum];
  };
  EXPECT_EQ(grid(1).onsurface, 3);
  EXPECT_EQ(grid(1).pcoef[3], 0);
  EXPECT_EQ(grid(2).onsurface, 2);
  EXPECT_EQ(grid(2).pcoef[3], 1);
  EXPECT_EQ(grid(2).pmatrix[5], 1);
  ASSERT_TRUE(grid(3).oncutplane);
  EXPECT_FALSE(grid(3).fullgrid);
  std::vector<double> normal;
  for (const Tree& component : grid(3).cutplanenormal) normal.push_back(parsed.value(component));
  EXPECT_EQ(normal, (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(problem.plots[3].captions[2].str(), "ON x = 0.5");
  normal.clear();
  for (const Tree& component : grid(4).cutplanenormal) normal.push_back(parsed.value(component));
  EXPECT_EQ(normal, (std::vector<double>{0, -1, 2}));
  EXPECT_EQ(listed(grid(5).OnLayer), (std::vector{2}));

  const std::string u = "COORDINATES CARTESIAN3 VARIABLES u PLOTS ";
  const auto refuse = [&](const std::string& script, const std::string& message) {
    const ParsedScript refused{u + script, "test.pde", three_surfaces};
    EXPECT_EQ(refused.error, message) << script;
  };
  refuse("CONTOUR(u)",
         "2D Localization Required\nIn three dimensions this plot is drawn on a cut: ON z = 0.5, "
         "ON x + y = 1 or ON SURFACE 'top', say.");
  refuse("CONTOUR(u) ON REGION 1", "Bad REGION number.");
  refuse("CONTOUR(u) ON LAYER 3", "Bad LAYER number.");
  // A misspelt name is shown the names that the script gives.
  refuse("CONTOUR(u) ON LAYER 'top'", "Unknown LAYER name.\nNone of the layers has a name.");
  refuse("CONTOUR(u) ON SURFACE 4", "Bad SURFACE number.");
  refuse("CONTOUR(u) ON SURFACE 'roof'",
         "Unknown SURFACE name.\nThe names of the surfaces are 'base', 'middle', 'top'.");
  refuse("CONTOUR(u) ON 'roof'", "Unknown Name: roof");
}

}  // namespace
}  // namespace quorvex

namespace quorvex {
namespace {

TEST(Plots, EveryPrefixOfThePlotSectionsParsesOrIsRefusedCleanly) {
  const std::string script = R"(VARIABLES u c = COMPLEX(cr, ci) v = VECTOR(a, b) w = ARRAY[2]
DEFINITIONS xs = ARRAY(1, 2) corner = POINT(1, 1)
MONITORS CONTOUR(u) ZOOM(0, 0, 1) REPORT u
PLOTS
  CONTOUR(c) LOG PAINTED RANGE(0, 1) LEVELS = 1, 2 POINTS = (11, 21) PNG(1024, 3) FILE 'c.png'
  ELEVATION(v, w) FROM (0, 0) TO (1, 1) EXPORT(20) FORMAT '#x#1' AS 'line'
  ELEVATION(xs) VS xs
  GRID(x, y) PAINTREGIONS VECTOR(dx(u), dy(u)) FRAME(0, 0, 1, 1)
  SUMMARY EXPORT ONLY (1, 0.5) FILE 'result.txt' REPORT (u, 2*u) AS 'pair' REPORT 'text'
  TABLE(u, c) FILE 'u.tbl' TRANSFER() REPORT u EXPORT RESTART ZOOM(0, 0, 1)
  HISTORY(u) AT (0, 0) corner VS u WINDOW = 2 START = 0)";
  for (std::size_t length = 0; length < script.size(); ++length)
    ParsedScript{script.substr(0, length)};
  EXPECT_EQ(ParsedScript{script}.error, "Problem is neither time dependent nor staged.");
}

}  // namespace
}  // namespace quorvex
