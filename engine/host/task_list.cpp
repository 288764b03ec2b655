#include "engine/host/task_list.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/recovery.h"
#include "baselib/runtime/trace.h"
#include "engine/host/front_end.h"

namespace quorvex {
namespace {

constexpr const char* kTaskNames[] = {
    // clang-format off
    "NO_TASK", "NEWFILE", "OPENFILE", "SAVEFILE", "SAVEASFILE", "CLOSEFILE", "VIEWFILE", "RUNJOB",
    "CLOSEJOB", "EDITMODE", "SETBUTTON", "EXITALL", "EXPLODE", "IMPLODE", "CREATEPANEL",
    "RESIZEPANEL", "DISPLAYGROUP", "DISPLAYALL", "HIDEPANEL", "REDRAWPANE", "SHOWLAYOUT",
    "CLEARPLOTPANEL", "READPLOT", "WRITEPLOT", "EXPORTPLOT", "AUTOEXPORTPLOT", "PRINT", "ROTATE",
    "STOPMENU", "BATCHRUN", "ACTIVETAB", "WAITEVENT", "PARSERROR", "BUILDSELECTOR",
    "SIDEPANELRESIZE", "SETCAPTION", "DESTRUCTPDE", "HEAPSUMMARY", "HEAPDUMP", "KEYBOARD",
    "PROGRESS", "SYNCHRONIZE", "SWAPLISTS", "MERGELISTS", "ERASELISTS", "DIALOG", "CLOSEDIALOG",
    "GETDOUBLE", "SAVEIFMODIFIED",
    // clang-format on
};
static_assert(std::size(kTaskNames) == static_cast<int>(TaskCode::saveifmodified) + 1);

struct Reply {
  Semaphore done;
  bool succeeded = false;
};

struct Task {
  TaskCode code;
  TaskList::Body body;
  Reply* reply = nullptr;
  int thread = thread_number();
};

std::string failure_text(const RTException& e) {
  const void *message = e.message.data(), *trace = e.trace.data();
  std::string text = format_text("TaskList Catches RTException (%d,%p,%p) (dbf=%p)\n", e.category,
                                 message, trace, static_cast<void*>(thread_context().out)) +
                     format_text("errmsg=%p  tracelist=%p\n", message, trace);
  if (!e.message.empty()) text += "errmsg: " + e.message + "\n";
  if (!e.trace.empty()) text += "Trace:\n" + e.trace + "\n";
  return text;
}

/// A code without a body: answered as failed, after the user has been told once.
struct Unserved {};

/// The body of a coded task: its entry in the program's table, looked up when it runs.
TaskList::Body coded_body(const std::atomic<const TaskTable*>& bodies, TaskCode code,
                          const TaskArgs& args) {
  return [&bodies, code, args] {
    const int index = static_cast<int>(code);
    if (code == TaskCode::synchronize) return;
    const TaskTable* table = bodies.load();
    const TaskBody body = table && index >= 0 && index < kTaskCodes ? (*table)[index] : nullptr;
    if (!body) {
      front_end().okdlg("Error", "Illegal Task");
      throw Unserved{};
    }
    body(args);
  };
}

bool carry_out(const Task& task, int tasks_left) {
  try {
    if (!run_protected(task.body)) return true;
    const int code = static_cast<int>(task.code);
    cprint("%s receives longjmp\n", "TaskList::one_task");
    cprint("Next Task is %d(%s), thread=%d pointer=%p, tasks left=%d GUI=%d Sem=%p\n", code,
           code >= 0 && code < kTaskCodes ? kTaskNames[code] : "?", task.thread,
           static_cast<const void*>(&task), tasks_left, task.thread == kGuiThread,
           static_cast<void*>(task.reply));
  } catch (const Unserved&) {
  } catch (const RTException& e) {
    front_end().errordlg("Error", failure_text(e));
  } catch (...) {
    cprint("Task_loop Caught exception!\n");
    front_end().errordlg("Error", format_text("Unknown exception in Task_loop\n%s\n",
                                              thread_context().trace.traceback()));
  }
  return false;
}

}  // namespace

struct TaskList::State {
  /// Takes the task, unless nobody serves the list or a waiter would wait for itself.
  bool enqueue(Task& task) {
    const std::lock_guard lock{mutex};
    if (!server || (task.reply && *server == std::this_thread::get_id())) return false;
    tasks.push_back(std::move(task));
    // Under the lock, so that `detach` cannot return while the hook is still in use.
    if (wake) wake();
    return true;
  }

  std::mutex mutex;
  std::deque<Task> tasks;
  std::optional<std::thread::id> server;
  std::function<void()> wake;
  std::atomic<const TaskTable*> bodies = nullptr;
};

TaskList::TaskList() : state_(std::make_unique<State>()) {}
TaskList::~TaskList() = default;

void TaskList::attach(std::function<void()> wake) {
  const std::lock_guard lock{state_->mutex};
  state_->server = std::this_thread::get_id();
  state_->wake = std::move(wake);
}

void TaskList::detach() {
  {
    const std::lock_guard lock{state_->mutex};
    state_->server.reset();
    state_->wake = nullptr;
  }
  task_loop();
}

bool TaskList::run(TaskCode code, Body body) {
  Reply reply;
  Task task{code, std::move(body), &reply};
  if (!state_->enqueue(task)) return carry_out(task, 0);
  reply.done.wait("TaskList::run");
  return reply.succeeded;
}

void TaskList::push(TaskCode code, Body body) {
  Task task{code, std::move(body)};
  if (!state_->enqueue(task)) carry_out(task, 0);
}

bool TaskList::run(TaskCode code, const TaskArgs& args) {
  return run(code, coded_body(state_->bodies, code, args));
}

void TaskList::push(TaskCode code, const TaskArgs& args) {
  push(code, coded_body(state_->bodies, code, args));
}

void TaskList::set_bodies(const TaskTable* table) { state_->bodies = table; }

void TaskList::synchronize() {
  run(TaskCode::synchronize, [] {});
}

bool TaskList::one_task() {
  std::unique_lock lock{state_->mutex};
  if (state_->tasks.empty()) return false;
  Task task = std::move(state_->tasks.front());
  state_->tasks.pop_front();
  const int tasks_left = static_cast<int>(state_->tasks.size());
  lock.unlock();

  TraceScope trace{"TaskList::one_task"};
  const bool succeeded = carry_out(task, tasks_left);
  task.body = nullptr;  // What it captured may die with the waiter.
  if (task.reply) {
    task.reply->succeeded = succeeded;
    task.reply->done.post("TaskList::one_task");
  }
  return true;
}

void TaskList::task_loop() {
  while (one_task()) {
  }
}

TaskList& task_list() {
  static TaskList list;
  return list;
}

}  // namespace quorvex
