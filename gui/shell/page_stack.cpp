#include "gui/shell/page_stack.h"

#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "baselib/runtime/date_time.h"
#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/identity.h"
#include "engine/host/launch_options.h"
#include "engine/host/task_list.h"
#include "engine/job/pde_thread.h"
#include "gui/art/pictures.h"
#include "gui/base/dialogs.h"
#include "gui/base/text_convert.h"
#include "gui/editor/edit_page.h"
#include "gui/plots/pde_panel.h"
#include "gui/plots/rotate_controls.h"
#include "gui/shell/file_routing.h"
#include "gui/shell/main_window.h"
#include "gui/shell/page_item.h"
#include "gui/shell/shell_windows.h"
#include "gui/shell/task_bodies.h"
#include "gui/status/side_panel.h"
#include "gui/viewer/view_page.h"
#include "gui/viewer/view_thread.h"

namespace quorvex::gui {
namespace {

/// The main-window commands that apply to a page.
struct Mask {
  enum : int {
    text = Enables::close | Enables::save | Enables::print | Enables::edit_menu,
    editor_only = text | Enables::plots,
    editor_idle = editor_only | Enables::run,
    editor_running = editor_only | Enables::stop,
    plots_only = Enables::close | Enables::save | Enables::editor,
    plots_idle = plots_only | Enables::run,
    plots_running = plots_only | Enables::stop,
    viewer = Enables::close | Enables::frames,
    viewer_reading = viewer | Enables::stop,
  };
};

enum TabImage { tab_script = 0, tab_running = 1, tab_idle = 2, tab_viewer = 3 };

constexpr int kCloseTabId = 1203;

bool job_is_idle(const PDEThread& job) {
  const Command now = job.command();
  return !job.is_running() || now == Command::idle || now == Command::done || now == Command::close;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pages

PDEPage::PDEPage(wxWindow* owner)
    : wxPanel(owner, wxID_ANY, wxDefaultPosition, owner->GetClientSize(),
              wxTAB_TRAVERSAL | wxNO_BORDER, "PDEPage") {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  side_panel_ = new SidePanel(this, true, wxDefaultPosition,
                              wxSize(SidePanel::kWidth, GetClientSize().GetHeight()));
  row->Add(side_panel_, 0, wxEXPAND);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  state_ = new wxStaticText(this, wxID_ANY, "");
  pane_grid_ = new PDEPanel(this, true);
  pane_grid_->set_mesh_pane(side_panel_->mesh_pane());
  pane_grid_->rotation = side_panel_->rotation_controls();
  sizer->Add(state_, 0, wxALL | wxEXPAND, 2);
  sizer->Add(pane_grid_, 1, wxEXPAND);
  row->Add(sizer, 1, wxEXPAND);
  SetSizer(row);
}

void PDEPage::set_state(const std::string& text) {
  state_->SetLabel(to_wx(text));
  Layout();
}

PageItem::PageItem(wxWindow* parent, const std::string& file, PageKind page_kind)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, parent->GetClientSize(),
              wxTAB_TRAVERSAL | wxNO_BORDER | wxFULL_REPAINT_ON_RESIZE, "PageItem"),
      path(file),
      name(std::filesystem::path(file).filename().string()),
      kind(page_kind) {
  SetSizer(new wxBoxSizer(wxHORIZONTAL));
}

PageItem::~PageItem() {
  try {
    job.reset();
    viewer.reset();
  } catch (...) {
    cprint("PageItem Destructor Exception\n");
  }
}

void PageItem::note_job_thread() {
  if (!is_thread(kGuiThread)) job_thread_number_ = thread_number();
}

bool PageItem::savechanges() {
  if (!editor || !editor->modified()) return true;
  const int answer =
      yesnodlg(this, product_name, name + " has been modified.\nDo you want to save the changes?",
               "Yes", "No", "Cancel");
  if (answer == kFirstButton) return editor->savefile();
  return answer != kBoxClosed;
}

bool PageItem::oktoclose() {
  if (kind == PageKind::text) return editor->oktoclose();
  if (!job) return true;
  // The controls hold the job's plot lock, which the job needs to end.
  PageStack::close_rotation(this);
  if (job_is_idle(*job)) return savechanges();
  const char* question = job->command() == Command::batch_run
                             ? "Do you want to terminate BATCH run\n %s?"
                             : "Do you want to interrupt\n %s?";
  char text[1024];
  std::snprintf(text, sizeof text, question, job->files.name.c_str());
  if (!confirmdlg(this, product_name, text, {true})) return false;
  return savechanges();
}

void PageItem::force_close() {
  closing = true;
  close_rotation();
  if (viewer) {
    viewer->command(ViewCommand::close);
    close_boxes_of(viewer->thread());
  }
  if (job) job->request_stop(StopCode::close);
  if (const int thread = job_thread_number_) close_boxes_of(thread);
}

void PageItem::start_run(bool review) {
  if (!job) return;
  close_rotation();
  job->request_run(review);
}

void PageItem::edit_mode(EditMode new_mode) {
  note_job_thread();
  coded_on_main(TaskCode::editmode, TaskArgs{.i1 = static_cast<int>(new_mode), .p1 = this});
}

void PageItem::active_tab(bool running) {
  note_job_thread();
  coded_on_main(TaskCode::activetab, TaskArgs{.i1 = running, .p1 = this});
}

bool PageItem::show_parse_error(const TextLoc& where, Text message) {
  note_job_thread();
  ParseReport report{message};
  coded_on_main(TaskCode::parserror,
                TaskArgs{.p1 = this, .p2 = const_cast<TextLoc*>(&where), .p3 = &report});
  return report.editable;
}

void PageItem::catch_parse_error(const TextLoc& where, ParseReport& report) {
  PageStack* pages = notebook();
  if (!pages || closing || (plot_page && plot_page->batch)) return;
  report.editable = true;
  pages->edit_mode(this, PageMode::edit);
  const std::string file = where.located() ? where.file_name() : path;
  EditPage* shown = editor;
  if (file != path) {
    PageItem* other = pages->find_page(file);
    if (!other) other = pages->create_job(file, PageKind::text);
    if (other && other->editor) {
      pages->select_quietly(pages->page_index(other));
      shown = other->editor;
    }
  }
  if (!shown) return;
  if (where.located())
    shown->select_place(where.start_line, where.shown_start_column(), where.shown_end_column());
  const wxWeakRef<EditPage> highlighted(shown);
  warningdlg(shown, "Error", report.message + "\n\n(see highlighted item)");
  // Typing goes on at the highlighted text.
  if (highlighted) highlighted->SetFocus();
}

void PageItem::show_run_error(Text caption, Text message, bool attended) {
  note_job_thread();
  if (attended)
    errordlg(nullptr, caption, message);
  else
    say_unboxed("Halt", caption, message);
}

void PageItem::show_warning(Text caption, Text message) {
  say_unboxed("Warning", caption, message);
}

void PageItem::run_done(Text line) {
  const auto show = [this, text = line] {
    if (plot_page) plot_page->set_state(text);
  };
  if (is_thread(kGuiThread))
    show();
  else
    task_list().run(TaskCode::setcaption, show);
}

void PageItem::hide() { coded_on_main(TaskCode::hidepanel, TaskArgs{.p1 = this}); }

// ---------------------------------------------------------------------------------------------
// The notebook

PageStack::PageStack(wxWindow* parent)
    : wxNotebook(parent, wxID_ANY, wxDefaultPosition, parent->GetClientSize(), 0, "notebook"),
      timer_(this, 1201) {
  auto* images = new wxImageList(18, 18);
  for (const wxBitmap& picture : tab_pictures()) images->Add(picture);
  AssignImageList(images);
  Bind(wxEVT_TIMER, [](wxTimerEvent&) {});
  Bind(wxEVT_IDLE, &PageStack::on_idle, this);
  Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &PageStack::on_page_changed, this);
  Bind(wxEVT_RIGHT_DOWN, &PageStack::on_tab_menu, this);
  Bind(
      wxEVT_MENU,
      [this](wxCommandEvent&) {
        if (menu_page_ && page_index(menu_page_) >= 0) close_file(menu_page_);
        menu_page_ = nullptr;
      },
      kCloseTabId);
  // Idle events, and with them the status tick, come at least this often.
  timer_.Start(200);
}

PageStack::~PageStack() { timer_.Stop(); }

void PageStack::on_idle(wxIdleEvent&) {
  const std::int64_t now = now_ms();
  if (now - tick_ms_ >= 200) {
    status_tick();
    tick_ms_ = now;
  }
  task_list().task_loop();
}

void PageStack::status_tick() {
  PageItem* page = selected_page();
  if (!page || page->closing) return;
  if (page->view_page) {
    // The Stop menu is there while the file is being read.
    const int mask = page->viewer && page->viewer->reading() ? Mask::viewer_reading : Mask::viewer;
    if (page->mask != mask) set_button_state(page, mask);
    return page->view_page->side_panel().refresh();
  }
  if (!page->plot_page || !(page->mode & PageMode::plot)) return;
  page->plot_page->side_panel()->refresh();
}

void PageStack::on_page_changed(wxBookCtrlEvent& event) {
  event.Skip();
  apply_selected_mask();
}

void PageStack::on_tab_menu(wxMouseEvent& event) {
  long flags = 0;
  const int tab = HitTest(event.GetPosition(), &flags);
  if (tab == wxNOT_FOUND || !(flags & (wxBK_HITTEST_ONICON | wxBK_HITTEST_ONLABEL))) {
    event.Skip();
    return;
  }
  menu_page_ = static_cast<PageItem*>(GetPage(tab));
  wxMenu menu;
  menu.Append(kCloseTabId, "Close");
  PopupMenu(&menu, event.GetPosition());
}

PageItem* PageStack::selected_page() const {
  const int selected = GetSelection();
  return selected == wxNOT_FOUND ? nullptr : static_cast<PageItem*>(GetPage(selected));
}

PageItem* PageStack::find_page(const std::string& path) const {
  for (size_t i = 0; i < GetPageCount(); ++i) {
    auto* page = static_cast<PageItem*>(GetPage(i));
    if (page->path == path) return page;
  }
  return nullptr;
}

PageItem* PageStack::find_job(const JobState* job) const {
  for (size_t i = 0; i < GetPageCount(); ++i) {
    auto* page = static_cast<PageItem*>(GetPage(i));
    if (page->job && page->job.get() == job) return page;
  }
  return nullptr;
}

void PageStack::hide_tab(PageItem* page) {
  const int index = page_index(page);
  if (index < 0) return;
  page->Hide();
  if (index != GetSelection()) return;
  // The neighbour in the order of opening that is still shown.
  for (const int step : {-1, 1}) {
    const int other = index + step;
    if (other < 0 || other >= static_cast<int>(GetPageCount())) continue;
    if (static_cast<PageItem*>(GetPage(other))->hidden) continue;
    select_quietly(other);
    break;
  }
  page->hidden = true;
}

int PageStack::page_index(const PageItem* page) const {
  for (size_t i = 0; i < GetPageCount(); ++i)
    if (GetPage(i) == page) return static_cast<int>(i);
  return -1;
}

void PageStack::select_quietly(int index) {
  if (index < 0 || index >= static_cast<int>(GetPageCount())) return;
  ChangeSelection(index);
  apply_selected_mask();
}

void PageStack::apply_selected_mask() {
  if (MainWindow* window = main_window()) {
    PageItem* page = selected_page();
    window->set_button_state(page ? page->mask : 0);
  }
}

PageItem* PageStack::create_job(const std::string& path, PageKind kind, bool batch) {
  if (MainWindow* window = main_window()) window->update_recent_menu(path);
  auto* page = new PageItem(this, path, kind);
  wxSizer* sizer = page->GetSizer();
  switch (kind) {
    case PageKind::text: {
      page->editor = new EditPage(page, false, &MainWindow::build_edit_menu);
      accept_drops(*page->editor);
      sizer->Add(page->editor, 1, wxEXPAND);
      page->editor->loadfile(path);
      page->mode = PageMode::edit;
      page->mask = Mask::text;
      AddPage(page, to_wx(page->name), true, tab_idle);
      break;
    }
    case PageKind::script: {
      page->job = PDEThread::create(path, *page);
      if (!page->job) {
        page->Destroy();
        return nullptr;
      }
      page->editor = new EditPage(page, true, &MainWindow::build_edit_menu);
      accept_drops(*page->editor);
      page->plot_page = new PDEPage(page);
      page->plot_page->batch = batch;
      sizer->Add(page->editor, 1, wxEXPAND);
      sizer->Add(page->plot_page, 1, wxEXPAND);
      AddPage(page, to_wx(page->name), true, tab_script);
      page->editor->loadfile(path);
      edit_mode(page, batch ? PageMode::plot | PageMode::idle : PageMode::edit | PageMode::idle);
      break;
    }
    case PageKind::viewer: {
      page->view_page = new ViewPage(page, [page] {
        if (PageStack* pages = notebook(); pages && pages->page_index(page) >= 0)
          pages->close_job(page);
      });
      sizer->Add(page->view_page, 1, wxEXPAND);
      page->viewer = std::make_unique<ViewThread>(path, *page->view_page);
      if (!page->viewer->started()) {
        page->Destroy();
        errordlg(nullptr, "", "No thread is free to view " + path);
        return nullptr;
      }
      page->mask = Mask::viewer;
      AddPage(page, to_wx(page->name), true, tab_viewer);
      page->viewer->command(ViewCommand::bind);
      break;
    }
  }
  apply_selected_mask();
  return page;
}

void PageStack::edit_mode(PageItem* page, int flags) {
  if (!(flags & (PageMode::edit | PageMode::plot)))
    flags |= page->mode & (PageMode::edit | PageMode::plot);
  if (!(flags & (PageMode::run | PageMode::idle)))
    flags |= page->mode & (PageMode::run | PageMode::idle);
  const bool silent = launch_options().silent;
  int mask = 0;
  if (flags & PageMode::edit) {
    mask = Mask::editor_only;
    if (page->plot_page) {
      page->plot_page->Hide();
      mask = flags & PageMode::run ? Mask::editor_running : Mask::editor_idle;
    }
    if (page->editor && !silent) {
      page->editor->Show();
      // Only the page in view takes the keys: a job that ends behind another tab must not.
      if (page == selected_page()) page->editor->SetFocus();
    }
  } else if (flags & PageMode::plot) {
    mask = Mask::plots_only;
    if (page->plot_page) {
      if (!silent) page->plot_page->Show();
      mask = flags & PageMode::run ? Mask::plots_running : Mask::plots_idle;
    }
    if (page->editor) page->editor->Hide();
  }
  if (page->kind == PageKind::text) mask = Mask::text;
  page->mode = flags;
  set_button_state(page, mask);
  page->Layout();
}

void PageStack::set_button_state(PageItem* page, int mask) {
  page->mask = mask;
  if (page == selected_page()) apply_selected_mask();
}

void PageStack::active_tab(PageItem* page, bool running) {
  const int index = page_index(page);
  if (index >= 0) SetPageImage(index, running ? tab_running : tab_idle);
}

void PageStack::close_rotation(PageItem* page) {
  PDEPanel* grid = page && page->plot_page ? page->plot_page->pane_grid() : nullptr;
  if (grid && grid->rotation && grid->rotation->active) grid->rotation->cancel();
}

void PageStack::run_job(PageItem* page, bool review) {
  if (!page || !page->plot_page || page->closing) return;
  if (page->editor->modified() && !page->editor->savefile()) {
    errordlg(page, "Error",
             "Quorvex was not able to automatically save the script file.\nRun aborted.Please "
             "save the script to a new name.");
    return;
  }
  page->plot_page->set_state("");
  edit_mode(page, PageMode::plot);
  page->start_run(review);
}

void PageStack::close_file(PageItem* page) {
  if (!page || page->closing) return;
  const int before = GetSelection();
  const int index = page_index(page);
  if (index < 0) return;
  if (GetPageCount() == 1) {
    if (MainWindow* window = main_window()) window->set_button_state(0);
  } else if (index == before) {
    select_quietly(index == 0 ? 1 : index - 1);
  }
  hide_about();
  const wxWeakRef<PageItem> kept(page);
  const bool agreed = page->oktoclose();
  if (!kept) return;
  if (!agreed) {
    select_quietly(before);
    apply_selected_mask();
    return;
  }
  if (page->kind == PageKind::text) {
    close_job(page);
  } else {
    page->force_close();
  }
}

void PageStack::close_job(PageItem* page) {
  const int index = page_index(page);
  if (index < 0) return;
  PDEThread* master = page->job ? page->job->master() : nullptr;
  (void)master;  // the job's destructor lets its batch master go on
  DeletePage(index);
  apply_selected_mask();
  for (auto entry = reopen_.begin(); entry != reopen_.end(); ++entry) {
    if (entry->first != page) continue;
    const std::string path = entry->second;
    reopen_.erase(entry);
    if (!exiting_) create_job(path, PageKind::script);
    return;
  }
  if (GetPageCount() == 0 && (exiting_ || launch_options().exit_when_done)) finish_exit();
}

bool PageStack::exit_all() {
  if (exit_guard_ || exiting_) return false;
  exit_guard_ = true;
  // The jobs wait while the user is asked, and go on as they were when a page is kept.
  std::vector<std::pair<wxWeakRef<PageItem>, int>> paused;
  for (size_t i = 0; i < GetPageCount(); ++i) {
    auto* page = static_cast<PageItem*>(GetPage(i));
    if (page->job && !page->closing)
      paused.emplace_back(page, page->job->stop_word.exchange(StopCode::pause));
  }
  // Every page agrees before any goes, so that a kept page leaves the rest untouched. The page in
  // view is asked last.
  std::vector<wxWeakRef<PageItem>> asked;
  for (size_t i = 0; i < GetPageCount(); ++i)
    asked.emplace_back(static_cast<PageItem*>(GetPage(i)));
  if (PageItem* shown = selected_page())
    std::stable_partition(asked.begin(), asked.end(),
                          [shown](const wxWeakRef<PageItem>& page) { return page != shown; });
  bool agreed = true;
  for (const wxWeakRef<PageItem>& page : asked) {
    if (!agreed) break;
    // A page may have gone while an earlier question was open.
    if (page && !page->closing) agreed = page->oktoclose() || !page;
  }
  exit_guard_ = false;
  if (!agreed) {
    for (auto& [page, word] : paused) {
      int expected = StopCode::pause;
      if (page && page->job) page->job->stop_word.compare_exchange_strong(expected, word);
    }
    return false;
  }
  exiting_ = true;
  close_all_boxes();
  for (size_t i = GetPageCount(); i-- > 0;) {
    auto* page = static_cast<PageItem*>(GetPage(i));
    if (page->kind == PageKind::text)
      close_job(page);
    else
      page->force_close();
  }
  if (GetPageCount() == 0) finish_exit();
  return true;
}

void PageStack::finish_exit() {
  exiting_ = true;
  timer_.Stop();
  if (MainWindow* window = main_window()) window->end_program();
}

void PageStack::reopen_after_close(PageItem* page, const std::string& path) {
  reopen_.emplace_back(page, path);
  if (page->kind == PageKind::text)
    close_job(page);
  else
    page->force_close();
}

PageItem* PageStack::batch_run(const std::string& path, JobState& master) {
  PageItem* page = create_job(path, PageKind::script, true);
  if (page) page->job->run_as_slave(master);
  return page;
}

void PageStack::stop_job(StopItem item) {
  PageItem* page = selected_page();
  if (page && page->viewer) return stop_reading(*page);
  if (!page || !page->job) return;
  PDEThread& job = *page->job;
  if (item == StopItem::now) {
    if (job_is_idle(job)) return;
    const wxWeakRef<PageItem> kept(page);
    if (!confirmdlg(page, "Interrupt", "Halt " + job.files.name + "?", {true}) || !kept) return;
    job.request_stop_level(stop_now);
    PDEThread* target = job.current_slave() ? job.current_slave() : &job;
    target->request_stop(StopCode::halt);
    return;
  }
  // In the menu's order, from "Stop Solver" on.
  static constexpr RTCategory kLevels[] = {stop_solver, stop_modes,  stop_resits,
                                           stop_grids,  stop_stages, stop_step};
  const int level = static_cast<int>(item) - static_cast<int>(StopItem::solver);
  if (level >= 0 && level < static_cast<int>(std::size(kLevels)) && !job_is_idle(job))
    job.request_stop_level(kLevels[level]);
}

void PageStack::stop_reading(PageItem& page) {
  ViewThread& viewer = *page.viewer;
  if (!viewer.reading()) return;
  const wxWeakRef<PageItem> kept(&page);
  if (confirmdlg(&page, "Interrupt", "Stop Reading " + page.name + "?", {true}) && kept)
    viewer.stop_word = StopCode::halt;
}

void PageStack::pause_reading(PageItem& page) {
  ViewThread& viewer = *page.viewer;
  if (!viewer.reading() && viewer.current() != ViewCommand::last) return;
  const wxWeakRef<PageItem> kept(&page);
  viewer.stop_word = StopCode::pause;
  const int answer =
      yesnodlg(&page, "Pause", "Pause " + page.name + "\nContinue?", "Continue", "Halt", "");
  if (!kept) return;
  viewer.stop_word = answer == kFirstButton ? StopCode::run : StopCode::halt;
}

void PageStack::pause_job() {
  PageItem* page = selected_page();
  if (page && page->viewer) return pause_reading(*page);
  if (!page || !page->job || job_is_idle(*page->job)) return;
  PDEThread& job = *page->job;
  const wxWeakRef<PageItem> kept(page);
  job.stop_word = StopCode::pause;
  const int answer = yesnodlg(page, "Pause",
                              "Pause:  " + job.files.name +
                                  "\n\nDo you want to Continue running\nor stop and return to "
                                  "the Editor?",
                              "Continue", "Edit", "");
  // The page may have gone, or be closing, while the question was open.
  if (!kept || kept->closing) return;
  if (answer == kFirstButton)
    job.stop_word = StopCode::run;
  else
    job.request_stop(StopCode::halt);
}

void PageStack::save_if_modified(const std::string& path) {
  PageItem* page = find_page(path);
  if (page && page->editor && page->editor->modified()) page->editor->savefile();
}

void PageStack::refresh_editors() {
  for (size_t i = 0; i < GetPageCount(); ++i)
    if (EditPage* editor = static_cast<PageItem*>(GetPage(i))->editor) editor->setstyles();
}

}  // namespace quorvex::gui
