// What a job's thread shows in the side panel of its page.
#include <utility>

#include "gui/plots/plot_pane.h"
#include "gui/shell/page_item.h"
#include "gui/status/progress.h"
#include "gui/status/side_panel.h"
#include "gui/status/status_plot.h"

namespace quorvex::gui {

// The side panel lives as long as the page's plot page, which outlives the job thread; before
// the plot page is made nothing is shown.
SidePanel* PageItem::side_panel() const { return plot_page ? plot_page->side_panel() : nullptr; }

void PageItem::start_progress(Text phase, int total, bool percent) {
  if (SidePanel* side = side_panel()) side->progress().start(phase, total, percent);
}

void PageItem::update_progress(int position) {
  if (SidePanel* side = side_panel()) side->progress().update(position);
}

void PageItem::increment_progress(int steps) {
  if (SidePanel* side = side_panel()) side->progress().increment(steps);
}

void PageItem::idle_progress() {
  if (SidePanel* side = side_panel()) side->progress().idle();
}

void PageItem::layout(unsigned status_items, int threads) {
  if (SidePanel* side = side_panel()) side->resizesidepanel(status_items, threads);
}

int PageItem::report_line(int line, const std::string* label, const std::string* text,
                          bool locked) {
  SidePanel* side = side_panel();
  return side ? side->report(line, label, text, locked) : 0;
}

void PageItem::clear_report(int first, bool locked) {
  if (SidePanel* side = side_panel()) side->clear_report(first, locked);
}

// The lock is released on the panel that it was taken on, and only its holder touches the record.
void PageItem::lock_status(const char* owner) {
  SidePanel* side = side_panel();
  if (!side) return;
  side->lock_report(owner);
  locked_panel_ = side;
}

void PageItem::unlock_status() {
  if (SidePanel* side = std::exchange(locked_panel_, nullptr)) side->unlock_report();
}

void PageItem::setup_plot(StatusPlotKind kind, int traces) {
  if (SidePanel* side = side_panel()) side->plot(kind).history.reset(traces);
}

void PageItem::clear_plot(StatusPlotKind kind) {
  if (SidePanel* side = side_panel()) side->plot(kind).history.clear();
}

void PageItem::start_convergence(int traces, double floor) {
  if (SidePanel* side = side_panel())
    side->plot(StatusPlotKind::convergence).history.start_convergence(traces, floor);
}

void PageItem::start_errorplot(int traces, const std::vector<ErrorTarget>& targets) {
  if (SidePanel* side = side_panel()) side->start_errorplot(traces, targets);
}

void PageItem::push_xy(StatusPlotKind kind, int trace, double y) {
  if (SidePanel* side = side_panel()) side->plot(kind).history.push_next(trace, y);
}

void PageItem::rename_plot(StatusPlotKind kind, Text title) {
  if (SidePanel* side = side_panel()) side->plot(kind).history.rename(title);
}

void PageItem::sync_plot(StatusPlotKind kind) {
  if (SidePanel* side = side_panel()) side->plot(kind).history.sync_if_dirty();
}

quorvex::PlotPane* PageItem::status_pane(StatusWindow window) {
  SidePanel* side = side_panel();
  if (!side) return nullptr;
  return window == StatusWindow::mesh ? side->mesh_pane() : side->view_pane();
}

// The pane grid forgets it with the other plots when the problem goes.
void PageItem::bind_status(PaneContent& content) {
  if (SidePanel* side = side_panel(); side && side->mesh_pane()) side->mesh_pane()->plot = &content;
}

}  // namespace quorvex::gui
