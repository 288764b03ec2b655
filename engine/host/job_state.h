// The part of a job that the engine sees. It outlives the job's problem objects.
#pragma once

#include <atomic>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "baselib/runtime/bfilio.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/mutex.h"
#include "baselib/runtime/worker_pool.h"
#include "baselib/vectors/random.h"
#include "engine/host/job_files.h"
#include "engine/host/job_view.h"
#include "engine/host/run_log.h"

namespace quorvex {

inline constexpr int kMaxWorkers = 24;

/// A script's BATCH list, and a job's place in one.
struct BatchState {
  bool is_master = false;            ///< set by the parser
  std::vector<std::string> entries;  ///< the scripts still to run
  int delay = 0;                     ///< seconds between entries, and between stages
  bool is_slave = false;
  std::atomic<bool> terminate = false;  ///< the user ended the batch
};

/// A default-constructed one has no files and shows nothing, which suits tests.
class JobState {
 public:
  JobState();
  explicit JobState(JobView& job_view);
  virtual ~JobState() = default;

  JobView& view;
  JobFiles files;
  RunLog log;
  bfilio plot_stream;  ///< open during a run
  BatchState batch;
  RanTable random;

  bool domain_review = false;           ///< the run was started to look at the domain
  int worker_count = 1;                 ///< SELECT THREADS
  ServiceThreadVector* pool = nullptr;  ///< null outside a run
  /// Held while plots are computed or histories sampled, and by a pane that redraws one.
  Mutex plot_lock;
  /// Linear solves of this run (of a search, of its pass under way) that did not converge, and
  /// that SELECT FALLBACK let the run go on from with an approximate solution.
  int fallback_solves = 0;

  StopWord stop_word = StopCode::run;
  /// 0, or the category from `stop_stages` to `stop_now` at which the drivers are to stop.
  std::atomic<int> stop_level = 0;
  void raise_stop_level(int level);
  /// Tells the other workers of a parallel loop to give up. Keeps a user's close or halt.
  void worker_failed();
  bool workers_stopped() const {
    return stop_word.load(std::memory_order_relaxed) == StopCode::handled;
  }

  /// Waits out a pause, and throws when the user has stopped or closed the job. Any thread.
  void test_interrupt();
  /// For long loops: keeps the elapsed time current, then `test_interrupt`. Any thread.
  void tick();
  void show_elapsed();
  /// Starts the elapsed time. The calling thread is from now on the job thread.
  void start_clock();
  /// The elapsed time last shown.
  int elapsed_seconds() const { return shown_seconds_; }
  /// Appends the line "Elapsed Time", which `show_elapsed` keeps current from now on. `locked`
  /// as for the status lines of `JobView`.
  void report_elapsed(bool locked);

  /// Whether the run must not wait for a user: a batch slave, or a silent program.
  bool unattended() const;
  /// Asks whether to go on; abandoning the run throws `stop_quit`. An unattended run logs the
  /// message and goes on only if it `may_continue`.
  void pause_quit(const std::string& message, bool may_continue);
  /// Whether the job thread waits for the answer to a `pause_quit`. A holder of `plot_lock` who
  /// sees it set may read what the job has built: the job takes the lock before it goes on.
  bool waiting_in_pause() const { return waiting_in_pause_; }

  /// A file of the run could not be written: the run fails but may go on. Asks as `pause_quit`
  /// does; an unattended run logs the message and shows it on the view.
  void report_unwritten(const std::string& message);

  /// False when the run gave this warning before, also in an earlier stage, whose problem was
  /// parsed anew: a run gives each warning once. Any thread.
  bool first_warning(const std::string& text);
  /// At the start of a run.
  void forget_warnings();

  /// Records that the run's results cannot be trusted or were not all written.
  void mark_failed() { failed_ = true; }
  bool failed() const { return failed_; }
  /// Records that a solve did not converge. In a search a trial set is one value among many:
  /// only its pass is marked, and the run fails at its end when the pass whose results it keeps
  /// was.
  void mark_solve_failed() {
    if (searching)
      pass_failed = true;
    else
      mark_failed();
  }
  bool searching = false;  ///< the run is a MINIMIZE or MAXIMIZE search
  /// In a search, the line that names the values of the pass under way ("The search's parameters
  /// were A = 1."), which ends the report of each solve of the pass that fails; else empty.
  std::string trial_parameters;
  std::atomic<bool> pass_failed = false;  ///< a solve of the search's pass under way failed

  /// Writes to the job's debug file, if it has one.
  [[gnu::format(printf, 2, 3)]] void debug_print(const char* format, ...) const;
  std::FILE* debug_file() const { return debug_file_; }

 protected:
  std::atomic<bool> failed_ = false;
  std::FILE* debug_file_ = nullptr;

 private:
  /// The question of `pause_quit`; when the user abandons the run, its log says at which one.
  void ask_to_continue(const std::string& message);

  long long start_ms_;
  long long next_poll_ms_ = 0;
  std::atomic<int> shown_seconds_ = 0;
  std::atomic<int> elapsed_line_ = 0;  ///< 0 while there is none
  std::atomic<bool> waiting_in_pause_ = false;
  const void* job_thread_ = nullptr;
  Mutex warnings_lock_;
  std::set<std::string> warnings_given_;
};

/// A report line (ending in a newline) of a solve that failed, followed in a search by the line
/// that names the trial's values.
inline std::string trial_line(const std::string& line, const JobState& job) {
  return job.trial_parameters.empty() ? line : line + job.trial_parameters + "\n";
}

}  // namespace quorvex
