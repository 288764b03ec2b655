#include "engine/job/pde_thread.h"

#include <gtest/gtest.h>

#include <csignal>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/recovery.h"
#include "engine/host/launch_options.h"
#include "tests/support/recording_front_end.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scripted_pipeline.h"

namespace quorvex {
namespace {

using testing_support::ScratchFolder;

struct User : RecordingFrontEnd {
  void job_closed(JobState&, bool job_failed) override {
    failed = job_failed;
    closed.post();
  }
  Semaphore closed;
  bool failed = false;
};

class Job : public testing::Test {
 protected:
  Job() {
    set_debug_file(nullptr, false);
    launch_options() = {.exit_when_done = true};
  }
  ~Job() override { launch_options() = {}; }

  std::unique_ptr<PDEThread> make() {
    script.steps.clear();
    return PDEThread::create(folder / "heat.pde", view, std::make_unique<ScriptedPipeline>(script));
  }
  /// Runs a job until it closes, and returns its steps.
  std::string run() {
    const auto job = make();
    job->request_run();
    EXPECT_TRUE(user.closed.wait_for(20000));
    return script.steps;
  }
  std::string output(const std::string& suffix) { return folder.read("heat_output/heat" + suffix); }
  bool logged(const std::string& text) {
    return output("_log.txt").find(text) != std::string::npos;
  }

  const ScratchFolder folder;
  User user;
  RecordingView view;
  PipelineScript script;
};

TEST_F(Job, TakesTheStepsThatTheScriptCallsFor) {
  const struct {
    void (*select)(PDEData&);
    const char* steps;
  } cases[] = {
      {[](PDEData&) {}, "parse mesh analyse solve plot restart "},
      {[](PDEData& p) { p.controls.stages = 2; },
       "parse mesh analyse solve plot analyse solve plot restart "},
      {[](PDEData& p) { p.controls.stages = 2, p.controls.stagegrid = true; },
       "parse mesh analyse solve plot parse mesh analyse solve plot restart "},
      {[](PDEData& p) { p.controls.stages = 2, p.controls.autostage = false; },
       "parse mesh analyse solve plot restart "},
      {[](PDEData& p) { p.time_dependent = true, p.controls.endtime = 1, p.initial_sets = {1}; },
       "parse mesh analyse solve evolve restart "},
      {[](PDEData& p) { p.controls.modes = 2, p.controls.autotransfer = false; },
       "parse mesh analyse modes plot "},
      {[](PDEData& p) { p.nvars = 0; }, "parse mesh analyse plot restart "},
      {[](PDEData&) { launch_options().parse_only = true; }, "parse "},
  };
  for (const auto& [select, steps] : cases) {
    script.at["parse"] = select;
    EXPECT_EQ(run(), steps);
    EXPECT_FALSE(user.failed) << steps;
  }
}

TEST_F(Job, EveryFailureIsReportedOnceClosesTheJobAndSparesTheRestartFile) {
  const struct {
    void (*fault)(PDEData&);
    const char* text;
  } cases[] = {
      {[](PDEData&) { Fatal_Error("diverged"); }, "diverged"},
      {[](PDEData&) { throw RTException("disk", sys_err); }, "disk"},
      {[](PDEData&) {
         Parse_Error({nullptr, 12, 5, 12, 6}, "range");
       },
       "range"},
      {[](PDEData&) { throw RTException("no mesh", stop_grids); }, "no mesh"},
      {[](PDEData&) { throw 255; }, "INT=255"},
      {[](PDEData&) { throw std::bad_alloc(); }, "bad_alloc"},
      {[](PDEData&) { std::raise(SIGFPE); }, platform::signal_name(SIGFPE)},
  };
  for (const auto& [fault, text] : cases) {
    script.at["plot"] = fault;
    EXPECT_EQ(run(), "parse mesh analyse solve plot ") << text;
    EXPECT_TRUE(user.failed) << text;
    EXPECT_EQ(view.count(text), 1) << text;
    EXPECT_TRUE(logged(text) && logged("END heat") && !logged("--DONE--")) << output("_log.txt");
  }
}

// A fault in a table or an included file is placed at a line of that file, which the report
// names, once and only when the message does not: a line of the script itself is the script's.
TEST_F(Job, AFaultInAnotherFileNamesThatFile) {
  struct Named : TextSource {
    std::string name;
    std::string source_name() const override { return name; }
  };
  static Named file;
  static std::string message;
  const std::string script_path = folder / "heat.pde";
  const struct {
    std::string file, message, shown;
  } cases[] = {
      {"k.tbl", "Table coordinates must be monotonic increasing.",
       "Table coordinates must be monotonic increasing.\nThe line and column are those of k.tbl."},
      {"part.inc", "Allowable symbols are:\nEND\n",
       "Allowable symbols are:\nEND\nThe line and column are those of part.inc."},
      {"k.tbl", "Table <k.tbl> Has NO DATA", "Table <k.tbl> Has NO DATA"},
      {script_path, "range", "range"},
  };
  for (const auto& c : cases) {
    file.name = c.file;
    message = c.message;
    script.at["parse"] = [](PDEData&) { Parse_Error({&file, 2, 5, 2, 6}, message); };
    run();
    const std::vector<std::string> events = view.events();
    const auto shown = std::find_if(events.rbegin(), events.rend(), [](const std::string& event) {
      return event.starts_with("parse error");
    });
    ASSERT_NE(shown, events.rend());
    EXPECT_EQ(*shown, "parse error at line 2: " + c.shown);
    EXPECT_TRUE(logged("***** Line 2 Col 5:\n" + c.shown + "\n")) << output("_log.txt");
  }
}

TEST_F(Job, AHaltOrAUsersStopIsNoFailureButAMesherThatGivesUpIs) {
  script.at["parse"] = [](PDEData& p) { p.time_dependent = true, p.controls.endtime = 1; };
  script.at["evolve"] = [](PDEData& p) { p.job.raise_stop_level(stop_step); };
  run();
  EXPECT_TRUE(!user.failed && logged("--STOP--"));
  for (int code : {StopCode::halt, StopCode::close}) {
    script.at["evolve"] = [code](PDEData& p) { p.job.stop_word = code, p.tick(); };
    EXPECT_EQ(run(), "parse mesh analyse evolve ");
    EXPECT_FALSE(user.failed);
  }
  script.at = {{"mesh", [](PDEData& p) { p.job.raise_stop_level(stop_grids); }}};
  run();
  EXPECT_TRUE(user.failed);
}

TEST_F(Job, SaysThatTheUserStoppedItWhereverTheHaltArrives) {
  const auto halt = [](PDEData& p) {
    p.job.raise_stop_level(stop_now);
    p.job.stop_word = StopCode::halt;
  };
  // Inside a step, whose next poll throws; and between two steps, where the job's loop sees it.
  script.at = {{"solve", [&](PDEData& p) { halt(p), p.tick(); }}};
  EXPECT_EQ(run(), "parse mesh analyse solve ");
  script.at = {{"analyse", halt}};
  EXPECT_EQ(run(), "parse mesh analyse ");
  EXPECT_EQ(user.count("Program Stopped by User!"), 2);
  EXPECT_TRUE(logged("User Interrupt") && !user.failed) << output("_log.txt");

  // A run that fails while the halt is on its way was not stopped by the user.
  script.at = {{"analyse", [&](PDEData& p) { halt(p), Fatal_Error("diverged"); }}};
  EXPECT_EQ(run(), "parse mesh analyse ");
  EXPECT_TRUE(user.failed);
  EXPECT_EQ(user.count("Program Stopped by User!"), 2);

  // An idle job has no run to stop.
  const auto job = make();
  job->request_stop(StopCode::halt);
  EXPECT_TRUE(user.closed.wait_for(20000));
  EXPECT_EQ(user.count("Program Stopped by User!"), 2);
}

TEST_F(Job, AnUnwritablePlotFileFailsTheRun) {
  std::filesystem::create_directory(folder / "heat_output");
  std::filesystem::create_symlink("/dev/full", folder / "heat_output/heat.pg7");
  run();
  EXPECT_TRUE(user.failed && !logged("--DONE--"));
  EXPECT_EQ(view.count("run error"), 1);
}

TEST_F(Job, AnEditableParseErrorLeavesTheJobReadyForAnotherRun) {
  view.editable = true;
  script.at["parse"] = [](PDEData&) { Parse_Error_unlocated("typo"); };
  const auto job = make();
  job->request_run();
  while (job->is_running()) sleep_ms(1);
  EXPECT_TRUE(job->failed());
  EXPECT_FALSE(user.closed.try_wait());
  script.at.clear();
  job->request_run();
  ASSERT_TRUE(user.closed.wait_for(20000));
  EXPECT_TRUE(!user.failed && logged("--DONE--") && !logged("typo"));
}

// A run gives each warning once, and the next run of the same job (Run again in the window
// program) gives it again.
TEST_F(Job, ANewRunOfTheJobWarnsAgain) {
  view.editable = true;
  script.at["parse"] = [](PDEData& p) {
    p.warn("a warning");
    p.warn("a warning");
    Parse_Error_unlocated("typo");
  };
  const auto job = make();
  job->request_run();
  while (job->is_running()) sleep_ms(1);
  ASSERT_TRUE(job->failed());
  const std::string first = output("_log.txt");
  ASSERT_NE(first.find("***** a warning"), std::string::npos) << first;
  EXPECT_EQ(first.find("***** a warning"), first.rfind("***** a warning")) << first;
  script.at["parse"] = [](PDEData& p) { p.warn("a warning"); };
  job->request_run();
  ASSERT_TRUE(user.closed.wait_for(20000));
  EXPECT_TRUE(logged("--DONE--") && logged("***** a warning") && !logged("typo"));
}

TEST_F(Job, MeshesEachTrialOfAShapeOptimisationBeforeScoringIt) {
  std::vector<double> meshed, solved;
  const auto width = [](PDEData& p) { return p.formulas.parameters[1].definition->value; };
  script.at["parse"] = [](PDEData& p) {
    OptimizerSetup& search = p.optimization;
    search.requested = p.controls.stagegrid = true;
    p.controls.stages = 268435455;
    search.parameter_ids = {p.formulas.parameters.new_param("W", IdKind::parameter)};
    p.formulas.parameters.define_param(1, 0, 0,
                                       trees::new_real(search.set_up ? search.current_set[1] : 9));
  };
  script.at["mesh"] = [&](PDEData& p) { meshed.push_back(width(p)); };
  script.at["solve"] = [&](PDEData& p) { solved.push_back(width(p)); };
  EXPECT_TRUE(run().ends_with("solve parse mesh analyse solve plot restart "));
  EXPECT_EQ(meshed, (std::vector<double>{9, 1, 2, 3}));
  EXPECT_EQ(solved, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(output(".pg7").rfind("Quorvex"), 2u);
}

TEST_F(Job, TheReportsOfASearchAreThoseOfTheBestSetFound) {
  std::vector<double> solved, plotted, sampled;
  const auto width = [](PDEData& p) { return p.formulas.parameters[1].definition->value; };
  script.at["parse"] = [](PDEData& p) {
    OptimizerSetup& search = p.optimization;
    search.requested = true;
    p.controls.stages = 268435455;
    search.parameter_ids = {p.formulas.parameters.new_param("W", IdKind::parameter)};
    p.formulas.parameters.define_param(1, 0, 0, trees::new_real(9));
  };
  script.at["solve"] = [&](PDEData& p) { solved.push_back(width(p)); };
  script.at["plot"] = [&](PDEData& p) { plotted.push_back(width(p)); };
  script.at["history"] = [&](PDEData& p) { sampled.push_back(width(p)); };
  script.best = 2;
  run();
  EXPECT_EQ(solved, (std::vector<double>{1, 2, 3, 2}));
  EXPECT_EQ(plotted, (std::vector<double>{2}));
  // The histories hold each set tried once: solving the best again adds no point.
  EXPECT_EQ(sampled, (std::vector<double>{1, 2, 3}));
  EXPECT_FALSE(user.failed);
}

// Each pass of a search through time runs from the start: the histories drawn at the end hold the
// best set's run alone, not every trial's one after another.
TEST_F(Job, TheHistoriesOfASearchThroughTimeAreThoseOfTheBestRun) {
  std::vector<std::vector<double>> plotted;
  script.at["parse"] = [](PDEData& p) {
    OptimizerSetup& search = p.optimization;
    search.requested = p.time_dependent = true;
    p.controls.endtime = 1;
    p.controls.stages = 268435455;
    search.parameter_ids = {p.formulas.parameters.new_param("W", IdKind::parameter)};
    p.formulas.parameters.define_param(1, 0, 0, trees::new_real(9));
    Plot& history = p.plots[p.plots.push()];
    history.kind = PlotKind::historyplot;
    history.histvalues.create(1);
    history.histvalues[1].create(1);
  };
  script.at["evolve"] = [](PDEData& p) {
    const double w = p.formulas.parameters[1].definition->value;
    for (double t : {0.0, 0.5, 1.0}) {
      p.history_times.push(t);
      p.plots[1].histvalues[1][1].push(w * t);
    }
  };
  script.at["plot"] = [&](PDEData& p) {
    plotted = {std::vector<double>(p.history_times.begin(), p.history_times.end()),
               std::vector<double>(p.plots[1].histvalues[1][1].begin(),
                                   p.plots[1].histvalues[1][1].end())};
  };
  script.best = 2;
  run();
  EXPECT_EQ(plotted, (std::vector<std::vector<double>>{{0, 0.5, 1}, {0, 1, 2}}));
  EXPECT_FALSE(user.failed);
}

TEST_F(Job, ThePlotFileCountsMonitorsOnlyWhenTheyAreKept) {
  for (const bool hardmonitor : {false, true}) {
    script.at["parse"] = [=](PDEData& p) {
      p.controls.hardmonitor = hardmonitor;
      for (int n = 1; n <= 5; ++n) (n <= 2 ? p.monitor_list : p.plot_list).push(p.plots.push());
    };
    run();
    const std::string file = output(".pg7");
    const auto short_at = [&](int at) { return file.at(at) + 256 * file.at(at + 1); };
    EXPECT_EQ(file.substr(2, short_at(0)), "Quorvex 7.14");
    EXPECT_EQ(file.substr(16, 10), "heat.pde  ");
    EXPECT_EQ(short_at(16 + short_at(14)), hardmonitor ? 5 : 3);
  }
  EXPECT_EQ(view.count("panes: 5"), 2);
}

TEST_F(Job, ListsTheEigenvalues) {
  script.at["parse"] = [](PDEData& p) { p.controls.modes = 2; };
  script.at["modes"] = [](PDEData& p) { p.eigenvalues = {19.7392088, 49.348022, 50.0, 60.0}; };
  run();
  EXPECT_TRUE(
      output("_eigen.txt").ends_with("\n\nEIGENVALUES\n   1:  19.7392088\n   2:  49.3480220\n"))
      << output("_eigen.txt");
}

TEST_F(Job, SurvivesManyStartsAndEarlyCloses) {
  for (int cycle = 0; cycle < 200; ++cycle) {
    const auto job = make();
    if (cycle % 4 != 0) job->request_run();
    if (cycle % 2 == 0) job->request_stop(StopCode::close);
    ASSERT_TRUE(user.closed.wait_for(20000)) << cycle;
    EXPECT_FALSE(user.failed) << cycle;
  }
}

}  // namespace
}  // namespace quorvex
