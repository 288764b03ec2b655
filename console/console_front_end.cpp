#include "console/console_front_end.h"

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/identity.h"
#include "baselib/runtime/trace.h"
#include "console/terminal.h"
#include "engine/host/launch_options.h"
#include "engine/host/task_list.h"

namespace quorvex {
namespace {

std::string titled(const std::string& caption, const std::string& message) {
  return (caption.empty() ? product_name : caption) + ": " + message;
}

/// Into the run log on a job's thread, else into the debug log.
void keep(const std::string& line) {
  std::FILE* file = thread_context().out2;
  if (!file || file == stdout) return;
  std::fputs(line.c_str(), file);
  std::fflush(file);
}

void keep_and_say(const std::string& line) {
  keep(line);
  terminal::say(line);
}

/// Without dialogs the prompt is only shown.
std::optional<char> prompt(const std::string& caption, const std::string& message) {
  const std::string text = titled(caption, message) + ": ";
  if (!launch_options().no_dialogs) return terminal::ask(text);
  terminal::say(text + "\n");
  return std::nullopt;
}

}  // namespace

struct ConsoleFrontEnd::Job : JobView {
  bool show_parse_error(const TextLoc& where, Text message) override {
    terminal::say(parse_error_text(where, message));
    return false;
  }
  void show_run_error(Text caption, Text message, bool) override {
    terminal::say("Halt: " + titled(caption, message) + "\n");
  }
  void show_warning(Text caption, Text message) override {
    terminal::say("Warning: " + titled(caption, message) + "\n");
  }
  void run_done(Text line) override { terminal::say("\n" + line + "\n"); }

  void poll_interrupt() override {
    // The terminal's modes are the main thread's to change.
    char key = 0;
    task_list().run(TaskCode::keyboard, [&key] { key = terminal::waiting_key(); });
    if (key != 'q' && key != 'Q') return;
    if (!terminal::ask_yes_no("\nTerminate " + thread->files.name + " (Y/N)?")) return;
    if (thread->master() && terminal::ask_yes_no("\nTerminate Batch run (Y/N)?"))
      thread->master()->batch.terminate = true;
    throw_stop_close();
  }

  std::unique_ptr<PDEThread> thread;
};

ConsoleFrontEnd::ConsoleFrontEnd(PipelineMaker maker) : make_pipeline_(std::move(maker)) {}
ConsoleFrontEnd::~ConsoleFrontEnd() = default;

PDEThread* ConsoleFrontEnd::add_job(const std::string& path) {
  Job& job = jobs_.emplace_back();
  job.thread = PDEThread::create(path, job, make_pipeline_());
  if (job.thread) return job.thread.get();
  jobs_.pop_back();
  failed_ = true;
  return nullptr;
}

bool ConsoleFrontEnd::run_script(const std::string& path) {
  TraceScope trace{"quorvex::OnRun"};
  Semaphore work;
  failed_ = false;
  task_list().attach([&work] { work.post(); });
  if (PDEThread* job = add_job(path)) job->request_run();
  while (!jobs_.empty()) {
    work.wait();
    task_list().task_loop();
  }
  task_list().detach();
  return !failed_;
}

bool ConsoleFrontEnd::start_batch_entry(Text path, JobState& master) {
  terminal::say("--START-- " + path + "\n");
  PDEThread* slave = nullptr;
  task_list().run(TaskCode::batchrun, [&] {
    if ((slave = add_job(path))) slave->run_as_slave(master);
  });
  return slave != nullptr;
}

void ConsoleFrontEnd::job_closed(JobState& job, bool failed) {
  task_list().push(TaskCode::destructpde, [this, &job, failed] {
    failed_ |= failed;
    jobs_.remove_if([&](const Job& listed) { return listed.thread.get() == &job; });
  });
}

void ConsoleFrontEnd::okdlg(Text caption, Text message) {
  keep("Warning: " + titled(caption, message) + "\n");
  prompt(caption, message);
}

void ConsoleFrontEnd::warningdlg(Text caption, Text message) {
  keep_and_say("Warning: " + titled(caption, message) + "\n");
}

void ConsoleFrontEnd::errordlg(Text caption, Text message) {
  keep_and_say("Halt: " + titled(caption, message) + "\n");
}

bool ConsoleFrontEnd::confirmdlg(Text caption, Text question, bool by_default) {
  return prompt(caption, question).value_or(by_default ? 'Y' : 'N') == 'Y';
}

int ConsoleFrontEnd::yesnodlg(Text caption, Text message, Text, Text, Text) {
  keep_and_say("Warning: " + titled(caption, message) + "\n");
  return 1;
}

void ConsoleFrontEnd::continuedlg(Text caption, Text message) {
  const std::optional<char> answer = prompt(caption, message);
  if (answer == 'Y' || launch_options().no_dialogs) return;
  if (answer) throw RTException::from_code(stop_quit);
  // Once the input has ended nobody can answer: the run fails on the message it stopped at, and
  // is not said to have been stopped by its user. Like a stop, that is no fault of the program
  // which a caller might try to get round.
  RTException unanswered(message + "\nNo answer to go on: the input has ended.", stop_exec);
  unanswered.fault = false;
  throw unanswered;
}

}  // namespace quorvex
