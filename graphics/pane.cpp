#include "graphics/pane.h"

#include <atomic>

namespace quorvex {
namespace {

std::atomic<MainThreadRunner> main_thread_runner = nullptr;

}  // namespace

void set_main_thread_runner(MainThreadRunner runner) { main_thread_runner = runner; }

void run_on_main_thread(ListTask task, const std::function<void()>& body) {
  if (const MainThreadRunner runner = main_thread_runner)
    runner(task, body, true);
  else
    body();
}

void post_to_main_thread(ListTask task, const std::function<void()>& body) {
  if (const MainThreadRunner runner = main_thread_runner)
    runner(task, body, false);
  else
    body();
}

}  // namespace quorvex
