// Work that engine threads hand to the main thread, which owns every window.
#pragma once

#include <memory>
#include <utility>

#include "baselib/runtime/thread_context.h"
#include "engine/host/task_list.h"

namespace quorvex::gui {

enum class Wait : bool { no, yes };

/// Runs `body` at once on the main thread; from another thread queues it, and waits for it to
/// have run when `wait` says so. A body that is not waited for must own what it uses.
template <class Body>
void on_main_thread(TaskCode code, Body&& body, Wait wait = Wait::yes) {
  if (is_thread(kGuiThread)) {
    body();
  } else if (wait == Wait::yes) {
    task_list().run(code, std::forward<Body>(body));
  } else {
    task_list().push(code, std::forward<Body>(body));
  }
}

/// What a window hands to the tasks that engine threads queue for it without waiting. A
/// wxWeakRef would not do: the window keeps its weak references in a list that only the main
/// thread may change, and a handle is made and dropped on the engine thread. The window holds its
/// `Lifeline` as its last member, so that it goes before the rest of the window.
template <class Window>
class Lifeline {
 public:
  explicit Lifeline(Window* window) : window_(std::make_shared<Window*>(window)) {}
  Lifeline(const Lifeline&) = delete;
  Lifeline& operator=(const Lifeline&) = delete;

  class Handle {
   public:
    /// The window, or null once it is being destroyed. Main thread only.
    Window* get() const {
      const std::shared_ptr<Window*> window = window_.lock();
      return window ? *window : nullptr;
    }

   private:
    friend Lifeline;
    explicit Handle(std::weak_ptr<Window*> window) : window_(std::move(window)) {}
    std::weak_ptr<Window*> window_;
  };

  /// Any thread, while the window exists.
  Handle handle() const { return Handle(window_); }

 private:
  std::shared_ptr<Window*> window_;
};

}  // namespace quorvex::gui
