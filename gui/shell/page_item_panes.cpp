// The job's plot panes, which the page's pane grid shows.
#include "engine/job/pde_thread.h"
#include "gui/plots/pde_panel.h"
#include "gui/shell/page_item.h"

namespace quorvex::gui {

PDEPanel* PageItem::pane_grid() const { return plot_page ? plot_page->pane_grid() : nullptr; }

void PageItem::create_panes(int count) {
  if (PDEPanel* grid = pane_grid()) {
    grid->job = job.get();
    grid->createplotpanel(count, kPlotVersion);
  }
}

void PageItem::clear_panes() {
  if (PDEPanel* grid = pane_grid()) grid->clearplotpanel(true);
}

void PageItem::show_group(const std::vector<int>& panes) {
  if (PDEPanel* grid = pane_grid()) grid->displayplotgroup(panes);
}

void PageItem::show_all() {
  if (PDEPanel* grid = pane_grid()) grid->displayall_anythread();
}

void PageItem::set_caption(int pane, Text caption) {
  if (PDEPanel* grid = pane_grid()) grid->setcaption_anythread(pane, caption);
}

void PageItem::bind_plot(int pane, PaneContent& content) {
  if (PDEPanel* grid = pane_grid()) grid->set_plot(pane, &content);
}

void PageItem::set_rotatable(int pane, bool flag) {
  if (PDEPanel* grid = pane_grid()) grid->set_rotatable(pane, flag);
}

void PageItem::set_export_sequence(int pane, int number) {
  if (PDEPanel* grid = pane_grid()) grid->set_frame_counter(pane, number);
}

void PageItem::set_pen_width(int pane, int width) {
  if (PDEPanel* grid = pane_grid()) grid->set_pen_width(pane, width);
}

quorvex::PlotPane* PageItem::pane(int number) {
  PDEPanel* grid = pane_grid();
  return grid ? grid->get_pane(number) : nullptr;
}

void PageItem::close_rotation() {
  if (PDEPanel* grid = pane_grid()) grid->close_rotation();
}

void PageItem::release_problem() {
  if (PDEPanel* grid = pane_grid()) grid->release_problem();
}

}  // namespace quorvex::gui
