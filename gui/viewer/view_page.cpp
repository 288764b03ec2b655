#include "gui/viewer/view_page.h"

#include <wx/sizer.h>

#include "engine/host/task_list.h"
#include "gui/base/dialogs.h"
#include "gui/base/main_thread.h"
#include "gui/plots/pde_panel.h"
#include "gui/status/progress.h"
#include "gui/status/side_panel.h"
#include "gui/viewer/select_list.h"

namespace quorvex::gui {

ViewPage::ViewPage(wxWindow* owner, std::function<void()> close_page)
    : wxPanel(owner, wxID_ANY, wxDefaultPosition, owner->GetClientSize(),
              wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      close_page_(std::move(close_page)) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  side_panel_ = new SidePanel(this, false, wxDefaultPosition,
                              wxSize(SidePanel::kWidth, GetClientSize().GetHeight()));
  panes_ = new PDEPanel(this, false);
  row->Add(side_panel_, 0, wxEXPAND | wxALL, 2);
  row->Add(panes_, 5, wxEXPAND | wxALL, 2);
  SetSizer(row);
}

bool ViewPage::select_frame() {
  if (times_.empty()) return false;
  int picked = 0;
  SelectList selector(this, times_, picked);
  selector.CentreOnParent();
  if (selector.ShowModal() <= 0 || picked < 1) return false;
  picked_ = picked;
  return true;
}

void ViewPage::bind() { side_panel_->resizesidepanel(StatusItem::progress, 0); }

void ViewPage::create_panes(int count, int version) {
  panes_->createplotpanel(count, version);
  on_main_thread(TaskCode::createpanel,
                 [this, version] { panes_->make_page_lists(PaneGeometry{}, version); });
}

void ViewPage::set_grid_visible(bool visible) {
  on_main_thread(TaskCode::hidepanel, [this, visible] {
    panes_->Show(visible);
    Layout();
  });
}

void ViewPage::read_pane(bfilio& stream, const PlotRecordHeader& record) {
  panes_->set_plot_numbers(record.pane, record.plot, record.sequence, record.frame);
  panes_->setcaption_anythread(record.pane, record.caption);
  panes_->readplot(stream, record.pane, false);
}

void ViewPage::show_group(const std::vector<int>& panes) { panes_->displayplotgroup(panes); }

int ViewPage::maximised() {
  int pane = -1;
  on_main_thread(TaskCode::explode, [&] { pane = panes_->maximised; });
  return pane;
}

void ViewPage::restore_grid() {
  on_main_thread(TaskCode::implode, [this] {
    if (panes_->maximised >= 0) panes_->GUIimplode(panes_->maximised);
  });
}

void ViewPage::repaint(int pane) { panes_->redraw_pane(pane); }

void ViewPage::export_frame(int pane, const MovieExport& how) {
  on_main_thread(TaskCode::exportplot, [&] {
    if (PlotPane* shown = panes_->get_pane(pane))
      shown->exportplot(shown->set_exportseq(how.base), how.format, how.width, how.pen);
  });
}

void ViewPage::release_lists() {
  on_main_thread(TaskCode::destructpde, [this] { panes_->free_page_lists(); });
}

void ViewPage::start_progress(const std::string& phase, int total, bool percent) {
  side_panel_->progress().start(phase, total, percent);
}

void ViewPage::update_progress(int position) { side_panel_->progress().update(position); }

void ViewPage::clear_progress() { side_panel_->progress().idle(); }

void ViewPage::status_lines(const std::vector<StatusLine>& lines) {
  side_panel_->replace_all(lines);
}

void ViewPage::build_selector(const std::vector<double>& times) {
  on_main_thread(TaskCode::buildselector, [&] { times_ = times; });
}

void ViewPage::message(const std::string& text) {
  say_unboxed("Warning", "", text);
  okdlg(this, "", text);
}

void ViewPage::warning(const std::string& text) {
  say_unboxed("Warning", "", text);
  warningdlg(this, "", text);
}

void ViewPage::error(const std::string& text) {
  say_unboxed("Halt", "Error", text);
  errordlg(this, "Error", text);
}

void ViewPage::loaded(bool shown) {
  on_main_thread(TaskCode::viewfile, [this, shown] {
    if (after_load_) after_load_(shown);
  });
}

void ViewPage::closed() { on_main_thread(TaskCode::closejob, close_page_, Wait::no); }

}  // namespace quorvex::gui
