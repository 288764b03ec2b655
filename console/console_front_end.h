// The front end of the console program: messages on standard output, answers from standard input,
// and the list of its jobs.
#pragma once

#include <functional>
#include <list>
#include <memory>

#include "engine/host/front_end.h"
#include "engine/job/pde_thread.h"

namespace quorvex {

class ConsoleFrontEnd : public FrontEnd {
 public:
  using PipelineMaker = std::function<std::unique_ptr<Pipeline>()>;

  explicit ConsoleFrontEnd(PipelineMaker maker = make_pipeline);
  ~ConsoleFrontEnd() override;

  /// Runs a script, and the entries of its BATCH list, serving the task list until all have closed.
  /// Returns whether every one of them succeeded.
  bool run_script(const std::string& path);

  void okdlg(Text caption, Text message) override;
  void warningdlg(Text caption, Text message) override;
  void errordlg(Text caption, Text message) override;
  bool confirmdlg(Text caption, Text question, bool by_default) override;
  void continuedlg(Text caption, Text message) override;
  /// Nobody is asked: the first answer holds, and the message is shown and kept.
  int yesnodlg(Text caption, Text message, Text label1, Text label2, Text label3) override;
  bool start_batch_entry(Text path, JobState& master) override;
  void job_closed(JobState& job, bool failed) override;

 private:
  struct Job;

  /// Null when it cannot be made.
  PDEThread* add_job(const std::string& path);

  PipelineMaker make_pipeline_;
  // Main thread only.
  std::list<Job> jobs_;
  bool failed_ = false;
};

}  // namespace quorvex
