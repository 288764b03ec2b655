#include "gui/viewer/view_command.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>

namespace quorvex {

bool CommandWord::set(ViewCommand command) {
  int now = word_.load();
  do {
    if (now == static_cast<int>(ViewCommand::close)) return command == ViewCommand::close;
  } while (!word_.compare_exchange_weak(now, static_cast<int>(command)));
  return true;
}

void CommandWord::done(ViewCommand command) {
  if (command == ViewCommand::close) return;
  int expected = static_cast<int>(command);
  word_.compare_exchange_strong(expected, static_cast<int>(ViewCommand::idle));
}

FrameChoice choose_frame(const std::vector<Frame>& frames, int shown, FrameMove move, int maximised,
                         int selection) {
  const int count = static_cast<int>(frames.size());
  if (count == 0) return {0, false};
  if (move == FrameMove::selected) {
    if (selection < 1 || selection > count) return {shown, false};
    return {selection, maximised >= 0 && !frames[selection - 1].shows(maximised)};
  }
  int from = 1, step = 1;
  switch (move) {
    case FrameMove::first: break;
    case FrameMove::back: from = shown - 1, step = -1; break;
    case FrameMove::next: from = shown + 1; break;
    case FrameMove::last: from = count, step = -1; break;
    case FrameMove::selected: break;
  }
  for (int frame = from; frame >= 1 && frame <= count; frame += step) {
    if (maximised < 0 || frames[frame - 1].shows(maximised)) return {frame, false};
  }
  return {shown, false};
}

int parse_frame_delay(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  long long delay = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    delay = std::min<long long>(delay * 10 + (text[i] - '0'), INT_MAX);
  return static_cast<int>(delay);
}

}  // namespace quorvex
