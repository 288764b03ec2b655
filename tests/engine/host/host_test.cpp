#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

#include "baselib/runtime/recovery.h"
#include "engine/host/launch_options.h"
#include "engine/host/settings.h"
#include "engine/host/task_list.h"
#include "tests/support/recording_front_end.h"
#include "tests/support/scratch_folder.h"

namespace quorvex {
namespace {

using testing_support::ScratchFolder;

LaunchOptions parsed(const std::vector<std::string>& arguments) {
  LaunchOptions options;
  get_params(options, arguments);
  return options;
}

RTCategory category_of(const std::function<void()>& body) {
  try {
    body();
  } catch (const RTException& error) {
    return error.category;
  }
  return no_error;
}

TEST(LaunchOptions, ReadsSwitchesInOrderAndInEitherCase) {
  RecordingFrontEnd user;
  const LaunchOptions o = parsed({"a", "-s", "-nc", "-T12x", "-", "-K", "-NZ", "-U0", "-P1", "b"});
  EXPECT_TRUE(o.silent && o.no_dialogs && o.exit_when_done && o.no_consolidate);
  EXPECT_FALSE(o.parse_only || o.no_automesh);
  EXPECT_EQ(o.thread_count, 12);
  EXPECT_EQ(o.untab_width, 4);
  EXPECT_EQ(o.path, "b");
  EXPECT_EQ(user.count("Invalid Switch"), 2);
  // Each is named, so that a user sees which one to mend.
  EXPECT_EQ(user.count("Invalid Switch\n-K is no switch"), 1);
  EXPECT_EQ(user.count("Invalid Switch\n-NZ is no switch"), 1);
  EXPECT_TRUE(parsed({"-E", "-R"}).run_on_open);
  EXPECT_FALSE(parsed({"-R", "-E"}).run_on_open);
  EXPECT_EQ(parsed({"old.PG6"}).plot_version, 6);
}

TEST(LaunchOptions, CompletesNamesButTakesNoFolderForAFile) {
  const ScratchFolder folder;
  const std::string script = folder.write("a.pgm/heat.pde", "");
  folder.write("a.pgm/heat/other", "");
  LaunchOptions options = parsed({folder / "a.pgm/heat"});
  EXPECT_TRUE(complete_file_name(options));
  EXPECT_EQ(options.path, script);
  EXPECT_FALSE(options.view_file);
  for (const std::string& name : {std::string("-S"), folder.path(), folder / "absent"})
    EXPECT_FALSE(complete_file_name(options = parsed({name}))) << name;
}

TEST(JobFiles, LooksInTheOutputFolderBeforeTheScriptsOwn) {
  const ScratchFolder folder;
  JobFiles files;
  files.setpdename(folder / "heat.pde", true);
  EXPECT_EQ(files.output_path("_log.txt"), folder / "heat_output/heat_log.txt");
  std::string path;
  EXPECT_FALSE(files.locate_file("t.xfr", path));
  for (const char* place : {"t.xfr", "heat_output/t.xfr"}) {
    folder.write(place, "");
    EXPECT_TRUE(files.locate_file("t.xfr", path));
    EXPECT_EQ(path, folder / place);
  }
  EXPECT_TRUE(files.locate_file("heat_output/t.xfr", path));
}

TEST(TaskList, KeepsEachThreadsOrderAndSurvivesFailingTasks) {
  constexpr int kThreads = 4, kTasks = 10000;
  RecordingFrontEnd user;
  platform::set_signals();
  TaskList list;
  Semaphore work;
  list.attach([&] { work.post(); });
  std::array<int, kThreads> reached{};
  int finished = 0;
  std::vector<std::jthread> threads;
  for (int& count : reached)
    threads.emplace_back([&] {
      for (int i = 0; i < kTasks; ++i)
        list.push(TaskCode::progress, [&, i] { count += count == i; });
      list.synchronize();
      EXPECT_EQ(count, kTasks);
      EXPECT_FALSE(list.run(TaskCode::writeplot, [] { throw RTException("full", stop_exec); }));
      EXPECT_FALSE(list.run(TaskCode::writeplot, [] { std::raise(SIGFPE); }));
      EXPECT_TRUE(list.run(TaskCode::closejob, [&] { ++finished; }));
    });
  while (finished < kThreads) {
    work.wait();
    list.task_loop();
  }
  list.detach();
  EXPECT_EQ(user.count("errmsg: full"), kThreads);
}

TEST(TaskList, CarriesOutCodedTasksThroughTheProgramsTable) {
  RecordingFrontEnd user;
  TaskList list;
  Semaphore work;
  list.attach([&] { work.post(); });
  TaskTable bodies{};
  bodies[static_cast<int>(TaskCode::editmode)] = [](const TaskArgs& args) {
    *static_cast<int*>(args.p1) += args.i1 * args.i2;
  };
  bodies[static_cast<int>(TaskCode::writeplot)] = [](const TaskArgs&) {
    throw RTException("disk full", stop_exec);
  };
  list.set_bodies(&bodies);
  int sum = 0;
  std::atomic<bool> done = false;  // read by the loop below between tasks
  std::jthread engine([&] {
    EXPECT_TRUE(list.run(TaskCode::editmode, TaskArgs{.i1 = 3, .i2 = 4, .p1 = &sum}));
    EXPECT_FALSE(list.run(TaskCode::writeplot, TaskArgs{}));
    // Codes the program does not serve are answered after telling the user.
    for (TaskCode code : {TaskCode::no_task, TaskCode::resizepanel, static_cast<TaskCode>(60)})
      EXPECT_FALSE(list.run(code, TaskArgs{}));
    EXPECT_TRUE(list.run(TaskCode::synchronize, TaskArgs{}));
    done = true;
    work.post();
  });
  while (!done) {
    work.wait();
    list.task_loop();
  }
  engine.join();
  list.detach();
  EXPECT_EQ(sum, 12);
  EXPECT_EQ(user.count("errmsg: disk full"), 1);
  EXPECT_EQ(user.count("ok: Illegal Task"), 3);
}

TEST(Settings, ReadsBackWhatItWrote) {
  Settings s{.atan2_notice_shown = true,
             .consolidate_output = false,
             .autotransfer = false,
             .threads = 6,
             .default_order = 2,
             .last_folder = "/my files/",
             .editor_font = EditorFont{11, 400, true, "Mono [1]"},
             .editor_colours = {{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {255, 0, 1}}}},
             .window = {5, 6, 700, 800},
             .flags = 3};
  for (int i = 1; i <= 25; ++i) s.push_recent("file" + std::to_string(i));
  EXPECT_EQ(s.recent_paths().front(), "file6");
  EXPECT_EQ(s.recent_paths().back(), "file25");
  Settings read;
  EXPECT_EQ(parse_settings(settings_text(s), read), 0);
  EXPECT_EQ(read, s);
  // Reopening a listed file makes it the newest again, after a reading as before it.
  for (Settings* settings : {&s, &read}) settings->push_recent("file6");
  EXPECT_EQ(read.recent_paths(), s.recent_paths());
  EXPECT_EQ(read.recent_paths().back(), "file6");
  EXPECT_EQ(read.recent_paths().front(), "file7");
}

TEST(Settings, AcceptsLooseFilesAndNamesTheFaultOfBadOnes) {
  Settings s;
  EXPECT_EQ(parse_settings("[window] -5 10 100 50 [New] 1 \"x\" [EDITFONT] 0 0 0 \"f\"\n"
                           "[Threads] 2.9",
                           s),
            0);
  EXPECT_EQ(s, (Settings{.threads = 2, .window = {0, 10, 200, 200}}));
  for (const char* bad : {"[THREADS]", "[DIR] 3", "THREADS 1", "[DIR] \"open", "[THREADS] - x"})
    EXPECT_EQ(parse_settings(bad, s), 0xffff) << bad;
}

TEST(Settings, ACorruptFileIsReportedAndReplaced) {
  RecordingFrontEnd user;
  const ScratchFolder folder;
  folder.write("quorvex7.ini", "[THREADS] 3\n[DEFAULTORDER] = 2\n");
  config::read_config(folder / "");
  EXPECT_TRUE(config::first_notice(&Settings::atan2_notice_shown));
  config::read_config(folder / "");
  EXPECT_EQ(user.count("err=3d"), 1);
  EXPECT_EQ(user.events().size(), 1u);
  EXPECT_EQ(config::current().threads, 3);
  EXPECT_FALSE(config::first_notice(&Settings::atan2_notice_shown));
}

TEST(JobState, RaisesEachStopOnceAndLosesNoneToAFailedWorker) {
  const std::pair<int, RTCategory> cases[] = {
      {StopCode::interrupt, stop_exec}, {StopCode::close, stop_close}, {StopCode::halt, stop_now}};
  for (const auto& [code, category] : cases) {
    JobState job;
    job.stop_word = StopCode::pause;
    const std::jthread user{[&job, code = code] {
      sleep_ms(20);
      job.stop_word = code;
    }};
    EXPECT_EQ(category_of([&] { job.tick(); }), category);
    EXPECT_EQ(category_of([&] { job.tick(); }), no_error);
  }
  JobState job;
  job.stop_word = StopCode::close;
  job.worker_failed();
  EXPECT_EQ(category_of([&] { job.test_interrupt(); }), stop_close);
}

TEST(JobState, AsksOnlyWhenSomebodyAttends) {
  RecordingFrontEnd user;
  user.answer = false;
  JobState job;
  EXPECT_EQ(category_of([&] { job.pause_quit("odd", true); }), stop_quit);
  job.batch.is_slave = true;
  EXPECT_EQ(category_of([&] { job.pause_quit("odd", true); }), no_error);
  EXPECT_EQ(category_of([&] { job.pause_quit("odd", false); }), stop_exec);
  EXPECT_EQ(user.count("odd"), 1);
}

TEST(StatusLines, TheReportFamilyFormatsItsValuesAndKeepsLabels) {
  RecordingView view;
  {
    const StatusLock hold{view, "test"};
    view.clear_report(1, true);
    EXPECT_EQ(view.report_int(0, "Nodes", 1234567890123LL, true), 1);
    EXPECT_EQ(view.report_intpair(0, "Pair", -3, 4, true), 2);
    EXPECT_EQ(view.report_real(0, "Dt", true, 1.0 / 3), 3);
    EXPECT_EQ(view.report(0, "Note", "", true), 4);
  }
  EXPECT_EQ(view.status, (std::vector<StatusLine>{{"Nodes", "1234567890123"},
                                                  {"Pair", "-3,4"},
                                                  {"Dt", status_text(1.0 / 3)},
                                                  {"Note", ""}}));
  EXPECT_EQ(view.report_intvalue(1, 7, false), 1);
  EXPECT_EQ(view.report_intpairvalue(2, 5, 6, false), 2);
  EXPECT_EQ(view.report_realvalue(3, false, 2.5e-17), 3);
  EXPECT_EQ(view.report_value(4, "done", false), 4);
  EXPECT_EQ(view.status,
            (std::vector<StatusLine>{
                {"Nodes", "7"}, {"Pair", "5,6"}, {"Dt", status_text(2.5e-17)}, {"Note", "done"}}));
  // A line beyond the last + 1 changes nothing.
  EXPECT_EQ(view.report_int(6, "Far", 1, false), 0);
  {
    const ScopedStatusLine step{view, "Linear Step", 1};
    EXPECT_EQ(view.status.back(), (StatusLine{"Linear Step", "1"}));
  }
  EXPECT_EQ(view.status.size(), 4u);
  view.clear_report(0, false);
  EXPECT_TRUE(view.status.empty());
  EXPECT_EQ(view.lock_misuses, 0);
}

}  // namespace
}  // namespace quorvex
