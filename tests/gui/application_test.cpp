#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/recovery.h"
#include "baselib/runtime/thread_context.h"
#include "baselib/runtime/trace.h"
#include "engine/host/launch_options.h"
#include "gui/shell/application.h"
#include "tests/support/captured_log.h"

namespace quorvex::gui {
namespace {

// Unattended (-S) nobody could close a box: a failure that leaves the event loop is told on the
// error stream, and the program ends with status 1.
TEST(EventLoop, AFailureThatLeavesItIsToldOnTheErrorStreamUnattended) {
  const struct {
    void (*loop)();
    const char* told;  // on the error stream
    int status;
  } cases[] = {
      {[] {}, "", 0},
      {[] { Exec_Error("Plot window lost"); },
       "Halt: Error: Quorvex::OnRun Caught RTException: Error: Plot window lost", 1},
      {[] { throw 7; }, "Halt: Error: Unknown exception in Quorvex Main", 1},
  };
  const testing_support::CapturedLog quiet;
  const bool unattended = std::exchange(launch_options().no_dialogs, true);
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    const int status = run_event_loop(c.loop);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status) << c.told;
    if (*c.told)
      EXPECT_NE(told.find(c.told), std::string::npos) << told;
    else
      EXPECT_EQ(told, "");
  }
  // A fatal signal in the loop ends it too, with the call chain where it struck.
  platform::set_signals();
  testing::internal::CaptureStdout();
  const int status = run_event_loop([] {
    TraceScope trace{"test::faulty"};
    const DebugLogMute muted;
    std::abort();
  });
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 1);
  EXPECT_NE(printed.find("-----Called from test::faulty"), std::string::npos) << printed;
  EXPECT_EQ(thread_context().trace.depth(), 0);
  launch_options().no_dialogs = unattended;
}

}  // namespace
}  // namespace quorvex::gui
