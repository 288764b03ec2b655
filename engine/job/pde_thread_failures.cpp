// What a job does when one of its steps fails or is stopped.
#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/recovery.h"
#include "engine/host/front_end.h"
#include "engine/job/pde_thread.h"

#include <filesystem>
#include <system_error>

namespace quorvex {

namespace {

/// A line that names the file of a fault found in a table, transfer or included file, whose line
/// and column would otherwise be read as the script's; none when the message names it already.
std::string elsewhere_than_the_script(const std::string& message, const TextLoc& where,
                                      const JobFiles& files) {
  if (!where.located()) return {};
  const std::string name = where.file_name();
  std::error_code failed;
  if (name.empty() || message.find(name) != std::string::npos || name == files.script_path() ||
      std::filesystem::equivalent(name, files.script_path(), failed))
    return {};
  return format_text("%sThe line and column are those of %s.", message.ends_with('\n') ? "" : "\n",
                     name.c_str());
}

}  // namespace

Command PDEThread::guarded(const std::function<Command()>& step) {
  try {
    Command next = Command::close;
    const Fault fault = run_protected([&] { next = step(); });
    if (!fault) return next;
    const std::string name = platform::signal_name(fault.signal);
    cprint("Throw exception %s\n", name.c_str());
    fail(files.name, name, fault.trace, true);
    return Command::close;
  } catch (const RTException& error) {
    return handle(error);
  } catch (int code) {
    const std::string message =
        format_text("PDEThread has caught an INT=%d exception.\nProblem will terminate.", code);
    return fail("Exception", message, {}, true);
  } catch (...) {
    std::string message = "PDEThread has caught an unknown exception.\nProblem will terminate.";
    try {
      throw;
    } catch (const std::exception& error) {
      message += std::string("\n") + error.what();
    } catch (...) {
    }
    fail("Exception", message, {}, true);
    return Command::close;
  }
}

Command PDEThread::handle(const RTException& error) {
  error.report(quorvex::debug_file(), "PDEThread");
  error.report(debug_file_, "PDEThread");
  restart_due_ = false;
  switch (error.category) {
    case stop_parse: {
      const TextLoc where = error.location ? *error.location : TextLoc();
      const std::string message =
          error.message + elsewhere_than_the_script(error.message, where, files);
      mark_failed();
      log.log_report(parse_error_text(where, message));
      const bool editable = view.show_parse_error(where, message);
      return editable && !unattended() ? Command::idle : Command::close;
    }
    case stop_close: return Command::close;
    case stop_now: return stopped_by_user();
    case stop_quit: mark_failed(); return abandon_run();
    case sys_err:
      cprint("Catch System Error %d\n", error.sys_errno);
      return fail(files.name, error.message, error.trace, ++system_errors_ == 1);
    case no_error:
    case stop_exec: return fail(files.name, error.message, error.trace, true);
    default:
      // A stop level that was thrown: by the user's wish, or by a step that gave up.
      if (user_set_level_) return Command::done;
      return fail(files.name, error.message.empty() ? "Run Halted." : error.message, error.trace,
                  true);
  }
}

Command PDEThread::fail(const std::string& caption, const std::string& message,
                        const std::string& trace, bool show_box) {
  mark_failed();
  restart_due_ = false;
  const std::string line = "***** " + message + "\n";
  log.log_report(line);
  cprint("%s%s\n", line.c_str(), trace.c_str());
  debug_print("%s%s\n", line.c_str(), trace.c_str());
  const bool attended = show_box && !unattended();
  view.show_run_error(caption, message, attended);
  if (!attended) return Command::close;
  view.edit_mode(EditMode::editor);
  return Command::done;
}

Command PDEThread::stopped_by_user() {
  front_end().warningdlg("Interrupt", "Program Stopped by User!");
  return abandon_run();
}

Command PDEThread::abandon_run() {
  view.edit_mode(EditMode::editor);
  log.log_report(" User Interrupt\n");
  if (!master_) return Command::done;
  offer_to_end_batch("\n");
  return Command::close;
}

void PDEThread::offer_to_end_batch(const char* separator) {
  batch.terminate = true;
  stop_level = 0;  // The question is asked once.
  const std::string question =
      std::string("Do you want to terminate BATCH run") + separator + master_->files.name + "?";
  if (front_end().has_windows() && !master_->batch.terminate &&
      front_end().confirmdlg("Interrupt", question, false))
    master_->batch.terminate = true;
}

}  // namespace quorvex
