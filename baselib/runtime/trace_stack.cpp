#include "baselib/runtime/trace_stack.h"

#include <cstring>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/errors.h"

namespace quorvex {
namespace {

constexpr char kNoData[] = "*NO TRACEBACK DATA*";

/// Appends a formatted piece unless it would reach the text limit.
template <class... Args>
bool append_whole(char* text, const char* format, Args... args) {
  const int used = static_cast<int>(std::strlen(text)), room = TraceStack::kTextLimit - used;
  if (std::snprintf(text + used, room, format, args...) < room) return true;
  text[used] = '\0';
  return false;
}

}  // namespace

TraceStack::TraceStack() : items_(new std::atomic<const char*>[kMaxDepth]()) {}

TraceStack::TraceStack(const TraceStack& source) : TraceStack() {
  for (int i = source.depth() - 1; i >= 0; --i) push(source.label_at(i));
}

void TraceStack::overflow() { uncle("TRACEBACK OVERFLOW."); }

void TraceStack::leave_error(const char* label) const {
  uncle(format_text("STACK ERROR LEAVING %p(%p)%s\nTOP ENTRY IS (%p)%s",
                    static_cast<const void*>(this), static_cast<const void*>(label), label,
                    static_cast<const void*>(label_at(0)), name_at(0)));
}

void TraceStack::pop(const char* label) {
  if (label_at(0) != label) leave_error(label);
  cut_to(depth() - 1);
}

void TraceStack::unwind_to(const char* label) {
  for (int i = 0; i < depth(); ++i)
    if (label_at(i) == label) return cut_to(depth() - i);
}

const char* TraceStack::label_at(int i) const {
  const int at = depth() - 1 - i;
  return i < 0 || at < 0 ? nullptr : items_[at].load(std::memory_order_relaxed);
}

const char* TraceStack::name_at(int i) const {
  const char* label = label_at(i);
  return label ? label : "(null)";
}

void TraceStack::write_chain(char* text, int n) const {
  std::strcpy(text, never_used() ? kNoData : "");
  for (int i = 0; i < n && i < depth(); ++i)
    if (!append_whole(text, "<-%s ", name_at(i))) break;
}

const char* TraceStack::chain(int n) {
  write_chain(text_, n);
  return text_;
}

const char* TraceStack::traceback_n(int n) {
  std::strcpy(text_, never_used() ? kNoData : "");
  for (int i = 0, lines = 0; i < depth() && lines <= n; ++lines) {
    const char* label = label_at(i);
    int run = 1;
    while (i + run < depth() && label_at(i + run) == label) ++run;
    i += run;
    if (!(run == 1 ? append_whole(text_, "-----Called from %s\n", label)
                   : append_whole(text_, "(%3d)Called from %s\n", run, label)))
      break;
  }
  return text_;
}

void TraceStack::dump_n(FILE* file, int n) {
  print_to(file, "%sTable %p\n", traceback_n(n), static_cast<void*>(this));
}

void TraceStack::print_chain(FILE* file, int n) const {
  char text[kTextLimit];
  write_chain(text, n);
  if (file == debug_file())
    cprint("%s\n", text);
  else
    print_to(file, "%s\n", text);
}

}  // namespace quorvex
