#include "baselib/runtime/errors.h"

#include <cerrno>
#include <iterator>
#include <system_error>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/mutex.h"
#include "baselib/runtime/trace.h"

// Nothing that raises pushes a trace label: the error may be the overflow of the trace stack.

namespace quorvex {
namespace {

constexpr struct {
  int code;
  const char* name;
} kCategories[] = {
    {stop_exec, "stop_exec"},   {sys_err, "sys_err"},         {stop_quit, "stop_quit"},
    {stop_parse, "stop_parse"}, {stop_close, "stop_close"},   {stop_stages, "stop_stages"},
    {stop_grids, "stop_grids"}, {stop_resits, "stop_resits"}, {stop_modes, "stop_modes"},
    {stop_step, "stop_step"},   {stop_solver, "stop_solver"}, {stop_now, "stop_now"},
    {no_error, "no_more"},
};
constexpr int kChainLength = 5;
constexpr const char* kInterrupt = "INTERRUPT";
constexpr int kPauseStepMs = 200;
constexpr std::size_t kMaxUserMessage = 511;

void log_and_echo(const std::string& text) {
  cprint("%s", text.c_str());
  print_to(thread_context().out, "%s", text.c_str());
}

std::string summary(const RTException& e) {
  return format_text("RTException (%d)%s\n%s\n", e.category, e.message.c_str(), e.trace.c_str());
}

[[noreturn]] void raise_internal(const char* prefix, TextRef message) {
  log_and_echo(prefix + message.str() + "\n");
  throw RTException(message, stop_exec);
}

/// `trace` is the thread's traceback when it is not given. An error that is `told` is reported
/// to the debug file and the thread's output.
[[noreturn]] void raise_for_user(const char* raiser, RTCategory category, bool fault,
                                 std::string message,
                                 std::shared_ptr<const TextLoc> location = nullptr,
                                 const std::string* trace = nullptr, bool told = true) {
  ThreadContext& context = thread_context();
  RTException& error = context.error = RTException();
  error.category = category;
  error.fault = fault;
  error.message = std::move(message);
  error.trace = trace ? *trace : context.trace.traceback();
  error.location = std::move(location);
  if (told) {
    error.report(debug_file(), raiser);
    error.report(context.out, raiser);
  }
  throw error;
}

[[noreturn]] void halt_run(const char* raiser, bool fault, std::string text) {
  if (text.size() > kMaxUserMessage) text.resize(kMaxUserMessage);
  log_and_echo(text + "\n");
  raise_for_user(raiser, stop_exec, fault, std::move(text));
}

/// A span that outlives its file: unwinding may close the script before the error is shown.
struct DetachedLoc : TextSource {
  explicit DetachedLoc(const TextLoc& original)
      : span(original),
        name(original.file_name()),
        start_characters(original.shown_start_column()),
        end_characters(original.shown_end_column()) {
    if (span.file) span.file = this;
  }
  std::string source_name() const override { return name; }
  int character_column(int line, int column) const override {
    if (line == span.start_line && column == span.start_column) return start_characters;
    if (line == span.end_line && column == span.end_column) return end_characters;
    return column;
  }

  TextLoc span;
  std::string name;
  int start_characters, end_characters;  ///< the span's columns as the text counted them
};

}  // namespace

RTException::RTException(TextRef text, RTCategory kind)
    : category(kind),
      sys_errno(kind == sys_err ? errno : 0),
      message(text.str()),
      fault(kind == stop_exec) {
  ThreadContext& context = thread_context();
  if (kind == sys_err) {
    print_to(debug_file(), "RTException sys_err %d\n", sys_errno);
    message += "\n" + std::generic_category().message(sys_errno);
  } else {
    cprint("RTException (%d) msg=%p %s\n", kind, static_cast<const void*>(text.data()), what());
  }
  context.trace.print_chain(debug_file(), kChainLength);
  trace = context.trace.traceback();
  const std::string line = summary(*this);
  print_to(context.out, "%s", line.c_str());
  if (context.out) fflush(context.out);
  print_to(debug_file(), "%s", line.c_str());
}

RTException RTException::constructor_traced(TextRef text, TextRef traceback, RTCategory kind) {
  RTException e;
  e.category = kind;
  e.fault = kind == stop_exec;
  e.message = text.str();
  e.trace = traceback.str();
  log_and_echo(summary(e));
  return e;
}

RTException RTException::from_code(RTCategory kind) {
  const int number = errno;
  TraceStack& stack = thread_context().trace;
  print_to(debug_file(), "RTException #%d\n", kind);
  stack.print_chain(debug_file(), kChainLength);
  RTException e;
  e.category = kind;
  e.fault = kind == stop_exec;
  if (kind == sys_err) {
    e.sys_errno = number;
    e.message = std::generic_category().message(number);
    e.trace = stack.traceback();
  }
  return e;
}

int RTException::category_index(int code) {
  int i = 0;
  while (i + 1 < std::ssize(kCategories) && kCategories[i].code != code) ++i;
  return i;
}

void RTException::report(FILE* file, TextRef catcher) const {
  const auto address = [](const std::string& s) -> const void* {
    return s.empty() ? nullptr : s.data();
  };
  print_to(file, "%s Catches RTException %s(%d,%p,%p)\n", catcher.str().c_str(),
           category == stop_exec ? "" : kCategories[category_index(category)].name, category,
           address(message), address(trace));
  if (!message.empty()) print_to(file, "errmsg: %s\n", message.c_str());
  if (!trace.empty()) print_to(file, "Trace:\n%s\n", trace.c_str());
}

void uncle(TextRef message) { raise_internal("UNCLE: ", message); }
void trap(TextRef message) { raise_internal("TRAP: ", message); }
void index_error(int i, int n) { trap(format_text("Index Error [%d] of %d", i, n)); }

void index_error_in(int i, int n, TextRef name) {
  trap(format_text("Index Error [%d] of %d in %s", i, n, name.str().c_str()));
}

void length_error(int a, int b, TextRef name) {
  trap(format_text("Length Error %d:%d in %s", a, b, name.str().c_str()));
}

namespace {

/// The trace shows `message`; the error holds it with `more` after it.
[[noreturn]] void raise_parse_error(const TextLoc& where, const std::string& message,
                                    const std::string& more, const std::string& trace) {
  ThreadContext& context = thread_context();
  const auto copy = std::make_shared<DetachedLoc>(where);
  const bool told = where.start_line > 0 || context.placing_errors == 0;
  if (told) {
    cprint("Parse_Error at Line %d Col %d\n in file %s\n", where.start_line, where.start_column,
           copy->name.c_str());
    print_to(context.out, "Parse_Error at Line %d Cols %d-%d\n in file %s\n", where.start_line,
             where.start_column, where.end_column, copy->name.c_str());
    log_and_echo(message + "\n" + trace + "\n");
  }
  raise_for_user("Parse_Error", stop_parse, false, message + more,
                 std::shared_ptr<const TextLoc>(copy, &copy->span), &trace, told);
}

}  // namespace

void TextLoc::Parse_Error(TextRef message, TextRef more1, TextRef more2) const {
  raise_parse_error(*this, message.str(), more1.str() + more2.str(),
                    thread_context().trace.traceback());
}

void place_error(const TextLoc& where, const RTException& error) {
  raise_parse_error(where, error.message, {}, error.trace);
}

PlacingErrors::PlacingErrors() { ++thread_context().placing_errors; }
PlacingErrors::~PlacingErrors() { --thread_context().placing_errors; }

void Parse_Error_unlocated(TextRef message, TextRef more1, TextRef more2) {
  TextLoc().Parse_Error(message, more1, more2);
}

void Fatal_Error(TextRef message) {
  halt_run("Fatal_Error", false, "Error: \n" + message.str() + "\nRun Halted.");
}

void Exec_Error(TextRef message) {
  halt_run("Exec_Error", true,
           "Error: " + message.str() +
               "\nAn internal processing error has occurred.\n"
               "       Please contact Hollenfeld Inc.");
}

void throw_stop_close() { throw RTException::from_code(stop_close); }
void throw_stop_now() { throw RTException::from_code(stop_now); }
void throw_stop_close_text(TextRef message) { throw RTException(message, stop_close); }

int test_stop(StopWord* word) {
  if (!word || *word == StopCode::run) return StopCode::run;
  TraceScope trace{"test_stop"};
  for (;;) {
    int value = *word;
    if (value == StopCode::pause)
      sleep_ms(kPauseStepMs);
    else if (value != StopCode::interrupt)
      return value;
    // A close that arrives just now must not be wiped out.
    else if (word->compare_exchange_strong(value, StopCode::run)) {
      RTException interrupt(kInterrupt, stop_exec);
      interrupt.fault = false;
      throw interrupt;
    }
  }
}

}  // namespace quorvex
