#include <gtest/gtest.h>

#include "baselib/linalg/column_matrix.h"
#include "baselib/runtime/debug_levels.h"
#include "baselib/vectors/thread_threshold.h"
#include "engine/problem/run_setup.h"
#include "engine/problem/status.h"
#include "engine/problem/variable_set.h"
#include "tests/support/captured_log.h"
#include "tests/support/recording_front_end.h"

namespace quorvex {
namespace {

class ProblemData : public testing::Test {
 protected:
  void number(const char* name, double x, SelectMode mode = SelectMode::script) {
    select_number(p, mode, name, x, {});
  }
  void flag(const char* name, bool on = true, SelectMode mode = SelectMode::script) {
    select_flag(p, mode, name, on, {});
  }
  void define(const char* name, double value) {
    IDRecord& record = p.symbols.outermost().insert(name);
    record.kind = IdKind::parameter;
    record.index = p.formulas.parameters.new_param(name, record.kind);
    p.formulas.parameters.define_param(record.index, 0, 0, trees::new_real(value));
  }
  void apply_overrides() {
    control::check_select_override(p, [](const TreeNode& tree) { return tree.value; });
  }
  Plot& add_plot(PlotKind kind, NVector& list) {
    list.push(p.plots.push());
    p.plots.back().setup(p.plots.size(), kind, false, c);
    return p.plots.back();
  }

  testing_support::CapturedLog quiet;
  RecordingView view;
  JobState job{view};
  PDEData p{job};
  Controls& c = p.controls;
};

testing::AssertionResult refused(const std::function<void()>& body, const std::string& text) {
  try {
    body();
  } catch (const RTException& error) {
    if (error.message.find(text) != std::string::npos) return testing::AssertionSuccess();
    return testing::AssertionFailure() << error.message;
  }
  return testing::AssertionFailure() << "accepted";
}

TEST_F(ProblemData, InitialSelectsLastOnlyForTheInitialEquations) {
  number("NEWTON", 7);
  flag("PREFER_SPEED");
  flag("PREFER_STABILITY");
  number("NEWTON", 5, SelectMode::initial);
  number("CHANGELIM", 9, SelectMode::initial);
  flag("NONLINEAR", true, SelectMode::initial);
  flag("ICCG", false, SelectMode::initial);
  EXPECT_EQ(c.newton, 40);
  control::apply_selects(p, true);
  EXPECT_EQ(std::tuple(c.newton, c.changelim, c.nonlinear, c.precondition),
            std::tuple(5, 9.0, true, 3));
  control::apply_selects(p);
  EXPECT_EQ(std::tuple(c.newton, c.changelim, c.nonlinear, c.precondition),
            std::tuple(7, 2.0, false, 11));
  EXPECT_TRUE(c.rematrix && !c.prefer_speed && c.newton_mode == 3);
}

TEST_F(ProblemData, SelectorsConvertAndCombineTheirValues) {
  number("NGRIDX", -2.9);
  number("NGRID", 1e10);
  number("CELL_LIMIT", 1000);
  number("CELL_LIMIT", 5000);
  number("BANDLU", 1);
  flag("BOLD");
  flag("ITALIC");
  flag("BOLD", false);
  flag("SIMPLEX", false);
  flag("NOMINMAX");
  flag("REGRID", false);
  select_debug(p, "GRID", 3, {});
  select_debug(p, "SHOWVERTEX", 300, {});
  EXPECT_EQ(std::tuple(c.ngridx, c.ngrid, c.cell_limit, c.droptol), std::tuple(-2, 0, 1000, 10.0));
  EXPECT_EQ(std::tuple(c.font_style, c.order, c.minmax, c.initgridlimit),
            std::tuple(2, 1, false, 0));
  EXPECT_EQ(std::tuple(c.debug.grid3, debug_level(DebugTopic::showvertex)), std::tuple(3, 300));
  select_debug(p, "GRID", 0, {});
  select_debug(p, "SHOWVERTEX", 0, {});
}

// The shortest loops that go to the worker pool are process-wide; each run starts from the
// defaults.
TEST_F(ProblemData, MinthreadSetsTheThreadedLengthsUntilTheNextRun) {
  number("MINTHREAD", 2000);
  EXPECT_EQ(std::tuple(thread_threshold.load(), vector_thread_threshold.load()),
            std::tuple(2000, 2000));
  PDEData next{job};
  EXPECT_EQ(std::tuple(thread_threshold.load(), vector_thread_threshold.load()),
            std::tuple(100, kShortestThreadedLength));
}

TEST_F(ProblemData, RefusesBadSelectors) {
  p.stage_count_seen = 2;
  EXPECT_TRUE(refused([&] { number("XERRLIM", 1); }, "Undefined Selector: XERRLIM"));
  EXPECT_TRUE(refused([&] { number("NGRID", 5, SelectMode::initial); }, "Undefined Selector"));
  EXPECT_TRUE(refused([&] { flag("PAINTED", true, SelectMode::initial); }, "Undefined SELECTOR"));
  EXPECT_TRUE(refused([&] { flag("PRECONDITION"); }, "Undefined SELECTOR"));
  EXPECT_TRUE(refused([&] { number("ORDER", 4); }, "Illegal Polynomial Order"));
  for (const double order : {0, 4})
    EXPECT_TRUE(refused([&] { number("TORDER", order); }, "TORDER must be 1, 2 or 3"));
  for (const char* name : {"GROW2", "GROFAC", "GROW3", "GRIDARC"})
    EXPECT_TRUE(refused([&] { number(name, -1); }, std::string(name) + " must not be negative"));
  for (const double power : {0, -2})
    EXPECT_TRUE(refused([&] { number("TPOWER", power); }, "TPOWER must be at least 1"));
  EXPECT_TRUE(refused([&] { number("STAGES", 3); }, "STAGE count conflicts"));
  EXPECT_TRUE(refused([&] { select_debug(p, "MATRIX", 1, {}); }, "BAD DEBUG FLAG"));
  define("ORDER", 2.5);
  EXPECT_TRUE(refused([&] { apply_overrides(); }, "Illegal Polynomial Order"));
}

TEST_F(ProblemData, RefusesAnErrorLimitThatNoErrorCanMeet) {
  for (const double limit : {0.0, -0.01}) {
    c.errlim_default = limit;
    EXPECT_TRUE(refused([&] { apply_overrides(); }, "ERRLIM must be above zero")) << limit;
  }
  c.errlim_default = 0.002;
  define("ERRLIM", -1e-3);
  EXPECT_TRUE(refused([&] { apply_overrides(); }, "ERRLIM must be above zero"));
}

TEST_F(ProblemData, DefinitionsOverrideControlsAndOrdersFollow) {
  for (const auto& [name, value] : {std::pair{"ERRLIM", 1e-4},
                                    {"XERRLIM", -1},
                                    {"TERRLIM", 0.5},
                                    {"REGRID", 0},
                                    {"CELL_LIMIT", 99.9}})
    define(name, value);
  apply_overrides();
  EXPECT_EQ(std::tuple(c.xerrlim, c.terrlim, c.regrid_in_force, c.cell_limit),
            std::tuple(1e-4, 0.5, false, 99));

  for (const char* name : {"U", "V", "XM"}) p.variables.new_variable(name, {}, VariableKind::field);
  p.variables[2].requested_order = p.variables[3].mesh_coordinate = 1;
  control::order_selection(p);
  EXPECT_EQ(std::tuple(p.variables[1].order, p.variables[2].order, p.variables[3].order),
            std::tuple(3, 1, 2));
  EXPECT_TRUE(p.mixed_orders);
}

TEST_F(ProblemData, SizesTheSubspaceAndLinksEveryMode) {
  for (const auto [modes, subspace, size] : {std::array{3, 0, 6}, {20, 0, 28}, {5, 2, 5}}) {
    PDEData problem{job};
    problem.nvars = problem.variables.new_variable("U", {}, VariableKind::field);
    problem.controls.modes = modes;
    problem.controls.subspace = subspace;
    control::sizes(problem);
    control::ulinks(problem);
    ASSERT_EQ(problem.mesh.linked_values.size(), size);
    EXPECT_EQ(problem.mesh.linked_values[size], &problem.eigen_sets[size].values[1]);
    EXPECT_EQ(problem.controls.overshoot, 1e-6);
  }
}

TEST_F(ProblemData, RefusesATimeRangeThatRunsBackwardsOrHoldsNoTime) {
  // A range without an end ends at the latest plot time, which may still lie before the start;
  // an end written as 0 is an end, and a later plot time does not turn the range round. An empty
  // range is refused too: the first steps are taken before the end is looked at.
  const struct {
    double start;
    double end;
    bool given;
    double last_plot;
    const char* message;
  } cases[] = {{1.0, 0.5, true, 0.0, "The TIME range ends at 0.5, before it starts at 1."},
               {1.0, 0.0, false, 0.5, "The TIME range ends at 0.5, before it starts at 1."},
               {1.0, 0.0, true, 2.0, "The TIME range ends at 0, before it starts at 1."},
               {0.0, 0.0, true, 2.0, "The TIME range ends at 0, where it starts."},
               {1.0, 1.0, true, 0.0, "The TIME range ends at 1, where it starts."},
               {0.0, 0.0, false, 0.0, "The TIME range ends at 0, where it starts."}};
  for (const auto& c : cases) {
    PDEData problem{job};
    problem.time_dependent = true;
    problem.controls.starttime = c.start;
    problem.controls.endtime = c.end;
    problem.controls.endtime_given = c.given;
    problem.last_plot_time = c.last_plot;
    EXPECT_TRUE(refused([&] { control::sizes(problem); }, c.message)) << c.message;
  }
  PDEData problem{job};
  problem.time_dependent = true;
  problem.controls.starttime = 1;
  problem.controls.endtime = 1.5;
  control::sizes(problem);
}

TEST_F(ProblemData, LaterEquationSetsReplaceEarlierOnes) {
  for (int i = 0; i < 3; ++i) p.formulas.equations.new_equation(EquationKind::field);
  p.formulas.equations[1].time_dependent = p.formulas.equations[3].nonlinear = true;
  for (auto kind : {SolveSetKind::equations, SolveSetKind::then_group})
    p.solve_list.push(p.new_solve_set(kind));
  p.solve_sets[1].add(2, 1, true);
  p.solve_sets[1].add(1, 2, false);
  p.solve_sets[2].add(2, 3, false);

  bool nonlinear = false;
  EXPECT_EQ(p.select_solve_sets(nonlinear, p.solve_list), 2);
  EXPECT_TRUE(nonlinear);
  EXPECT_FALSE(p.select_final_set(nonlinear, p.solve_list));
  EXPECT_EQ(p.active_eqs, (NVector{2, 3}));
  EXPECT_EQ(p.select_time_sets(nonlinear, p.solve_list), 1);
  EXPECT_EQ(std::tuple(nonlinear, p.equation_of(1), p.equation_of(2)), std::tuple(false, 0, 1));

  while (p.solve_sets.size() < 9) p.new_solve_set(SolveSetKind::then_group);
  EXPECT_TRUE(refused([&] { p.new_solve_set(SolveSetKind::then_group); }, "Too many"));
}

TEST_F(ProblemData, ATableErrorIsShownThenRaisedOnce) {
  p.table_error.save(2, {1.5, -2, 7}, "k.tbl", TreeNode());
  c.cell_limit = 0;
  pdedata::do_status(p);
  ASSERT_EQ(view.status.size(), 11u);
  EXPECT_EQ(view.status[3].label, "Cells>Limit");
  EXPECT_EQ(view.status[9].label, "TABLE RANGE Error");
  EXPECT_EQ(view.lock_misuses, 0);
  EXPECT_TRUE(refused([&] { p.check_table_range(); }, "k.tbl\n\nPoint (1.5,-2) is outside"));
  EXPECT_NO_THROW(p.check_table_range());
}

TEST_F(ProblemData, PlotsShareEqualGridsOnly) {
  const auto grid = [&](const std::function<void(PlotBase&)>& fill) {
    p.plot_grids.push();
    fill(p.plot_grids.back());
    return p.plot_grids.assign_plot_mesh();
  };
  const auto zoom = [](double x, bool mapped) {
    return [=](PlotBase& g) {
      g.zoomed = true;
      g.gridmapped = mapped;
      g.zxtree = trees::new_real(x);
    };
  };
  EXPECT_EQ(grid([](PlotBase& g) { g.OnRegion = {1, 2}; }), 1);
  EXPECT_EQ(grid([](PlotBase& g) { g.OnRegion = {2, 1}; }), 1);
  EXPECT_EQ(grid([](PlotBase& g) { g.OnRegion = {1}; }), 2);
  EXPECT_EQ(grid(zoom(1, false)), 3);
  EXPECT_EQ(grid(zoom(1, false)), 3);
  EXPECT_EQ(grid(zoom(2, false)), 4);
  EXPECT_EQ(grid(zoom(1, true)), 5);
  EXPECT_EQ(grid(zoom(1, true)), 6);
}

TEST_F(ProblemData, ReplicasOwnTheirTreesAndHistoriesOutliveTheProblem) {
  Plot& history = add_plot(PlotKind::historyplot, p.plot_list);
  history.rangemin = trees::new_real(4);
  Plot replica;
  replica.copy(history);
  EXPECT_NE(replica.rangemin.get(), history.rangemin.get());
  EXPECT_EQ(replica.rangemin->value, 4);

  history.histvalues.resize(1);
  history.histvalues[1].resize(300);
  history.histvalues[1][300] = {1.0, 2.0};
  history.framecount = 2;
  p.history_store.save_histories(p, 1);
  history.histvalues[1][300] = {};
  history.framecount = 0;
  p.history_store.restore_histories(p, 1);
  EXPECT_EQ(history.histvalues[1][300], (DVector{1.0, 2.0}));
  EXPECT_EQ(history.framecount, 2);
  history.kind = PlotKind::contourplot;
  EXPECT_TRUE(refused([&] { p.history_store.restore_histories(p, 1); }, "Inconsistent History"));
}

TEST(VariableSets, KeepTheirMembersAcrossWordsAndResizing) {
  VariableSetVector sets{1, 32};
  const int set = sets.push(77);
  for (int variable : {1, 31, 32}) sets.set(set, variable);
  sets.resize(3, 70);
  EXPECT_EQ(std::tuple(sets.key(set), sets.next(set, 1), sets.next(set, 31), sets.next(set, 32)),
            std::tuple(77, 31, 32, 0));
  EXPECT_FALSE(sets.has_members(1) || sets.has_members(3));
  EXPECT_TRUE(refused([&] { sets.set(1, 71); }, "Bad call"));
}

}  // namespace
}  // namespace quorvex
