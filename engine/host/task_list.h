// The queue through which engine threads have work done on the main thread.
#pragma once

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
