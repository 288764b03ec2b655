// The thread that runs one script, again and again until its job is closed.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "baselib/runtime/thread.h"
#include "engine/job/job_steps.h"

namespace quorvex {

/// Set by the user's Stop Batch and cleared by a new run: no further BATCH entry starts.
inline std::atomic<bool> stop_batch = false;

/// The public operations are for the program's main thread, which also makes and destroys jobs.
/// However a job ends, its last act is `FrontEnd::job_closed`.
class PDEThread final : public JobState, private BThread {
 public:
  /// An idle job; null, after a message to the user, when it cannot be made. The view must outlive
  /// it.
  static std::unique_ptr<PDEThread> create(const std::string& path, JobView& view,
                                           std::unique_ptr<Pipeline> pipeline = make_pipeline());
  /// Joins the thread. A job that has not closed yet is asked to, which on the thread that serves
  /// the task list would wait for ever. Lets a batch master go on to its next entry.
  ~PDEThread() override;

  /// Starts a run as soon as the job is idle.
  void request_run(bool review_domain = false);
  /// Runs as an entry of the master's BATCH list, and then closes.
  void run_as_slave(JobState& master);
  /// Writes a `StopCode` to the stop word. A close or halt also reaches a running batch entry.
  void request_stop(int code);
  /// Has the drivers stop at a category from `stop_stages` to `stop_now`.
  void request_stop_level(RTCategory level);

  /// What a run's Stop menu offers: known once its script has been parsed.
  struct RunShape {
    bool eigen = false;
    bool time_dependent = false;
    bool staged = false;  ///< more than one stage
  };
  std::optional<RunShape> run_shape() const;

  Command command() const { return command_; }
  bool is_running() const;
  PDEThread* master() const { return master_; }
  PDEThread* current_slave() const { return slave_; }

  /// Held while the job closes.
  Mutex job_mutex;

 private:
  PDEThread(JobView& view, std::unique_ptr<Pipeline> pipeline);
  bool open_debug_file();
  void close_debug_file();

  void run() override;
  Command take_stop_request(Command next);
  Command dispatch(Command command);
  JobSteps steps() { return {*problem_, *pipeline_}; }
  Command wait_idle();
  Command start_run();
  Command parse();
  Command generate_mesh();
  Command done();
  Command run_batch_entry();
  void close();
  void close_as_slave();
  void end_run();
  void delete_problem();
  void publish_shape();

  /// The step's result; or, after reporting its failure, the command that follows that.
  Command guarded(const std::function<Command()>& step);
  Command handle(const RTException& error);
  Command fail(const std::string& caption, const std::string& message, const std::string& trace,
               bool show_box);
  /// Tells the user that the run was halted, and ends it.
  Command stopped_by_user();
  Command abandon_run();
  void offer_to_end_batch(const char* separator);

  std::unique_ptr<Pipeline> pipeline_;
  std::unique_ptr<PDEData> problem_;
  std::unique_ptr<ServiceThreadVector> workers_;
  AllocCounter memory_ = sizeof(PDEThread);
  std::string debug_path_;

  std::atomic<Command> command_ = Command::idle;
  std::atomic<bool> run_requested_ = false;
  std::atomic<bool> review_requested_ = false;
  std::atomic<bool> close_requested_ = false;
  std::atomic<bool> user_set_level_ = false;
  std::atomic<unsigned> shape_bits_ = 0;  ///< `RunShape` for other threads; 0 without a problem
  Semaphore wake_;
  bool first_parse_ = true;
  bool restart_due_ = false;  ///< the problem holds a solution worth saving
  int system_errors_ = 0;

  PDEThread* master_ = nullptr;
  std::atomic<PDEThread*> slave_ = nullptr;
  Semaphore slave_gone_;
};

}  // namespace quorvex
