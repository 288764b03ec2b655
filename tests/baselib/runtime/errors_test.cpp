#include "baselib/runtime/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <thread>

#include "baselib/runtime/mutex.h"
#include "baselib/runtime/trace.h"
#include "tests/support/captured_log.h"

namespace quorvex {
namespace {

using namespace testing_support;

template <class Body>
void nest(int levels, Body body) {
  if (levels == 0) return body();
  TraceScope trace{"test::nest"};
  nest(levels - 1, body);
}

TEST(TraceStack, OverflowsBeyond8192ScopesAndUnwinds) {
  CapturedLog captured;
  EXPECT_NO_THROW(nest(8192, [] {}));
  TraceScope trace{"test::catcher"};
  EXPECT_EQ(raised_by([] { nest(8192, [] {}); }).message, "TRACEBACK OVERFLOW.");
  EXPECT_EQ(thread_context().trace.depth(), 1);
}

TEST(TraceStack, FoldsRecursionAndCutsAtWholeLines) {
  CapturedLog captured;
  TraceStack stack;
  EXPECT_STREQ(stack.traceback(), "*NO TRACEBACK DATA*");
  const char *outer = "X::x", *inner = "R::r";
  for (const char* label : {outer, inner, inner, inner}) stack.push(label);
  EXPECT_STREQ(stack.traceback(), "(  3)Called from R::r\n-----Called from X::x\n");
  EXPECT_STREQ(stack.traceback_n(0), "(  3)Called from R::r\n");
  EXPECT_STREQ(stack.chain(2), "<-R::r <-R::r ");

  EXPECT_TRUE(raised_by([&] { stack.pop(outer); }).message.ends_with("R::r"));
  EXPECT_EQ(stack.depth(), 4);
  stack.unwind_to(outer);
  stack.pop(outer);
  EXPECT_STREQ(stack.traceback(), "");

  for (int i = 0; i < 200; ++i) stack.push(i % 2 ? inner : outer);
  EXPECT_EQ(std::string(stack.traceback_n(200)).size(), 1023u / 22 * 22);
}

TEST(Errors, RaisersLogAndCarryCategoryMessageAndTrace) {
  const struct {
    void (*raise)();
    RTCategory category;
    const char* message;
    const char* logged;
  } cases[] = {
      {[] { uncle("u"); }, stop_exec, "u", "[T 0] UNCLE: u\n"},
      {[] { index_error(5, 4); }, stop_exec, "Index Error [5] of 4", "TRAP: Index Error"},
      {[] { Fatal_Error("x"); }, stop_exec, "Error: \nx\nRun Halted.",
       "Fatal_Error Catches RTException (1,"},
      {[] { Parse_Error_unlocated("a", nullptr, "c"); }, stop_parse, "ac", "Line 0 Col 0"},
      {[] {
         errno = ENOENT;
         throw RTException("Open", sys_err);
       },
       sys_err, "Open\nNo such file or directory", "RTException sys_err 2\n"},
  };
  TraceScope trace{"test::raiser"};
  for (const auto& c : cases) {
    CapturedLog captured;
    const RTException e = raised_by(c.raise);
    EXPECT_EQ(e.category, c.category);
    EXPECT_EQ(e.message, c.message);
    EXPECT_EQ(e.trace, "-----Called from test::raiser\n");
    EXPECT_TRUE(captured.log.contains(c.logged)) << captured.log.text();
    EXPECT_TRUE(captured.out.contains(c.message));
  }
}

TEST(Errors, OnlyFaultsOfTheProgramAreMarkedAsFaults) {
  const std::string long_text(600, 'x');
  // Texts that look like the other kind: the mark goes with the raiser, not with the words.
  const std::string internal_line = "An internal processing error has occurred.";
  StopWord interrupted{StopCode::interrupt};
  const struct {
    std::function<void()> raise;
    bool fault;
  } cases[] = {
      {[] { uncle("u"); }, true},
      {[] { index_error(5, 4); }, true},
      {[] { Exec_Error("e"); }, true},
      {[] { Exec_Error("\nstarts on a line of its own"); }, true},
      {[&] { Exec_Error("\n" + long_text); }, true},  // cut short before its last two lines
      {[] { throw RTException("thrown directly", stop_exec); }, true},
      {[] { Fatal_Error("f"); }, false},
      {[&] { Fatal_Error(long_text); }, false},  // cut short, "Run Halted." and all
      {[&] { Fatal_Error(internal_line); }, false},
      {[] { Parse_Error_unlocated("p"); }, false},
      {[&] { Parse_Error_unlocated("Error: \n", internal_line); }, false},
      {[&] { test_stop(&interrupted); }, false},
      {[] { throw_stop_close(); }, false},
      {[] { throw RTException::from_code(stop_grids); }, false},
      {[] {
         errno = EIO;
         throw RTException("io", sys_err);
       },
       false},
  };
  for (const auto& c : cases) {
    CapturedLog captured;
    const RTException e = raised_by(c.raise);
    EXPECT_EQ(e.fault, c.fault) << e.message;
  }
}

// A script error given its place afterwards is told once, at that place, with the trace of where
// it was raised; one that has a place, or finds none to take, is told where it stands.
TEST(Errors, AnErrorPlacedAfterwardsIsToldOnceAtItsPlace) {
  struct Script : TextSource {
    std::string source_name() const override { return "a.pde"; }
  } script;
  const TextLoc domain(&script, 12, 5, 12, 9), own(&script, 3, 1, 3, 2);
  const auto count = [](const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  const struct {
    TextLoc where;
    std::function<void()> raise;
    int line;
  } cases[] = {
      {domain, [] { Parse_Error_unlocated("unplaced"); }, 12},
      {domain, [&] { own.Parse_Error("placed"); }, 3},
      {TextLoc{}, [] { Parse_Error_unlocated("nowhere"); }, 0},
  };
  for (const auto& c : cases) {
    CapturedLog captured;
    const RTException e = raised_by([&] {
      placing_errors_at(c.where, [&] {
        TraceScope trace{"test::inner"};
        c.raise();
      });
    });
    ASSERT_TRUE(e.location);
    EXPECT_EQ(e.location->start_line, c.line);
    EXPECT_EQ(e.trace, "-----Called from test::inner\n");
    const std::string told = "Parse_Error at Line " + std::to_string(c.line) + " C";
    for (const std::string& text : {captured.log.text(), captured.out.text()}) {
      EXPECT_EQ(count(text, "Parse_Error at Line"), 1) << text;
      EXPECT_EQ(count(text, told), 1) << text;
      EXPECT_EQ(count(text, "Parse_Error Catches"), 1) << text;
    }
  }
  CapturedLog captured;
  raised_by([] { Parse_Error_unlocated("after"); });
  EXPECT_TRUE(captured.log.contains("Parse_Error at Line 0 Col 0")) << "told again outside";
}

TEST(Errors, ParseErrorKeepsItsLocationAfterTheFileIsGone) {
  // Each character before the span takes two bytes.
  struct Script : TextSource {
    std::string source_name() const override { return "a.pde"; }
    int character_column(int, int column) const override { return (column + 1) / 2; }
  };
  CapturedLog captured;
  const RTException e = raised_by([] {
    const auto script = std::make_unique<Script>();
    TextLoc(script.get(), 12, 5, 12, 9).Parse_Error("no ", std::string("such "), "name");
  });
  EXPECT_EQ(e.message, "no such name");
  EXPECT_EQ(e.location->start_line, 12);
  EXPECT_EQ(e.location->file_name(), "a.pde");
  EXPECT_EQ(e.location->shown_start_column(), 3);
  EXPECT_EQ(e.location->shown_end_column(), 5);
  EXPECT_TRUE(captured.out.contains("Parse_Error at Line 12 Cols 5-9\n in file a.pde\n"));
  EXPECT_EQ(thread_context().error.message, e.message);
}

TEST(Errors, StopWordInterruptsOnceAndKeepsARequestThatEndsAPause) {
  CapturedLog captured;
  StopWord word = StopCode::interrupt;
  EXPECT_EQ(raised_by([&] { test_stop(&word); }).message, "INTERRUPT");
  EXPECT_EQ(test_stop(&word), StopCode::run);

  word = StopCode::pause;
  std::jthread user([&] {
    sleep_ms(20);
    word = StopCode::close;
  });
  EXPECT_EQ(test_stop(&word), StopCode::close);
  EXPECT_EQ(word, StopCode::close);
}

}  // namespace
}  // namespace quorvex
