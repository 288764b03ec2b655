// The queue through which engine threads have work done on the main thread.
#pragma once

#include <array>
#include <functional>
#include <memory>

namespace quorvex {

/// Names a task in the log line that a fatal signal leaves.
enum class TaskCode {
  // clang-format off
  no_task, newfile, openfile, savefile, saveasfile, closefile, viewfile, runjob, closejob, editmode,
  setbutton, exitall, explode, implode, createpanel, resizepanel, displaygroup, displayall,
  hidepanel, redrawpane, showlayout, clearplotpanel, readplot, writeplot, exportplot,
  autoexportplot, print, rotate, stopmenu, batchrun, activetab, waitevent, parserror, buildselector,
  sidepanelresize, setcaption, destructpde, heapsummary, heapdump, keyboard, progress, synchronize,
  swaplists, mergelists, eraselists, dialog, closedialog, getdouble, saveifmodified,
  // clang-format on
};

inline constexpr int kTaskCodes = static_cast<int>(TaskCode::saveifmodified) + 1;

/// The arguments of a task that a program's table of bodies carries out. What the pointers are
/// depends on the code; they live on the stack of the thread that waits.
struct TaskArgs {
  int i1 = 0;
  int i2 = 0;
  void* p1 = nullptr;
  void* p2 = nullptr;
  void* p3 = nullptr;
};

/// A program's main-thread bodies, by task code. A null entry is a code the program does not
/// serve: the user is told "Illegal Task", and the task is answered all the same.
using TaskBody = void (*)(const TaskArgs&);
using TaskTable = std::array<TaskBody, kTaskCodes>;

/// First in, first out. A task that fails is reported through the front end on the serving thread
/// and still releases its waiter. While no thread serves the list, tasks run where they are made.
class TaskList {
 public:
  using Body = std::function<void()>;

  TaskList();
  ~TaskList();

  /// Makes the calling thread the one that serves the list. `wake` is called by whoever pushes a
  /// task, and should make that thread call `task_loop` soon.
  void attach(std::function<void()> wake);
  /// Serves what is still queued and ends the service.
  void detach();

  /// Has `body` run on the serving thread and waits for it. False when it failed.
  bool run(TaskCode code, Body body);
  /// Queues `body` without waiting, also on the serving thread itself.
  void push(TaskCode code, Body body);
  /// The same for a task that the table of bodies carries out.
  bool run(TaskCode code, const TaskArgs& args);
  void push(TaskCode code, const TaskArgs& args);
  /// Makes `table` the bodies of coded tasks; it must outlive the service. Null forgets it.
  void set_bodies(const TaskTable* table);
  /// Returns when every task queued before has been carried out.
  void synchronize();

  /// Serving thread only: runs the oldest task; false when there is none.
  bool one_task();
  void task_loop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

TaskList& task_list();

}  // namespace quorvex
