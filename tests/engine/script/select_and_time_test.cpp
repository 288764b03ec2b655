// SELECT, DEBUG and PRINT as written in scripts, and the TIME section.
#include <array>

#include "baselib/runtime/debug_levels.h"
#include "graphics/plot_style.h"
#include "tests/engine/script/parsed_script.h"

namespace quorvex {
namespace {

TEST(Select, EachFormOfItemReachesItsControl) {
  ParsedScript parsed{
      "SELECT ngrid = 2.9 contours 7, gridlimit=1e10 nonlinear on notips upwind = off\n"
      "  deltat = 2*0.25  font = 'times'  bold ON  italic  alias(x) = 'depth'  alias(w) 'w'\n"
      "  cell_limit = 1000  cell_limit 5000  threads = 3  align_mesh\n"
      "  debug(grid=3, showvertex = 300, formulas)  print(matrix15, grid, nonsense)\n"
      "SELECT errlim = 2*1e-3  xerrlim = 1e-5  terrlim = 3e-4"};
  ASSERT_EQ(parsed.error, "");
  const Controls& c = parsed.problem.controls;
  EXPECT_EQ(c.ngrid, 2);
  EXPECT_EQ(c.contours, 7);
  EXPECT_EQ(c.gridlimit, 0);  // a value from 1e9 on counts as 0
  EXPECT_TRUE(c.notips);
  EXPECT_TRUE(c.upwind);  // deferred: the run applies it
  EXPECT_DOUBLE_EQ(c.deltat, 0.5);
  EXPECT_EQ(c.font_family, 1);
  EXPECT_EQ(c.font_style, FontStyleBit::bold | FontStyleBit::italic);
  EXPECT_EQ(c.axis_aliases[1], "depth");
  EXPECT_EQ(c.cell_limit, 1000);
  EXPECT_EQ(parsed.job.worker_count, 3);
  EXPECT_TRUE(parsed.problem.domain_spec.ALIGN_MESH);
  EXPECT_EQ(c.debug.grid2, 3);
  EXPECT_EQ(debug_level(DebugTopic::showvertex), 300);
  EXPECT_EQ(debug_level(DebugTopic::formulas), 1);
  EXPECT_TRUE(c.print_matrix);
  EXPECT_EQ(c.print_matrix_width, 16);
  EXPECT_TRUE(c.print_grid);
  set_debug_level(DebugTopic::showvertex, 0);
  set_debug_level(DebugTopic::formulas, 0);
  set_debug_level(DebugTopic::grid2, 0);
  set_debug_level(DebugTopic::grid3, 0);

  // Deferred flags wait for the run; the error limits are definitions that the run reads.
  EXPECT_FALSE(c.nonlinear);
  parsed.problem.selects.apply_script();
  EXPECT_TRUE(c.nonlinear);
  EXPECT_FALSE(c.upwind);
  EXPECT_DOUBLE_EQ(parsed.value_of("ERRLIM"), 2e-3);
  EXPECT_DOUBLE_EQ(parsed.value_of("XERRLIM"), 1e-5);
  EXPECT_DOUBLE_EQ(parsed.value_of("TERRLIM"), 3e-4);
}

TEST(Select, ControlsThatNothingReadsAreStillAccepted) {
  // Scripts written with them must keep running; the help page says they change nothing.
  ParsedScript parsed{
      "SELECT bandmin  upscale = 2  forward_matrix  reorder off  boostk = 3  dbmerge\n"
      "  startupregrid  dtcheckall  ngridx = 5  ngridy = 6  ngridz = 7  bend_fraction = 0.5\n"
      "  option = 3  meshcompress off  regular_mesh  surftags off  ghost_boundaries\n"
      "  tgrowth = 1.5  fullstep  plotsplits = 2  history_limit = 50  status_window = 2\n"
      "  control2 = 2.5"};
  ASSERT_EQ(parsed.error, "");
  const Controls& c = parsed.problem.controls;
  EXPECT_TRUE(c.bandmin && c.forward_matrix && c.dbmerge && c.startupregrid && c.dtcheckall);
  EXPECT_TRUE(c.regular_mesh && c.ghost_boundaries && c.fullstep);
  EXPECT_FALSE(c.reorder || c.meshcompress || c.surftags);
  // Each value in its own control: a table row naming the wrong member would pass a sum.
  const std::array<int, 8> whole{c.upscale, c.ngridx,     c.ngridy,        c.ngridz,
                                 c.option,  c.plotsplits, c.history_limit, c.status_window};
  EXPECT_EQ(whole, (std::array<int, 8>{2, 5, 6, 7, 3, 2, 50, 2}));
  const std::array<double, 4> real{c.boostk, c.bend_fraction, c.tgrowth, c.control2};
  EXPECT_EQ(real, (std::array<double, 4>{3, 0.5, 1.5, 2.5}));
}

TEST(Select, ChoicesAreMadeByTheirNamesWhateverTheValue) {
  // Only ICCG reads its value; DIRECT, SIMPLEX, MONO and NOPRECON written with OFF still choose.
  ParsedScript parsed{"SELECT lapack = off  simplex off  mono = off  noprecon off"};
  ASSERT_EQ(parsed.error, "");
  parsed.problem.selects.apply_script();
  const Controls& c = parsed.problem.controls;
  EXPECT_TRUE(c.direct);
  EXPECT_EQ(c.order, 1);
  EXPECT_EQ(c.colour_mode, static_cast<int>(ColourMode::grey));
  EXPECT_EQ(c.precondition, 0);

  ParsedScript iccg{"SELECT direct off  iccg off"};
  ASSERT_EQ(iccg.error, "");
  iccg.problem.selects.apply_script();
  EXPECT_TRUE(iccg.problem.controls.direct);
  EXPECT_EQ(iccg.problem.controls.precondition, 3);  // the block inverse
}

TEST(Select, InitialSelectTakesOnlyDeferredControls) {
  ParsedScript parsed{"INITIAL SELECT newton = 5  nonlinear off  errlim 1e-4"};
  ASSERT_EQ(parsed.error, "");
  const DeferredSelects& lists = parsed.problem.selects;
  EXPECT_EQ(lists.select_initial.size(), 2 + 1);
  EXPECT_TRUE(lists.select_script.empty());
  const Controls& c = parsed.problem.controls;
  EXPECT_EQ(c.newton, 40);
  lists.apply_initial();
  EXPECT_EQ(c.newton, 5);
  EXPECT_EQ(c.newton_mode, 5);
  EXPECT_DOUBLE_EQ(parsed.value_of("ERRLIM"), 1e-4);
}

TEST(Select, UseVoljMakesVoljTheVolumeJacobian) {
  for (const char* form : {"usevolj", "usevolj off", "usevolj = 1", "usevolj 0"}) {
    ParsedScript parsed{std::string("SELECT ") + form + " DEFINITIONS a = 2*VOLJ  b = VOLJ"};
    ASSERT_EQ(parsed.error, "") << form;
    EXPECT_EQ(parsed.parameter("B").definition->op, Op::voljac) << form;
  }
}

TEST(Select, FaultsAreReportedAtTheName) {
  expect_refusals({
      {"SELECT ngrid=3\n  `xerrlim 1e-3", "Undefined Selector: XERRLIM\n"},
      {"SELECT `nosuchthing = 2", "Undefined Selector: NOSUCHTHING\n"},
      {"SELECT regrid off `nosuchflag", "Undefined SELECTOR"},
      {"SELECT `precondition on", "Undefined SELECTOR"},
      // A known name with a value of the wrong sort says which sort it takes.
      {"SELECT `regrid = 0",
       "Undefined Selector: REGRID\nREGRID is switched ON or OFF, not set "
       "to a number."},
      {"SELECT `ngrid off",
       "Undefined SELECTOR\nNGRID is set to a number, not switched ON or "
       "OFF."},
      {"INITIAL SELECT `ngrid = 5", "Undefined Selector: NGRID\n"},
      {"INITIAL SELECT `notips", "Undefined SELECTOR"},
      // Upwinding is settled when the equations are analysed, before the initial ones are solved.
      {"INITIAL SELECT direct `upwind off", "Undefined SELECTOR"},
      {"SELECT debug(grid, `matrix)", "BAD DEBUG FLAG"},
      {"SELECT `nodelimit = 10", "NODELIMIT has been replaced by CELL_LIMIT"},
      // A retired name switched on is no number either: it is told why it is refused.
      {"SELECT `nodelimit", "Undefined SELECTOR\nNODELIMIT has been replaced by CELL_LIMIT"},
      {"SELECT `tcenter on",
       "Undefined SELECTOR\nTCENTER is no longer supported\nYour problem should run stably "
       "without it."},
      {"VARIABLES u SELECT order = `u", "A Constant value is required"},
  });
}

TEST(TimeSection, StoresTheRangeAndTheRules) {
  ParsedScript parsed{
      "VARIABLES u EQUATIONS dt(u) = 0\n"
      "TIME FROM 0 BY 0.1 TO 5 TO 2*4 HALT = 1e-6 HALT u > 3 LIMIT 0.5\n"
      "  CRITICAL 1, 2 (3) (2+2)\n"
      "TIME CRITICAL 7"};
  ASSERT_EQ(parsed.error, "");
  const PDEData& p = parsed.problem;
  EXPECT_TRUE(p.time_dependent);
  EXPECT_EQ(p.controls.starttime, 0);
  EXPECT_EQ(p.controls.endtime, 8);
  EXPECT_DOUBLE_EQ(p.controls.deltat, 0.1);
  EXPECT_EQ(p.halt_dt, 1e-6);
  ASSERT_TRUE(p.halt_condition);
  EXPECT_EQ(p.halt_condition->op, Op::gtrop);
  EXPECT_EQ(p.dt_limit, 0.5);
  ASSERT_EQ(p.critical_times.size(), 5);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(p.critical_times[i], i);
  EXPECT_EQ(p.critical_times[5], 7);

  const ParsedScript plain{"VARIABLES u EQUATIONS u = 1 TIME 1 TO 10"};
  EXPECT_EQ(plain.problem.controls.starttime, 1);
  EXPECT_TRUE(plain.problem.time_dependent);

  expect_refusals({
      {"VARIABLES u EQUATIONS dt(u) = 0 TIME 0 TO 1 TIME `2 TO 3", "TIME RANGE DUPLICATION"},
      {"VARIABLES u EQUATIONS dt(u) = 0 TIME 0 TO `x", "A Constant value is required"},
      {"VARIABLES u EQUATIONS dt(u) = u `END", "No Time Range Has been Specified"},
      {"SELECT modes = 2 VARIABLES u EQUATIONS dt(u) = del2(u) + lambda*u TIME 0 TO 1 `END",
       "An eigenvalue problem (SELECT MODES) cannot be time-dependent"},
  });
}

}  // namespace
}  // namespace quorvex
