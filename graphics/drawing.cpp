#include "graphics/drawing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/thread_context.h"
#include "baselib/runtime/trace.h"
#include "graphics/eps.h"

namespace quorvex {
namespace {

struct Interval {
  double low, high;
  double centre() const { return (low + high) / 2; }
};

/// The width that a frame gives to a range in axis units: never less than can be labelled.
double frame_width(Interval range, bool log) {
  const double least =
      log ? std::numbers::ln10 : 1e-9 * std::max(std::fabs(range.low), std::fabs(range.high));
  const double width = std::max(range.high - range.low, least);
  return width == 0 ? 1 : width;
}

Interval widened(double a, double b, bool log) {
  const auto [low, high] = std::minmax(a, b);
  if (!log || low <= 0) return {low - 0.05 * (high - low), high + 0.05 * (high - low)};
  const double factor = std::pow(high, 0.05) / std::pow(low, 0.05);
  return {low / factor, high * factor};
}

float to_float(double value) { return static_cast<float>(std::clamp(value, -1e37, 1e37)); }

}  // namespace

Drawing::Drawing(const PaneGeometry& geometry, int version)
    : lists_(geometry, version), handover_(std::make_shared<Handover>()) {
  handover_->lists = &lists_;
}

Drawing::~Drawing() {
  await_handover();
  {
    const std::lock_guard lock{handover_->mutex};
    handover_->lists = nullptr;
  }
  // A pane may be replaying the lists, so it lets go of them on the main thread.
  if (pane_) run_on_main_thread(ListTask::erase_lists, [this] { pane_->unbind_lists(lists_); });
}

void Drawing::Handover::finish() {
  const std::lock_guard lock{mutex};
  // The drawing's thread waits for the count: it is cleared when a swap fails too, and the failure
  // goes to whoever serves the queue.
  struct Done {
    Handover& handover;
    ~Done() {
      handover.queued.clear();
      handover.count.store(0, std::memory_order_release);
      handover.count.notify_all();
    }
  } done{*this};
  if (lists)
    for (ListTask task : queued) task == ListTask::merge_lists ? lists->merge() : lists->swap();
}

void Drawing::hand_over(ListTask task) {
  const auto carry_out = [this, task] {
    task == ListTask::merge_lists ? lists_.merge() : lists_.swap();
  };
  // Without a pane nobody else reads the lists, and the order of the tasks is all that matters.
  if (!pane_) return run_on_main_thread(task, carry_out);
  {
    const std::lock_guard lock{handover_->mutex};
    handover_->queued.push_back(task);
    handover_->count.fetch_add(1, std::memory_order_relaxed);
  }
  post_to_main_thread(task, [handover = handover_] { handover->finish(); });
}

void Drawing::wait_for_handover() {
  // The main thread, which serves the queue, cannot wait for it: it does the work itself, and the
  // queued task then finds nothing left.
  if (is_thread(kGuiThread)) return handover_->finish();
  for (int left; (left = handover_->count.load(std::memory_order_acquire)) != 0;)
    handover_->count.wait(left, std::memory_order_acquire);
}

void Drawing::connect(PlotPane* pane) {
  if (pane_ || pane)
    run_on_main_thread(ListTask::swap_lists, [this, pane] {
      if (pane_ && pane_ != pane) pane_->unbind_lists(lists_);
      if (pane) pane->bind_lists(lists_);
    });
  pane_ = pane;
  current_ = GridList;
}

void Drawing::redraw() {
  if (pane_) pane_->redraw();
}

bool Drawing::select_list(ListNumber n) {
  current_ = n;
  if (pane_) pane_->mark_pending(n);
  return pane_ != nullptr;
}

double Drawing::getwindowaspect(ListNumber n) const {
  const SRect& r = lists_[n].window;
  return (n == PlotList ? 1 : lists_[n].aspect) * (r.xmax - r.xmin) / (r.ymax - r.ymin);
}

void Drawing::writeplot(bfilio& stream, int slot) {
  await_handover();
  run_on_main_thread(ListTask::write_plot, [&] { lists_.write(stream, slot); });
}

void Drawing::readplot(bfilio& stream, int slot, bool show) {
  await_handover();
  lists_.read(stream, slot);
  run_on_main_thread(ListTask::swap_lists, [this] { lists_.swap(); });
  if (show) redraw();
}

void Drawing::exportplot(const std::string& name, PictureFormat format, int width, int pen_width) {
  TraceScope trace{"Drawing::exportplot"};
  await_handover();
  if (format == PictureFormat::eps) exporteps(name, lists_, width, 3 * width / 4, pen_width);
}

void Drawing::set_window(const DRect& box, bool fit) {
  origin_ = {box.xmin, box.ymin};
  span_ = {box.xmax - box.xmin, box.ymax - box.ymin};
  if (!fit) return;
  const double aspect = getwindowaspect(current_);
  if (aspect > 1)
    span_.x *= aspect;
  else
    span_.y /= aspect;
}

SPoint Drawing::to_window(DPoint p, LogFlags log) const {
  return {to_float(((log.x ? std::log(p.x) : p.x) - origin_.x) / span_.x),
          to_float(((log.y ? std::log(p.y) : p.y) - origin_.y) / span_.y)};
}

SRect Drawing::to_window(const DRect& box, LogFlags log) const {
  const SPoint p = to_window(DPoint{box.xmin, box.ymin}, log);
  const SPoint q = to_window(DPoint{box.xmax, box.ymax}, log);
  return {p.x, p.y, q.x, q.y};
}

void Drawing::set_frame(LogFlags log, bool equal, const DRect& corners) {
  const auto axis_range = [this](double a, double b, bool& logarithmic, const char* complaint) {
    const auto [low, high] = std::minmax(a, b);
    if (logarithmic && !(low > 0)) {
      logarithmic = false;
      warning(complaint);
      cprint("%s\n", complaint);
    }
    return logarithmic ? Interval{std::log(low), std::log(high)} : Interval{low, high};
  };
  log_ = {log.x, log.y};
  const Interval x =
      axis_range(corners.xmin, corners.xmax, log_.x, "Negative X reverts to linear scale");
  const Interval y =
      axis_range(corners.ymin, corners.ymax, log_.y, "Negative Y reverts to linear scale");
  double width = frame_width(x, log_.x), height = frame_width(y, log_.y);
  if (equal && log_.x == log_.y) width = height = std::max(width, height);

  frame_ = {x.centre() - width / 2, y.centre() - height / 2, x.centre() + width / 2,
            y.centre() + height / 2};
  const auto data = [](double v, bool logarithmic) { return logarithmic ? std::exp(v) : v; };
  data_range_ = {data(frame_.xmin, log_.x), data(frame_.ymin, log_.y), data(frame_.xmax, log_.x),
                 data(frame_.ymax, log_.y)};
  label_seed_ = 1;
  add_margins();
  list().setplotmap(log_, to_float(origin_.x), to_float(origin_.y), to_float(span_.x),
                    to_float(span_.y));
}

double Drawing::set_frame_box(const DRect& box, LogFlags log, bool equal) {
  const Interval x = widened(box.xmin, box.xmax, log.x), y = widened(box.ymin, box.ymax, log.y);
  set_frame(log, equal, {x.low, y.low, x.high, y.high});
  return y.low;
}

void Drawing::frame_axes(const DRect& box, LogFlags log, bool equal, TextRef x_name,
                         TextRef y_name) {
  set_frame_box(box, log, equal);
  draw_axes(x_name, y_name);
}

void Drawing::add_margins() {
  const double label = 1.0 / style.label_size, text = 1.0 / style.text_size;
  const double left = (style.axes.y_labels_horizontal || log_.y ? 4 : 2) * text + 2 * label;
  const double bottom = (style.axes.x_labels_vertical || log_.x ? 4 : 2) * text + 2 * label;
  const double width = frame_.xmax - frame_.xmin, height = frame_.ymax - frame_.ymin;
  window_box_ = {frame_.xmin - left * width, frame_.ymin - bottom * height,
                 frame_.xmax + label * width, frame_.ymax + label * height};
  set_window(window_box_, true);
}

DPoint Drawing::character_size() const {
  return DPoint{frame_.xmax - frame_.xmin, frame_.ymax - frame_.ymin} / style.label_size;
}

}  // namespace quorvex
