#include "gui/status/status_lines.h"

#include <algorithm>
#include <optional>

#include "baselib/runtime/errors.h"

namespace quorvex::gui {

int StatusLines::report(int line, const std::string* label, const std::string* text, bool locked) {
  std::optional<Locker> hold;
  if (!locked) hold.emplace(lock_, "SidePanel::report");
  const int count = static_cast<int>(lines_.size());
  if (line > count) return 0;
  if (line <= 0) {
    lines_.push_back({label ? *label : std::string{}, text ? *text : std::string{}});
    line = count + 1;
  } else {
    StatusLine& kept = lines_[line - 1];
    if (label) kept.label = *label;
    if (text) kept.text = *text;
  }
  changed_ = true;
  return line;
}

void StatusLines::clear_from(int first, bool locked) {
  std::optional<Locker> hold;
  if (!locked) hold.emplace(lock_, "SidePanel::clear_report");
  first = std::max(first, 1);
  if (first - 1 < static_cast<int>(lines_.size())) lines_.resize(first - 1);
  changed_ = true;
}

void StatusLines::lock(const char* owner) {
  if (!lock_.lock(owner)) throw RTException("Locker Error", stop_exec);
}

void StatusLines::replace_all(const std::vector<StatusLine>& lines) {
  Locker hold{lock_, "SidePanel::replace_all"};
  lines_ = lines;
  changed_ = true;
}

std::vector<StatusLine> StatusLines::lines() const {
  Locker hold{lock_, "StatusPad::paint_evt"};
  return lines_;
}

int StatusLines::count() const {
  Locker hold{lock_, "StatusPad::count"};
  return static_cast<int>(lines_.size());
}

PadLayout pad_layout(const PadLayout& before, int lines, int height) {
  PadLayout layout;
  layout.rows = std::min(std::max(before.rows, lines), 18);
  layout.line_height = std::clamp((height - 10) / (layout.rows + 1), 4, 18);
  return layout;
}

}  // namespace quorvex::gui
