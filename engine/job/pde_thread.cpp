// A job's life and its command loop. Its failures are handled in pde_thread_failures.cpp.
#include "engine/job/pde_thread.h"

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/identity.h"
#include "baselib/runtime/platform.h"
#include "baselib/runtime/trace.h"
#include "engine/host/front_end.h"
#include "engine/host/launch_options.h"
#include "engine/host/settings.h"
#include "engine/host/task_list.h"
#include "engine/problem/run_setup.h"

namespace quorvex {

PDEThread::PDEThread(JobView& job_view, std::unique_ptr<Pipeline> pipeline)
    : JobState(job_view), BThread(nullptr, nullptr), pipeline_(std::move(pipeline)) {}

std::unique_ptr<PDEThread> PDEThread::create(const std::string& path, JobView& view,
                                             std::unique_ptr<Pipeline> pipeline) {
  std::unique_ptr<PDEThread> job{new PDEThread(view, std::move(pipeline))};
  if (job->number() != 0) {
    job->files.setpdename(path, config::current().consolidate_output);
    if (!job->open_debug_file()) return nullptr;
    cprint("START JOB %s\n", job->files.name.c_str());
    std::printf("START JOB %s\n", job->files.name.c_str());
    std::fflush(stdout);
    if (job->start()) return job;
  }
  front_end().okdlg("", "Too Many Threads.  Close some jobs.");
  return nullptr;
}

PDEThread::~PDEThread() {
  if (number() != 0) {
    request_stop(StopCode::close);
    wait_finish();
  }
  close_debug_file();
  if (!master_) return;
  master_->slave_ = nullptr;
  master_->slave_gone_.post();
}

bool PDEThread::open_debug_file() {
  debug_path_ = files.output_path("_debug.txt");
  if ((debug_file_ = std::fopen(debug_path_.c_str(), "w"))) return true;
  const std::string first = std::exchange(debug_path_, files.output_path("+_debug.txt"));
  front_end().warningdlg("Error",
                         "Failed to open file" + first + "!\n\nTrying " + debug_path_ + "!");
  if ((debug_file_ = std::fopen(debug_path_.c_str(), "w"))) return true;
  front_end().errordlg("Error", "Folder is not writable or file is locked. Exiting.");
  return false;
}

void PDEThread::close_debug_file() {
  if (!debug_file_) return;
  if (std::fflush(debug_file_) != 0)
    front_end().okdlg("", "Flush(dbf) failed: " + platform::error_text());
  const bool empty = std::ftell(debug_file_) == 0;
  std::fclose(debug_file_);
  if (empty) std::remove(debug_path_.c_str());
}

void PDEThread::request_run(bool review_domain) {
  if (!master_) stop_batch = false;
  review_requested_ = review_domain;
  stop_word = StopCode::run;
  run_requested_ = true;
  wake_.post();
}

void PDEThread::run_as_slave(JobState& master) {
  master_ = &dynamic_cast<PDEThread&>(master);
  master_->slave_ = this;
  batch.is_slave = true;
  batch.delay = master.batch.delay;
  request_run();
}

void PDEThread::request_stop(int code) {
  if (code == StopCode::close) close_requested_ = true;
  stop_word = code;
  if (code != StopCode::close && code != StopCode::halt) return;
  batch.terminate = true;
  if (PDEThread* slave = slave_) slave->request_stop(code);
  wake_.post();
}

void PDEThread::request_stop_level(RTCategory level) {
  user_set_level_ = true;
  raise_stop_level(level);
}

bool PDEThread::is_running() const {
  if (run_requested_) return true;
  const Command now = command_;
  return now != Command::idle && now != Command::done && now != Command::close &&
         now != Command::end;
}

void PDEThread::run() {
  TraceScope trace{"PDEThread::run"};
  ThreadContext& context = thread_context();
  context.out = context.out2 = debug_file_;
  context.alloc_counter = &memory_;
  print_to(quorvex::debug_file(), "START THREAD %d %s\n", number(), files.name.c_str());

  try {
    for (Command next = Command::idle; next != Command::close;)
      next = guarded([&] { return dispatch(command_ = take_stop_request(next)); });
  } catch (...) {
    // Even the report of a failure failed; the program is still waiting for the close.
    mark_failed();
  }
  command_ = Command::close;
  close();
}

Command PDEThread::take_stop_request(Command next) {
  int code = test_stop(&stop_word);
  // A pause that arrives just now stays in the word.
  while (code >= StopCode::close && !stop_word.compare_exchange_weak(code, StopCode::run)) {
  }
  if (close_requested_ || code == StopCode::close) return Command::close;
  if (code != StopCode::halt) return next;
  switch (next) {
    // Nothing to stop: no run yet, a run that has already ended (finished or failed), a closing
    // job, or a batch master between two entries, whose slave reports its own halt.
    case Command::idle:
    case Command::done:
    case Command::close:
    case Command::end:
    case Command::batch_run: return Command::done;
    // A halt between two steps of a run ends it as one that a step noticed does.
    default: return stopped_by_user();
  }
}

Command PDEThread::dispatch(Command command) {
  switch (command) {
    case Command::idle: return wait_idle();
    case Command::start_run: return start_run();
    case Command::parse: return parse();
    case Command::mesh: return generate_mesh();
    case Command::analyse: return steps().do_analyze();
    case Command::run: {
      restart_due_ = false;
      const Command next = steps().do_runjob();
      restart_due_ = true;
      return next;
    }
    case Command::final_plots: return steps().do_finalplots();
    case Command::end_stage: task_list().synchronize(); return steps().do_nextstage();
    case Command::stop: task_list().synchronize(); return steps().do_stop();
    case Command::done: return done();
    case Command::batch_run: return run_batch_entry();
    case Command::close:
    case Command::end: break;
  }
  return Command::close;
}

Command PDEThread::wait_idle() {
  if (!run_requested_) {
    end_run();
    view.edit_mode(EditMode::not_running);
    view.active_tab(false);
    wake_.wait("PDEThread::run::pdeidle");
  }
  if (!run_requested_) return Command::idle;
  command_ = Command::start_run;  // First, so that `is_running` never sees a gap.
  run_requested_ = false;
  return Command::start_run;
}

Command PDEThread::start_run() {
  end_run();
  delete_problem();
  failed_ = user_set_level_ = false;
  fallback_solves = 0;
  searching = pass_failed = false;
  trial_parameters.clear();
  forget_warnings();
  stop_level = 0;
  first_parse_ = true;
  domain_review = review_requested_;
  batch.is_master = batch.terminate = false;
  batch.entries.clear();
  view.clear_panes();

  thread_context().out2 = debug_file_;
  if (master_) {
    log.share(master_->log);
  } else {
    log.open(files.output_path("_log.txt"));
  }
  thread_context().out2 = log.file();
  // A parse draws nothing, and must leave the plot file of the last run for its viewer.
  if (!launch_options().ends_after_parse())
    plot_stream.openput(bfilio::kUsualBufferSize, files.output_path(plot_extension));

  const std::string rule(64, '=');
  debug_print("\n%s\n===  %s\n===  %s %s\n%s\n", rule.c_str(), title_line().c_str(),
              files.script_path().c_str(), control::time_stamp().c_str(), rule.c_str());
  return Command::parse;
}

Command PDEThread::parse() {
  view.edit_mode(EditMode::running);
  view.active_tab(true);
  auto fresh = std::make_unique<PDEData>(*this, problem_ ? problem_->stage : 1);
  if (problem_) {
    fresh->optimization = std::move(problem_->optimization);
    fresh->history_store = std::move(problem_->history_store);
  }
  delete_problem();
  problem_ = std::move(fresh);
  for (auto kind : {StatusPlotKind::convergence, StatusPlotKind::nodes, StatusPlotKind::error,
                    StatusPlotKind::timestep})
    view.clear_plot(kind);
  worker_count = master_ ? master_->worker_count : config::current().threads;
  if (master_) batch_presets(problem_->controls, master_->problem_->controls);

  const Command next = steps().do_parse(std::exchange(first_parse_, false));
  publish_shape();
  if (next == Command::mesh && !workers_) {
    workers_ = std::make_unique<ServiceThreadVector>(worker_count, debug_file_, log.file());
    pool = workers_.get();
  }
  return next;
}

Command PDEThread::generate_mesh() {
  view.edit_mode(EditMode::plots);
  const int level_before = stop_level;
  const Command next = steps().do_gridgen();
  // That is how a mesher says that it gave up.
  if (stop_level > level_before && !user_set_level_) mark_failed();
  task_list().synchronize();
  return next;
}

Command PDEThread::done() {
  TraceScope trace{"PDEThread::run:pdedone"};
  task_list().synchronize();
  view.edit_mode(EditMode::not_running);
  if (!batch.is_slave && stop_level > 0) log.log_report(" User Interrupt\n");
  if (std::exchange(restart_due_, false) && problem_->controls.autotransfer &&
      config::current().autotransfer)
    pipeline_->restart_dump(*problem_);
  end_run();
  return batch.is_slave || launch_options().exit_when_done ? Command::close : Command::idle;
}

/// Finishes whatever files the run has open, however it ended.
void PDEThread::end_run() {
  pool = nullptr;
  workers_.reset();
  const auto finish = [this](const std::function<void()>& work) {
    guarded([&] { return work(), Command::idle; });
  };
  finish([this] { pipeline_->close_exports(); });
  finish([this] {
    if (bfilio stream = std::move(plot_stream); stream.is_open()) stream.closeput();
  });
  if (!log.flush() && !failed()) {
    mark_failed();
    view.show_run_error(files.name, "Can't Write Log File", !unattended());
  }
  std::fflush(debug_file_);
}

namespace {

struct ShapeBit {
  enum : unsigned { known = 1, eigen = 2, time_dependent = 4, staged = 8 };
};

}  // namespace

void PDEThread::publish_shape() {
  const PDEData& p = *problem_;
  shape_bits_ = ShapeBit::known | (p.eigen_mode() ? ShapeBit::eigen : 0u) |
                (p.time_dependent ? ShapeBit::time_dependent : 0u) |
                (p.controls.stages > 1 ? ShapeBit::staged : 0u);
}

std::optional<PDEThread::RunShape> PDEThread::run_shape() const {
  const unsigned bits = shape_bits_;
  if (!(bits & ShapeBit::known)) return std::nullopt;
  return RunShape{.eigen = (bits & ShapeBit::eigen) != 0,
                  .time_dependent = (bits & ShapeBit::time_dependent) != 0,
                  .staged = (bits & ShapeBit::staged) != 0};
}

void PDEThread::delete_problem() {
  shape_bits_ = 0;
  restart_due_ = false;
  if (!problem_) return;
  view.release_problem();
  pipeline_->release_problem();
  problem_.reset();
}

Command PDEThread::run_batch_entry() {
  TraceScope trace{"PDEThread::run:pdebatchrun"};
  if (launch_options().parse_only) batch.delay = 0;
  if (batch.entries.empty() || batch.terminate || stop_batch) {
    if (launch_options().exit_when_done) return Command::close;
    front_end().okdlg("", "Batch Done.");
    view.edit_mode(EditMode::editor);
    return Command::idle;
  }
  const std::string entry = batch.entries.front();
  batch.entries.erase(batch.entries.begin());
  if (front_end().start_batch_entry(entry, *this)) {
    view.enable_stop_batch();
    slave_gone_.wait("PDEThread::run:pdebatchrun");
    task_list().synchronize();
  } else {
    mark_failed();
    log.log_report("***** Can't start " + entry + "\n");
  }
  return Command::batch_run;
}

void PDEThread::close() {
  TraceScope trace{"PDEThread::run:pdeclose"};
  // A part that fails is reported, and the closing goes on.
  const std::function<void()> parts[] = {
      [this] { close_as_slave(); },
      [this] {
        if (problem_) steps().do_close();
      },
      [this] { end_run(); },
      [this] { delete_problem(); },
  };
  task_list().synchronize();
  {
    Locker lock{job_mutex, "PdeClose"};
    for (const auto& part : parts) guarded([&] { return part(), Command::close; });
    thread_context().out2 = debug_file_;
    log.close();
    command_ = Command::end;
  }
  task_list().synchronize();
  if (launch_options().exit_when_done && !batch.is_slave) front_end().exit_all();
  front_end().job_closed(*this, failed());
}

void PDEThread::close_as_slave() {
  if (!master_ || !front_end().has_windows()) return;
  if (stop_level > 0) {
    if (stop_batch) master_->batch.terminate = true;
    front_end().warningdlg("Interrupt", "Program Stopped by User!");
    log.log_report(" User Interrupt\n");
    offer_to_end_batch("\n ");
  }
  if (batch.terminate) return;
  view.start_progress("Delay", batch.delay);
  for (int second = 0; second < batch.delay && !batch.terminate; ++second) {
    view.increment_progress();
    sleep_ms(1000);
  }
}

}  // namespace quorvex
