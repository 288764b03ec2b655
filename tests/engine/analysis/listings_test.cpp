#include "tests/engine/analysis/analysed_script.h"
#include "tests/support/captured_log.h"

namespace quorvex {
namespace {

using testing_support::CapturedLog;

/// Turns the timing lines on for a scope; they are shared by every job.
struct TimingOn {
  TimingOn() { timing_flag = true; }
  ~TimingOn() { timing_flag = previous; }
  bool previous = timing_flag.load();
};

TEST(Listings, TimingNamesEveryFieldEquationInEveryCompartment) {
  AnalysedScript script{"variables u v equations u: div(grad(u)) + v = 0  v: v = 1", 2};
  // v is inactive in the second region: its equation there is zero, and still has its line.
  Vector<BVector>& exists = script.problem.domain->var_in_region;
  exists.create(2);
  exists[1] = BVector{1, 1};
  exists[2] = BVector{1, 0};
  CapturedLog captured;
  {
    TimingOn timing;
    ASSERT_EQ(script.analyse(), "");
  }
  std::fflush(captured.out);
  for (const char* line :
       {"Timing: Parameters ",
        "Timing: Analyze EQUATIONS Total = ", "Timing: Analyze FIELD EQUATION 1 in REGION 1 = ",
        "Timing: Analyze FIELD EQUATION 1 in REGION 2 = ",
        "Timing: Analyze FIELD EQUATION 2 in REGION 1 = ",
        "Timing: Analyze FIELD EQUATION 2 in REGION 2 = ", "Timing: Total FORMULA processing "})
    EXPECT_TRUE(captured.out.contains(line)) << line;
}

TEST(Listings, WithoutTimingNoTimingLineIsWritten) {
  AnalysedScript script{"variables u equations u: div(grad(u)) + 1 = 0"};
  CapturedLog captured;
  ASSERT_FALSE(timing_flag);
  ASSERT_EQ(script.analyse(), "");
  std::fflush(captured.out);
  EXPECT_FALSE(captured.out.contains("Timing:"));
  EXPECT_TRUE(captured.out.contains("SUMMARIZE EQUATIONS"));
}

}  // namespace
}  // namespace quorvex
