#include "engine/job/program.h"

#include "engine/exchange/transfer_import.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/identity.h"
#include "baselib/runtime/platform.h"
#include "baselib/runtime/thread_context.h"
#include "engine/host/front_end.h"
#include "engine/host/job_state.h"
#include "engine/host/settings.h"
#include "engine/host/task_list.h"
#include "graphics/pane.h"

namespace quorvex {
namespace {

/// A failure, such as a plot file that cannot be written, is thrown where the task was asked for:
/// that job must not end as if all were well. A task that is not waited for reports its failure
/// on the main thread.
void run_list_task(ListTask task, const std::function<void()>& body, bool wait) {
  if (!wait && !is_thread(kGuiThread)) return task_list().push(static_cast<TaskCode>(task), body);
  std::exception_ptr error;
  const bool finished = task_list().run(static_cast<TaskCode>(task), [&] {
    try {
      body();
    } catch (...) {
      error = std::current_exception();
    }
  });
  if (error) std::rethrow_exception(error);
  if (!finished) Exec_Error("A display list task failed");
}

}  // namespace

Program::Program(const LaunchOptions& defaults, const std::vector<std::string>& arguments)
    : user_folder(platform::make_user_dir("Quorvex7user")),
      program_folder(platform::exe_dir()),
      debug_log_(open_write_or_stdout(user_folder + "Quorvex7_debug.txt")),
      import_(make_data_import()),
      import_scope_(std::make_unique<DataImportScope>(*import_)) {
  ThreadContext& context = thread_context();
  context.alloc_counter = &memory_;
  context.out = context.out2 = debug_log_;
  set_debug_file(debug_log_, true);
  set_default_output(debug_log_);
  set_identity(__TIME__, __DATE__);
  platform::set_signals();
  set_main_thread_runner(run_list_task);
  std::srand(static_cast<unsigned>(std::time(nullptr)));

  LaunchOptions& options = launch_options() = defaults;
  get_params(options, arguments);
  config::read_config(user_folder);
  // A job uses at most kMaxWorkers threads: a larger count would stand in the settings, and in
  // the Preferences, for a count that no run uses.
  const int threads = std::min(options.thread_count, kMaxWorkers);
  config::change([&](Settings& settings) {
    if (options.no_consolidate) settings.consolidate_output = false;
    if (threads >= 1) settings.threads = threads;
  });
  if (threads >= 1) config::write_config();
  if (options.thread_count > kMaxWorkers)
    front_end().warningdlg("", format_text("-T%d asks for more threads than a job uses: the thread "
                                           "count is set to %d.",
                                           options.thread_count, kMaxWorkers));
}

Program::~Program() {
  config::write_config();
  set_main_thread_runner(nullptr);
  platform::unset_signals();
  end_memory_accounting();
  ThreadContext& context = thread_context();
  context.alloc_counter = nullptr;
  context.out = context.out2 = nullptr;
  set_debug_file(nullptr, false);
  set_default_output(nullptr);
  close_file(debug_log_);
}

bool Program::find_named_file() {
  const std::string given = launch_options().path;
  if (complete_file_name(launch_options())) return true;
  std::string message = "File " + launch_options().path + " Does not exist!";
  if (given.empty()) message += "\nNo script was named: give its name after the switches.";
  // The name as given, or as completed with the script's extension.
  for (const std::string& name : {given, launch_options().path}) {
    std::error_code error;
    if (name.empty() || !std::filesystem::is_directory(name, error)) continue;
    message += "\n" + name + " is a folder: name a script in it.";
    break;
  }
  cprint("ERROR: %s\n", message.c_str());
  front_end().errordlg("Error", message);
  return false;
}

}  // namespace quorvex
