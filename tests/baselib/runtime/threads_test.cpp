#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <set>
#include <thread>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/recovery.h"
#include "baselib/runtime/thread.h"
#include "baselib/runtime/trace.h"
#include "baselib/runtime/worker_pool.h"
#include "tests/support/captured_log.h"

namespace quorvex {
namespace {

using namespace testing_support;

struct TestThread : BThread {
  explicit TestThread(std::function<void()> work = [] {})
      : BThread(thread_context().out, nullptr), body(std::move(work)) {}
  void run() override { body(); }
  std::function<void()> body;
};

[[gnu::no_sanitize("address", "undefined", "thread")]] void null_write() {
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
}

[[gnu::no_sanitize("undefined")]] void divide_by_zero() {
  volatile int zero = 0, seven = 7;
  zero = seven / zero;
  raise(SIGFPE);  // Not every processor traps.
}

[[gnu::no_sanitize("address", "thread")]] int recurse(int depth) {
  volatile char frame[1000] = {};
  return depth < 0 ? 0 : recurse(depth + 1) + frame[depth % 1000];
}

TEST(Threads, TakeTheLowestFreeSlotUntilNoneIsLeft) {
  CapturedLog captured;
  std::vector<std::unique_ptr<TestThread>> threads;
  for (int i = 1; i < kMaxThreads; ++i) threads.push_back(std::make_unique<TestThread>());
  EXPECT_EQ(threads.back()->number(), 199);
  EXPECT_FALSE(TestThread().start());
  threads[1].reset();
  EXPECT_EQ(raised_by([] { ServiceThreadVector pool(2); }).category, stop_exec);
  EXPECT_EQ(TestThread().number(), 2);
}

TEST(Threads, InheritTracebackAndCounterAndFinishAfterAThrow) {
  CapturedLog captured;
  AllocCounter counter = 0;
  thread_context().alloc_counter = &counter;
  TraceScope trace{"test::creator"};
  TestThread thread([] {
    TraceScope own{"test::body"};
    account(40);
    require_gui_thread("draw");
  });
  thread_context().alloc_counter = nullptr;
  ASSERT_TRUE(thread.start());
  thread.wait_finish();
  EXPECT_TRUE(thread.finished());
  EXPECT_EQ(counter, 40);
  EXPECT_TRUE(captured.log.contains("[T 1] UNCLE: Call draw from wrong thread!"));
  EXPECT_TRUE(captured.log.contains("<-test::body <-test::creator"));
}

TEST(Locks, MisuseRaisesInsteadOfHanging) {
  CapturedLog captured;
  Mutex mutex;
  Locker lock{mutex, "first"};
  EXPECT_EQ(raised_by([&] { Locker again{mutex, "second"}; }).message, "Locker Error");
  EXPECT_STREQ(mutex.owner(), "first");

  Semaphore once(1);
  EXPECT_FALSE(once.wait_for(1));
  once.post();
  EXPECT_EQ(raised_by([&] { once.post(); }).message, "Semaphore Overflow");
  once.wait();
  EXPECT_NO_THROW(once.post());
}

TEST(Recovery, OneThreadSurvivesEveryFaultRepeatedly) {
  CapturedLog captured;
  const std::pair<void (*)(), int> faults[] = {{null_write, SIGSEGV},
                                               {divide_by_zero, SIGFPE},
                                               {std::abort, SIGABRT},
                                               {[] { recurse(0); }, SIGSEGV}};
  int survived = 0;
  TestThread thread([&] {
    Mutex held_outside, held_inside;
    Locker outer{held_outside, "outside"};
    for (int round = 0; round < 3; ++round) {
      for (const auto& [provoke, signal] : faults) {
        const Fault fault = run_protected([&] {
          // A finished inner recovery point must not catch the fault.
          EXPECT_FALSE(run_protected([] {}));
          TraceScope trace{"test::faulty"};
          Locker lock{held_inside, "inside"};
          const DebugLogMute quiet;
          provoke();
        });
        EXPECT_EQ(fault.signal, signal);
        EXPECT_EQ(fault.trace, "-----Called from test::faulty\n");
        EXPECT_EQ(thread_context().trace.depth(), 0);
        EXPECT_EQ(held_inside.owner(), nullptr);
        EXPECT_STREQ(held_outside.owner(), "outside");
        EXPECT_FALSE(debug_log_muted());
        ++survived;
      }
    }
  });
  thread.start();
  thread.wait_finish();
  EXPECT_EQ(survived, 12);
  EXPECT_TRUE(captured.log.contains("Quorvex Catches Floating Point Error SIGNAL 8 Thread 1"));
}

TEST(RecoveryDeathTest, AFaultWithoutARecoveryPointEndsTheProcess) {
  EXPECT_EXIT((platform::set_signals(), null_write()), testing::KilledBySignal(SIGSEGV), "Table");
}

TEST(WorkerPool, GivesEachWorkerNumberItsRange) {
  using Ranges = std::vector<std::pair<int, int>>;
  const std::pair<int, Ranges> cases[] = {{10, {{1, 3}, {4, 6}, {7, 9}, {10, 10}}},
                                          {8, {{1, 3}, {4, 6}, {7, 8}, {9, 8}}},
                                          {0, {{1, 0}, {1, 0}, {1, 0}, {1, 0}}}};
  ServiceThreadVector pool(4);
  for (const auto& [n, expected] : cases) {
    Ranges ranges(4);
    pool.service(n, "ranges", [&](int first, int last, int worker) {
      ranges[worker - 1] = {first, last};
    });
    EXPECT_EQ(ranges, expected);
  }
  EXPECT_EQ(ServiceThreadVector(0).count(), 1);
}

TEST(WorkerPool, HandsOutEveryIndexOnceAndStopsAtAnError) {
  CapturedLog captured;
  std::vector<int> runs(10001);
  ServiceThreadVector(7).sequential_service(10000, "count", [&](int i, int, int) { ++runs[i]; });
  EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), 10000);
  EXPECT_EQ(runs[0], 0);

  int reached = 0;
  ServiceThreadVector single(1);
  const auto fail_at_5 = [&](int i, int, int) {
    if ((reached = i) == 5) throw_stop_now();
  };
  EXPECT_EQ(raised_by([&] { single.sequential_service(9, "stop", fail_at_5); }).category, stop_now);
  EXPECT_EQ(reached, 5);
}

TEST(WorkerPool, ReportsEveryKindOfFailureAndWorksOn) {
  CapturedLog captured;
  ServiceThreadVector pool(4);
  int failing = 0;
  const std::pair<std::function<void()>, const char*> failures[] = {
      {null_write, "Memory Protection Fault"},
      {[&] { Parse_Error_unlocated(std::to_string(failing)); }, "2"},
      {[] { throw 7; }, "Caught INT exception: 7"},
      {[] { throw "text"; }, "Caught CHAR* exception: text"},
      {[] { throw std::bad_alloc(); }, "bad_alloc"},
      {[] { throw 1.5; }, "ServiceThread (failing2) Caught Anonymous Exception"},
      {[&] { pool.service(1, "nested", [](int, int, int) {}); }, "cannot run nested"},
  };
  Mutex shared;
  for (const auto& [fail, message] : failures) {
    int calls = 0;
    const RTException e = raised_by([&] {
      pool.service(4, "failing", [&](int, int, int worker) {
        Locker lock{shared, "job"};
        ++calls;
        failing = worker;
        if (worker % 2 == 0) fail();
      });
    });
    EXPECT_TRUE(e.message.ends_with(message)) << e.message;
    EXPECT_EQ(e.category, e.location ? stop_parse : stop_exec);
    EXPECT_EQ(calls, 4);
    EXPECT_NO_THROW(pool.service(4, "sound", [](int, int, int) {}));
  }
}

// A thread that stops (here: blocks until all the other chunks are done) holds up only the chunk
// it is in; the rest of the call goes to the threads that are free, the caller among them.
TEST(WorkerPool, AStalledThreadHoldsUpOnlyItsOwnChunk) {
  using namespace std::chrono_literals;
  for (const int workers : {1, 4}) {
    ServiceThreadVector pool(workers);
    const int chunks = pool.chunk_count(), n = 10 * chunks;
    std::vector<int> runs(n + 1);
    std::atomic<int> others_done = 0;
    std::atomic<bool> stalled_in_time = false;
    std::set<int> threads;
    Mutex shared;
    pool.service_chunks(n, "stall", [&](int first, int last, int worker) {
      EXPECT_EQ(worker, 0);
      {
        Locker lock{shared, "stall"};
        threads.insert(thread_number());
      }
      for (int i = first; i <= last; ++i) ++runs[i];
      if (first != 1) return void(++others_done);
      const auto give_up = std::chrono::steady_clock::now() + 20s;
      while (others_done < chunks - 1 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(1ms);
      stalled_in_time = others_done == chunks - 1;
    });
    EXPECT_TRUE(stalled_in_time) << workers << " workers";
    EXPECT_EQ(std::count(runs.begin() + 1, runs.end(), 1), n);
    EXPECT_LE(threads.size(), static_cast<std::size_t>(workers + 1));
  }

  // The same for one range a worker number, where a barrier needs every number at once.
  ServiceThreadVector pool(4);
  std::atomic<int> arrived = 0;
  pool.service(4, "barrier", [&](int, int, int) {
    ++arrived;
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (arrived < 4 && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
    EXPECT_EQ(arrived, 4);
  });
}

}  // namespace
}  // namespace quorvex
