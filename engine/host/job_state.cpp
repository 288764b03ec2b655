#include "engine/host/job_state.h"

#include <cstdarg>
#include <ctime>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/thread_context.h"
#include "engine/host/front_end.h"
#include "engine/host/launch_options.h"

namespace quorvex {
namespace {

constexpr int kPollIntervalMs = 200;

JobView nothing_shown;

/// Good to a few milliseconds, and cheap enough for inner loops.
long long coarse_ms() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

std::string duration_text(int seconds) {
  BString text;
  text.set_hms(seconds);
  return text.str();
}

}  // namespace

std::string status_text(double value) { return real_text(7, true, false, value); }

std::string parse_error_text(const TextLoc& where, const std::string& message) {
  return format_text("***** Line %d Col %d:\n%s\n", where.start_line, where.shown_start_column(),
                     message.c_str());
}

JobState::JobState() : JobState(nothing_shown) {}
JobState::JobState(JobView& job_view) : view(job_view), start_ms_(coarse_ms()) {}

void JobState::raise_stop_level(int level) {
  int seen = stop_level;
  while (seen < level && !stop_level.compare_exchange_weak(seen, level)) {
  }
}

void JobState::worker_failed() {
  int seen = stop_word;
  while (seen < StopCode::close && !stop_word.compare_exchange_weak(seen, StopCode::handled)) {
  }
}

void JobState::test_interrupt() {
  if (job_thread_ == &thread_context()) {
    if (const long long now = coarse_ms(); now >= next_poll_ms_) {
      next_poll_ms_ = now + kPollIntervalMs;
      view.poll_interrupt();
    }
  }
  if (stop_word.load(std::memory_order_relaxed) == StopCode::run) return;
  int code = test_stop(&stop_word);
  if (code != StopCode::close && code != StopCode::halt) return;
  // One thread alone raises the stop; for the others the word now means "give up".
  if (!stop_word.compare_exchange_strong(code, StopCode::handled)) return;
  if (code == StopCode::close) throw_stop_close();
  throw_stop_now();
}

void JobState::tick() {
  show_elapsed();
  test_interrupt();
}

void JobState::show_elapsed() {
  const int seconds = static_cast<int>((coarse_ms() - start_ms_) / 1000);
  if (seconds <= shown_seconds_.load(std::memory_order_relaxed)) return;
  const int line = elapsed_line_;
  if (shown_seconds_.exchange(seconds) != seconds && line > 0)
    view.report_value(line, duration_text(seconds), false);
}

void JobState::start_clock() {
  start_ms_ = coarse_ms();
  shown_seconds_ = 0;
  job_thread_ = &thread_context();
}

void JobState::report_elapsed(bool locked) {
  shown_seconds_ = static_cast<int>((coarse_ms() - start_ms_) / 1000);
  elapsed_line_ = view.report(0, "Elapsed Time", duration_text(shown_seconds_), locked);
}

bool JobState::unattended() const { return batch.is_slave || launch_options().silent; }

void JobState::pause_quit(const std::string& message, bool may_continue) {
  if (!unattended()) {
    // A picture turned meanwhile may still be drawing from what the job thread built. A worker
    // that asks leaves the lock alone: the job thread may hold it while it waits for the worker.
    struct Waiting {
      JobState& job;
      const bool job_thread;
      explicit Waiting(JobState& of) : job(of), job_thread(of.job_thread_ == &thread_context()) {
        if (job_thread) job.waiting_in_pause_ = true;
      }
      ~Waiting() {
        if (!job_thread) return;
        const bool locked = job.plot_lock.lock("pause_quit");
        job.waiting_in_pause_ = false;
        if (locked) job.plot_lock.unlock("pause_quit");
      }
    } waiting{*this};
    return ask_to_continue(message);
  }
  // The job logs an error's message where it catches it.
  if (!may_continue) throw RTException(message, stop_exec);
  log.log_report(message.ends_with('\n') ? message : message + "\n");
}

void JobState::report_unwritten(const std::string& message) {
  mark_failed();
  if (!unattended()) return ask_to_continue(message);
  log.log_report(message.ends_with('\n') ? message : message + "\n");
  view.show_warning(files.name,
                    message.ends_with('\n') ? message.substr(0, message.size() - 1) : message);
}

bool JobState::first_warning(const std::string& text) {
  Locker lock{warnings_lock_, "first_warning"};
  return warnings_given_.insert(text).second;
}

void JobState::forget_warnings() {
  Locker lock{warnings_lock_, "forget_warnings"};
  warnings_given_.clear();
}

void JobState::ask_to_continue(const std::string& message) {
  try {
    front_end().continuedlg(files.name, message);
  } catch (const RTException& stop) {
    // The question is gone from the screen: the log keeps where the user ended the run.
    const std::size_t first = message.find_first_not_of('\n');
    if (stop.category == stop_quit && first != std::string::npos) {
      const std::string shown = message.substr(first);
      log.log_report("Stopped by the user at: " + (shown.ends_with('\n') ? shown : shown + "\n"));
    }
    throw;
  }
}

void JobState::debug_print(const char* format, ...) const {
  if (!debug_file_) return;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(debug_file_, format, arguments);
  va_end(arguments);
  if (launch_options().flush_logs) std::fflush(debug_file_);
}

}  // namespace quorvex
