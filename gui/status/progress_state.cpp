#include "gui/status/progress_state.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace quorvex::gui {

void ProgressState::apply(ProgressMode mode, const std::string& text, std::int64_t value) {
  Locker hold{lock_, "Progress::GUIprogress"};
  apply_locked(mode, text, value);
}

void ProgressState::apply_locked(ProgressMode mode, const std::string& text, std::int64_t value) {
  switch (mode) {
    case ProgressMode::start:
      text_changed_ = true;
      text_ = text;
      total_ = std::max<std::int64_t>(value >> 1, 0);
      percent_ = (value & 1) != 0;
      position_ = last_ = 0;
      fraction_ = 0;
      visible_ = true;
      dirty_ = true;
      held_ = false;
      range_ = static_cast<int>(std::clamp<std::int64_t>(percent_ ? 100 : total_, 1, INT_MAX));
      break;
    case ProgressMode::update:
      last_ = value;
      set_position(value);
      break;
    case ProgressMode::increment:
      last_ += value;
      set_position(last_);
      break;
    case ProgressMode::idle:
      dirty_ = text_changed_ = true;
      text_.clear();
      total_ = last_ = position_ = 0;
      break;
    case ProgressMode::hold:
      total_ = last_ = 0;
      percent_ = false;
      text_ = text;
      text_changed_ = dirty_ = held_ = true;
      break;
    case ProgressMode::release:
      text_changed_ = dirty_ = true;
      held_ = false;
      break;
  }
}

void ProgressState::set_position(std::int64_t position) {
  position_ = std::clamp<std::int64_t>(position, 0, total_);
  // In 64 bits: a phase may count more steps than position * 100 holds in 32.
  if (percent_ && total_ > 0) fraction_ = static_cast<double>(position_ * 100 + 1) / total_;
  dirty_ = true;
}

void ProgressState::start(const std::string& text, int total, bool percent) {
  apply(ProgressMode::start, text, std::int64_t{total} * 2 + (percent ? 1 : 0));
}

void ProgressState::update(int position) {
  Locker hold{lock_, "Progress::update"};
  if (total_ == 0 || position == last_) return;
  apply_locked(ProgressMode::update, {}, position);
}

void ProgressState::increment(int steps) {
  Locker hold{lock_, "Progress::increment"};
  if (total_ == 0 || steps <= 0) return;
  apply_locked(ProgressMode::increment, {}, steps);
}

bool ProgressState::running() const {
  Locker hold{lock_, "Progress::running"};
  return total_ > 0;
}

GaugeView ProgressState::take_view() {
  Locker hold{lock_, "Progress::paint_evt"};
  dirty_ = false;
  GaugeView view;
  view.range = range_;
  if (!held_) {
    view.caption_changed = text_changed_;
    text_changed_ = false;
    const double shown = percent_ ? std::trunc(fraction_) : static_cast<double>(position_);
    shown_value_ = static_cast<int>(std::clamp(shown, 0.0, static_cast<double>(range_)));
  }
  view.caption = text_;
  view.value = shown_value_;
  return view;
}

}  // namespace quorvex::gui
