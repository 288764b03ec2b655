// Work that engine threads hand to the main thread, which owns every window.
#pragma once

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

}  // namespace quorvex::gui
