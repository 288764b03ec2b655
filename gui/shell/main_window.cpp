#include "gui/shell/main_window.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/toolbar.h>
#include <wx/utils.h>
#include <wx/weakref.h>

// After the message box's base, on which it builds.
#include <wx/generic/msgdlgg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "baselib/runtime/debug_log.h"
#include "engine/host/settings.h"
#include "engine/job/pde_thread.h"
#include "gui/art/pictures.h"
#include "gui/base/dialogs.h"
#include "gui/base/text_convert.h"
#include "gui/editor/edit_page.h"
#include "gui/editor/edit_print.h"
#include "gui/shell/about_box.h"
#include "gui/shell/file_routing.h"
#include "gui/shell/page_item.h"
#include "gui/shell/page_stack.h"
#include "gui/shell/preferences.h"
#include "gui/shell/shell_windows.h"
#include "gui/viewer/frame_commands.h"

namespace quorvex::gui {
namespace {

/// Command identifiers. The standard ones keep the toolkit's numbers.
enum CommandId : int {
  run_script = 1001,
  domain_review = 1002,
  show_editor = 1004,
  show_plots = 1005,
  import_dxf = 1006,
  import_obj = 1007,
  new_script_id = 1008,
  open_file = 1009,
  save_script = 1010,
  save_as = 1011,
  close_page = 1012,
  print_script = 1013,
  find = 1014,
  view_file = 1024,
  stop_now = static_cast<int>(StopItem::now),
  stop_solver = static_cast<int>(StopItem::solver),
  finish_modes = static_cast<int>(StopItem::modes),
  finish_iteration = static_cast<int>(StopItem::iteration),
  finish_grid = static_cast<int>(StopItem::grid),
  finish_stage = static_cast<int>(StopItem::stage),
  finish_timestep = static_cast<int>(StopItem::timestep),
  pause = 1032,
  stop_tool = 1033,
  help = 1034,
  preferences = 1036,
  about = 1037,
  stop_batch_id = 1040,
  font = 1361,
  recent_first = 1401,
  recent_last = 1420,
};

struct MenuItem {
  int id;  ///< 0 for a separator
  const char* label;
  int enabled_by;  ///< a bit of the mask, or 0 when never disabled
};

constexpr MenuItem kFileMenu[] = {
    {new_script_id, "&New Script\tCtrl+N", 0},
    {open_file, "&Open File\tCtrl+O", 0},
    {save_script, "&Save Script\tCtrl+S", Enables::save},
    {save_as, "Save &As\tCtrl+Shift+S", Enables::save},
    {close_page, "&Close\tCtrl+W", Enables::close},
    {0, nullptr, 0},
    {print_script, "&Print Script...\tCtrl+P", Enables::print},
    {wxID_PREVIEW, "Print Pre&view", Enables::print},
    {wxID_PRINT_SETUP, "Print Set&up...", Enables::print},
    {0, nullptr, 0},
    {view_file, "&View\tCtrl+Shift+V", 0},
    {0, nullptr, 0},
    {wxID_EXIT, "E&xit", 0},
};

constexpr MenuItem kControlsMenu[] = {
    {domain_review, "&Domain Review\tCtrl+D", Enables::run},
    {run_script, "&Run Script\tCtrl+R", Enables::run},
    {show_editor, "Show &Editor\tCtrl+E", Enables::editor},
    {show_plots, "Show &Plots\tCtrl+L", Enables::plots},
    {stop_batch_id, "Stop &Batch\tCtrl+B", 0},
};

constexpr MenuItem kViewMenu[] = {
    {next_frame, "&Next Frame\tCtrl+Shift+N", Enables::frames},
    {back_frame, "&Back\tCtrl+Shift+B", Enables::frames},
    {first_frame, "&Restart\tCtrl+Shift+R", Enables::frames},
    {last_frame, "&Last Frame\tCtrl+Shift+L", Enables::frames},
    {select_frame, "Select &Frame\tCtrl+Shift+F", Enables::frames},
    {0, nullptr, 0},
    {movie, "&Movie\tCtrl+Shift+M", Enables::frames},
    {export_movie, "&Export Movie\tCtrl+Shift+E", Enables::frames},
    {frame_delay, "Frame &Delay\tCtrl+Shift+D", Enables::frames},
    {stop_movie, "&Stop Movie\tCtrl+Shift+S", Enables::frames},
    {0, nullptr, 0},
    {view_file, "&View File", 0},
};

constexpr MenuItem kStopMenu[] = {
    {stop_now, "Stop Now!", 0},
    {stop_solver, "Stop Solver", 0},
    {finish_modes, "Finish Modes", 0},
    {finish_iteration, "Finish Iteration", 0},
    {finish_grid, "Finish Grid", 0},
    {finish_stage, "Finish Stage", 0},
    {finish_timestep, "Finish Timestep", 0},
    {pause, "Pause", 0},
    {stop_batch_id, "Stop Batch", 0},
};

constexpr MenuItem kEditMenu[] = {
    {wxID_SELECTALL, "Select &All\tCtrl+A", 0},
    {wxID_UNDO, "&Undo\tCtrl+Z", 0},
    {wxID_REDO, "&Redo\tCtrl+Shift+Z", 0},
    {0, nullptr, 0},
    {wxID_CUT, "Cu&t\tCtrl+X", 0},
    {wxID_COPY, "&Copy\tCtrl+C", 0},
    {wxID_PASTE, "&Paste\tCtrl+V", 0},
    {0, nullptr, 0},
    {find, "&Find\tCtrl+F", 0},
    {font, "F&ont", 0},
};

constexpr MenuItem kHelpMenu[] = {
    {help, "&Help\tCtrl+H", 0},
    {preferences, "&Preferences\tCtrl+Shift+P", 0},
    {0, nullptr, 0},
    {about, "&About Quorvex", 0},
};

/// `picture` goes with the item `pictured`; the toolkit takes it only before the item is added.
template <size_t N>
wxMenu* make_menu(const MenuItem (&items)[N], int pictured = 0,
                  const wxBitmap& picture = wxNullBitmap) {
  auto* menu = new wxMenu;
  for (const MenuItem& item : items) {
    if (item.id == 0) {
      menu->AppendSeparator();
      continue;
    }
    auto* entry = new wxMenuItem(menu, item.id, item.label);
    if (item.id == pictured) entry->SetBitmap(picture);
    menu->Append(entry);
  }
  return menu;
}

struct Tool {
  int id;  ///< 0 for a separator
  const char* help;
  int enabled_by;
};

constexpr Tool kTools[] = {
    {new_script_id, "New Script", 0},
    {open_file, "Open Script", 0},
    {save_script, "Save Script", Enables::save},
    {print_script, "Print Script", Enables::print},
    {0, nullptr, 0},
    {domain_review, "Domain Review", Enables::run},
    {run_script, "Run Script", Enables::run},
    {stop_tool, "Stop...", Enables::stop},
    {0, nullptr, 0},
    {show_editor, "Show Editor", Enables::editor},
    {show_plots, "Show Plots", Enables::plots},
    {help, "Help", 0},
};

/// Every menu item whose state follows a mask bit.
template <typename Visit>
void for_each_masked_item(Visit&& visit) {
  auto menu = [&](const auto& items) {
    for (const MenuItem& item : items)
      if (item.enabled_by) visit(item);
  };
  menu(kFileMenu);
  menu(kControlsMenu);
  menu(kViewMenu);
}

/// Every item and tool whose state follows a mask bit.
template <typename Visit>
void for_each_masked(Visit&& visit) {
  for_each_masked_item([&](const MenuItem& item) { visit(item.id, item.enabled_by, false); });
  for (const Tool& tool : kTools)
    if (tool.enabled_by) visit(tool.id, tool.enabled_by, true);
}

std::string_view key_of(const char* label) {
  const char* tab = std::strchr(label, '\t');
  return tab ? std::string_view(tab) : std::string_view();
}

/// The masked items whose key another masked item has too. No two of them are enabled together,
/// and the toolkit may give a shared key to a disabled item, which then swallows it.
const std::vector<MenuItem>& items_sharing_a_key() {
  static const std::vector<MenuItem> shared = [] {
    std::vector<MenuItem> all, found;
    for_each_masked_item([&](const MenuItem& item) { all.push_back(item); });
    for (const MenuItem& item : all)
      if (!key_of(item.label).empty() &&
          std::count_if(all.begin(), all.end(), [&](const MenuItem& other) {
            return key_of(other.label) == key_of(item.label);
          }) > 1)
        found.push_back(item);
    return found;
  }();
  return shared;
}

// The toolkit's patterns are case-sensitive, and "*.*" would hide names without a point.
#define QV_SCRIPTS "Scripts(*.pde)|*.pde;*.PDE"
#define QV_PLOTS "Graphics(*.pg7..pg4)|*.pg*;*.PG*"
#define QV_DXF "DXF(*.dxf)|*.dxf;*.DXF"
#define QV_OBJ "OBJ(*.obj)|*.obj;*.OBJ"
#define QV_ALL "All Files(*)|*"
const char* const kOpenFilters[] = {
    QV_SCRIPTS "|" QV_PLOTS "|" QV_DXF "|" QV_OBJ "|" QV_ALL,
    QV_PLOTS "|" QV_SCRIPTS "|" QV_DXF "|" QV_OBJ "|" QV_ALL,
    QV_DXF "|" QV_SCRIPTS "|" QV_PLOTS "|" QV_OBJ "|" QV_ALL,
    QV_OBJ "|" QV_SCRIPTS "|" QV_PLOTS "|" QV_DXF "|" QV_ALL,
    QV_ALL "|" QV_SCRIPTS "|" QV_PLOTS "|" QV_DXF,
};
#undef QV_SCRIPTS
#undef QV_PLOTS
#undef QV_DXF
#undef QV_OBJ
#undef QV_ALL

/// The filter that the next Open starts with after opening a file of this extension.
int filter_after(const std::string& extension) {
  if (extension == ".PDE" || extension == ".DXF" || extension == ".OBJ") return 0;
  if (extension.starts_with(".PG")) return 1;
  return 4;
}

std::string upper_extension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension;
}

std::string folder_of(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

std::string default_folder() {
  if (PageStack* pages = notebook())
    if (PageItem* page = pages->selected_page()) return folder_of(page->path);
  return config::current().last_folder;
}

void remember_folder(const std::string& path) {
  config::change([&](Settings& settings) { settings.last_folder = folder_of(path); });
}

const char* kNewTemplate[] = {
    "{ Fill in the following sections (removing comment marks ! if necessary),",
    "  and delete those that are unused.}",
    "TITLE 'New Problem'     { the problem identification }",
    "COORDINATES cartesian2  { coordinate system, 1D,2D,3D, etc }",
    "VARIABLES        { system variables }",
    "  u              { choose your own names }",
    "! SELECT         { method controls }",
    "! DEFINITIONS    { parameter definitions }",
    "! INITIAL VALUES",
    "EQUATIONS        { PDE's, one for each variable }",
    "  div(grad(u))=0 { one possibility }",
    "! CONSTRAINTS    { Integral constraints }",
    "BOUNDARIES       { The domain definition }",
    "  REGION 1       { For each material region }",
    "    START(0,0)   { Walk the domain boundary }",
    "    LINE TO (1,0) TO (1,1) TO (0,1) TO CLOSE",
    "! TIME 0 TO 1    { if time dependent }",
    "MONITORS         { show progress }",
    "PLOTS            { save result displays }",
    "  CONTOUR(u)",
    "END",
};

const char* kUnableToWrite =
    "Quorvex was unable to write the script file.\nSaving the script to a different name or "
    "location may solve the issue.\nIf not, you may have illegal characters in your script that "
    "are interfering with the save.";

/// The toolkit's message box, drawn by the toolkit itself rather than the desktop: the desktop's
/// box runs a loop of its own that Exit cannot end, while this one ends with the other modal boxes.
/// Returns the toolkit's answer (wxYES, wxNO, wxOK or wxCANCEL).
int message_box(const wxString& text, const wxString& caption, long style, wxWindow* parent) {
  wxGenericMessageDialog box(parent, text, caption, style);
  switch (box.ShowModal()) {
    case wxID_YES: return wxYES;
    case wxID_NO: return wxNO;
    case wxID_OK: return wxOK;
    default: return wxCANCEL;
  }
}

}  // namespace

wxRect opening_rect(const Settings& settings, const wxRect& area) {
  if (!settings.remember_window || settings.window[2] <= 100) return area;
  const auto& [x, y, width, height] = settings.window;
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
    const wxRect screen = wxDisplay(i).GetGeometry();
    // In 64 bits: the stored numbers may be as large as an int holds.
    const long long left = std::max<long long>(x, screen.x);
    const long long top = std::max<long long>(y, screen.y);
    const long long right = std::min(static_cast<long long>(x) + width,
                                     static_cast<long long>(screen.x) + screen.width);
    const long long bottom = std::min(static_cast<long long>(y) + height,
                                      static_cast<long long>(screen.y) + screen.height);
    if (left < right && top < bottom)
      return wxRect(x, y, std::min(width, screen.width), std::min(height, screen.height));
  }
  return area;
}

MainWindow::MainWindow(const wxRect& area, const wxString& title)
    : wxFrame(nullptr, wxID_ANY, title) {
  const wxRect rect = opening_rect(config::current(), area);
  cprint("Create MAINWIN %d x %d @(%d,%d) (debug=%s)\n", rect.width, rect.height, rect.x, rect.y,
         "Off");
  SetSize(rect);
  SetIcon(program_icon());
  build_menus();
  build_tools();
  Bind(wxEVT_MENU, &MainWindow::on_command, this);
  Bind(wxEVT_MENU_OPEN, &MainWindow::on_menu_open, this);
  Bind(wxEVT_MENU_CLOSE, &MainWindow::on_menu_close, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    remember_geometry();
    event.Skip();
  });
  Bind(wxEVT_MOVE, [this](wxMoveEvent& event) {
    hide_about();
    remember_geometry();
    event.Skip();
  });
  Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& event) {
    event.Veto();
    if (PageStack* pages = notebook()) pages->exit_all();
  });
}

void MainWindow::build_menus() {
  auto* bar = new wxMenuBar;
  wxMenu* file = make_menu(kFileMenu);
  recent_menu_ = new wxMenu;
  file->Insert(2, wxID_ANY, "Open &Recent", recent_menu_);
  auto* import_menu = new wxMenu;
  import_menu->Append(import_dxf, "&DXF 2d");
  import_menu->Append(import_obj, "&OBJ 3d");
  file->Insert(11, wxID_ANY, "&Import", import_menu);
  bar->Append(file, "&File");
  bar->Append(make_menu(kControlsMenu), "&Controls");
  bar->Append(make_menu(kViewMenu), "&View");
  stop_menu_ = make_menu(kStopMenu);
  bar->Append(stop_menu_, "&Stop");
  edit_menu_ = build_edit_menu();
  bar->Append(edit_menu_, "&Edit");
  bar->Append(make_menu(kHelpMenu, help, tool_pictures().back().normal), "&Help");
  SetMenuBar(bar);
  stop_popup_ = make_menu(kStopMenu);
  rebuild_recent_menu();
}

wxMenu* MainWindow::build_edit_menu() { return make_menu(kEditMenu); }

void MainWindow::build_tools() {
  tools_ = CreateToolBar(wxTB_FLAT | wxTB_VERTICAL, wxID_ANY, "toolbar");
  const auto pictures = tool_pictures();
  size_t picture = 0;
  for (const Tool& tool : kTools) {
    if (tool.id == 0) {
      tools_->AddSeparator();
      continue;
    }
    const ToolPicture& art = pictures[picture++];
    tools_->AddTool(tool.id, "", art.normal, art.disabled, wxITEM_NORMAL, tool.help, "");
  }
  tools_->Realize();
  set_button_state(0);
}

void MainWindow::set_button_state(int mask) {
  if (mask != last_mask_) {
    last_mask_ = mask;
    wxMenuBar* bar = GetMenuBar();
    for_each_masked([&](int id, int bit, bool is_tool) {
      if (is_tool)
        tools_->EnableTool(id, mask & bit);
      else
        bar->Enable(id, mask & bit);
    });
    // A shared key leaves the disabled items first, so that it is never on two at once.
    for (const bool enabled : {false, true})
      for (const MenuItem& item : items_sharing_a_key()) {
        if (((mask & item.enabled_by) != 0) != enabled) continue;
        const std::string_view key = key_of(item.label);
        const std::string_view label(item.label);
        bar->SetLabel(
            item.id,
            to_wx(std::string(enabled ? label : label.substr(0, label.size() - key.size()))));
      }
    bar->EnableTop(bar->FindMenu("Stop"), mask & Enables::stop);
    bar->EnableTop(bar->FindMenu("Edit"), mask & Enables::edit_menu);
  }
  GetMenuBar()->Refresh();
}

void MainWindow::rebuild_recent_menu() {
  while (recent_menu_->GetMenuItemCount() > 0)
    recent_menu_->Destroy(recent_menu_->FindItemByPosition(0));
  const std::vector<std::string> files = config::current().recent_paths();
  for (size_t i = 0; i < files.size(); ++i) {
    wxString label = to_wx(files[i]);
    label.Replace("&", "&&");
    recent_menu_->Append(recent_first + static_cast<int>(i), label);
  }
}

void MainWindow::update_recent_menu(const std::string& path) {
  config::change([&](Settings& settings) { settings.push_recent(path); });
  rebuild_recent_menu();
}

void MainWindow::remember_geometry() {
  const wxRect rect = GetRect();
  config::change([&](Settings& settings) {
    settings.window = {rect.x, rect.y, rect.width, rect.height};
  });
}

void MainWindow::open_file_dialog(int filter) {
  PageStack* pages = notebook();
  wxFileDialog dialog(pages, "Choose a file", to_wx(default_folder()), "", kOpenFilters[filter],
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition, wxDefaultSize,
                      "filedlg");
  if (dialog.ShowModal() != wxID_OK || dialog.GetPath().empty()) return;
  const std::string path = to_bytes(dialog.GetPath());
  remember_folder(path);
  if (!pages->find_page(path)) pages->last_filter = filter_after(upper_extension(path));
  open_routed(path, OpenRoute::open_command);
}

void MainWindow::save_page(PageItem* page) {
  cprint("SaveFile\n");
  if (page && page->editor && !page->editor->savefile())
    message_box(kUnableToWrite, "Error", wxOK | wxCENTRE, this);
}

void MainWindow::new_script() {
  PageStack* pages = notebook();
  hide_about();
  wxFileDialog dialog(pages, "Create New File", to_wx(default_folder()), "", "Scripts(*.pde)|*.pde",
                      wxFD_SAVE, wxDefaultPosition, wxDefaultSize, "filedlg");
  if (dialog.ShowModal() != wxID_OK || dialog.GetPath().empty()) return;
  std::string path = to_bytes(dialog.GetPath());
  if (upper_extension(path) != ".PDE") path += ".pde";
  if (std::filesystem::exists(path) &&
      message_box(to_wx(path) + " already exists.\nDo you want to replace it?", "Confirm",
                  wxYES_NO | wxICON_QUESTION, this) != wxYES)
    return;
  remember_folder(path);
  std::string text;
  for (const char* line : kNewTemplate) text += std::string(line) + "\n";
  if (!replace_file(path, text)) {
    message_box("File Creation Failed.", "Error", wxOK | wxCENTRE, this);
    return;
  }
  pages->last_filter = 0;
  pages->create_job(path, PageKind::script);
}

void MainWindow::save_page_as(PageItem* page) {
  cprint("entering saveasfile\n");
  PageStack* pages = notebook();
  if (!pages || !page || page->kind != PageKind::script || !page->editor) return;
  const std::filesystem::path old_path(page->path);
  wxFileDialog dialog(pages, "Save to what File?", to_wx(old_path.parent_path().string()),
                      to_wx(old_path.stem().string()), "Scripts(*.pde)|*.pde", wxFD_SAVE,
                      wxDefaultPosition, wxDefaultSize, "filedlg");
  for (;;) {
    if (dialog.ShowModal() != wxID_OK) return;
    std::string path = to_bytes(dialog.GetPath());
    if (upper_extension(path) != ".PDE") path += ".pde";
    if (std::filesystem::exists(path)) {
      const int answer = message_box(to_wx(path) + " already exists.\nDo you want to replace it?",
                                     "Confirm", wxYES_NO | wxICON_QUESTION, this);
      // No asks for another name; a box closed, as Exit closes it, ends the command.
      if (answer == wxNO) continue;
      if (answer != wxYES) return;
    }
    if (!page->editor->savefile_as(path)) {
      message_box(kUnableToWrite, "Error", wxOK | wxCENTRE, this);
      return;
    }
    remember_folder(path);
    const wxWeakRef<PageItem> old_page(page);
    pages->create_job(path, PageKind::script);
    if (old_page) {
      // The text now lives in the new file; the old one keeps what it had on disk.
      old_page->editor->SetSavePoint();
      pages->close_file(old_page);
    }
    return;
  }
}

void MainWindow::release_stop_lock() {
  if (!stop_locked_) return;
  stop_locked_->job_mutex.unlock("MainWindow::buildstopmenu");
  stop_locked_ = nullptr;
}

void MainWindow::on_menu_open(wxMenuEvent& event) {
  event.Skip();
  if (event.GetMenu() != stop_menu_ && event.GetMenu() != stop_popup_) return;
  wxMenu* menu = event.GetMenu();
  PageStack* pages = notebook();
  PageItem* page = pages ? pages->selected_page() : nullptr;
  if (page && page->viewer) {
    // A plot file being read can be stopped or paused, nothing more.
    for (const MenuItem& item : kStopMenu)
      menu->Enable(item.id, item.id == stop_now || item.id == pause);
    return;
  }
  if (!page || !page->job) return;
  release_stop_lock();
  PDEThread& job = *page->job;
  // A closing job holds its mutex while it waits for this thread: never wait for it here.
  const bool locked = job.job_mutex.trylock("MainWindow::buildstopmenu");
  if (locked) stop_locked_ = &job;
  const std::optional<PDEThread::RunShape> shape =
      locked && job.is_running() ? job.run_shape() : std::nullopt;
  const bool known = shape.has_value();
  for (const int always : {static_cast<int>(stop_now), static_cast<int>(stop_solver),
                           static_cast<int>(finish_iteration), static_cast<int>(pause)})
    menu->Enable(always, known);
  menu->Enable(finish_modes, known && shape->eigen);
  menu->Enable(finish_grid, known && !shape->time_dependent);
  menu->Enable(finish_stage, known && shape->staged);
  menu->Enable(finish_timestep, known && shape->time_dependent);
  menu->Enable(stop_batch_id, known && (job.batch.is_master || job.batch.is_slave));
}

void MainWindow::on_menu_close(wxMenuEvent& event) {
  event.Skip();
  if (event.GetMenu() == stop_menu_ || event.GetMenu() == stop_popup_) release_stop_lock();
}

void MainWindow::on_command(wxCommandEvent& event) {
  const int id = event.GetId();
  PageStack* pages = notebook();
  if (!pages) return;
  PageItem* page = pages->selected_page();
  EditPage* editor = page ? page->editor : nullptr;
  switch (id) {
    case new_script_id: return new_script();
    case open_file: hide_about(); return open_file_dialog(pages->last_filter);
    case view_file:
      hide_about();
      open_file_dialog(1);
      return;
    case import_dxf:
    case import_obj:
      hide_about();
      open_file_dialog(id == import_dxf ? 2 : 3);
      pages->last_filter = 0;
      return;
    case save_script:
      hide_about();
      cprint("savefile\n");
      return save_page(page);
    case save_as:
      hide_about();
      cprint("saveasfile\n");
      return save_page_as(page);
    case close_page: return pages->close_file(page);
    case wxID_EXIT: hide_about(); return void(pages->exit_all());
    case run_script:
      hide_about();
      stop_batch = false;
      PageStack::close_rotation(page);
      return pages->run_job(page, false);
    case domain_review: hide_about(); return pages->run_job(page, true);
    case show_editor:
      if (page) pages->edit_mode(page, PageMode::edit);
      return;
    case show_plots:
      if (page) pages->edit_mode(page, PageMode::plot);
      return;
    case stop_batch_id: stop_batch = true; return;
    case stop_tool:
      hide_about();
      cprint("stopbutton\n");
      PopupMenu(stop_popup_);
      return;
    case pause:
      hide_about();
      cprint("pausemenu\n");
      return pages->pause_job();
    case wxID_SELECTALL:
    case wxID_UNDO:
    case wxID_REDO:
    case wxID_CUT:
    case wxID_COPY:
    case wxID_PASTE:
    case find:
      if (editor) editor->edit_command(id);
      return;
    case about:
      if (auto* box = dynamic_cast<AboutBox*>(about_box())) box->show_centred();
      return;
    case preferences:
    case font: {
      hide_about();
      const int page = id == font ? 1 : preferences_page();
      Preferences dialog(this, "Quorvex Preferences Dialog", page);
      dialog.ShowModal();
      return;
    }
    case print_script:
      hide_about();
      if (editor) print_editor(*editor, this);
      return;
    case wxID_PREVIEW:
      if (editor) preview_editor(*editor, pages);
      return;
    case wxID_PRINT_SETUP: return print_setup(this);
    case help: {
      hide_about();
      wxBusyCursor busy;
      // The toolkit's own report of the failure would be a second box.
      const wxLogNull quiet;
      if (!wxLaunchDefaultBrowser("file://" + to_wx(program_folder() + "Help/index.html")))
        warningdlg(this, "Browser Error",
                   "Quorvex could not open your default browser.\nPlease direct your browser to "
                   "'Help/index.html'\n in the Quorvex installation directory.");
      return;
    }
    default: break;
  }
  if (is_frame_command(id)) {
    const bool viewing = page && !page->closing;
    frame_command(id, viewing ? page->viewer.get() : nullptr, viewing ? page->view_page : nullptr,
                  this);
  } else if (id >= stop_now && id <= finish_timestep) {
    hide_about();
    cprint("stopmenu\n");
    pages->stop_job(static_cast<StopItem>(id));
  } else if (id >= recent_first && id <= recent_last) {
    hide_about();
    const std::vector<std::string> files = config::current().recent_paths();
    const size_t index = static_cast<size_t>(id - recent_first);
    if (index >= files.size()) return;
    const std::string& path = files[index];
    if (!std::filesystem::is_regular_file(path)) {
      warningdlg(this, "File Error - ", "Cannot find file :\n\"" + path + "\"");
      return;
    }
    remember_folder(path);
    open_routed(path, OpenRoute::drop);
  }
}

void MainWindow::end_program() {
  // Asked to end inside the loop of a modal box, which may be this window's child: deleting the
  // window now would delete the box under its loop. The boxes go first, the innermost first.
  for (auto node = wxTopLevelWindows.rbegin(); node != wxTopLevelWindows.rend(); ++node) {
    auto* box = dynamic_cast<wxDialog*>(*node);
    if (!box || !box->IsModal()) continue;
    box->EndModal(wxID_CANCEL);
    CallAfter(&MainWindow::end_program);
    return;
  }
  release_stop_lock();
  if (wxWindow* about = about_box()) {
    set_about(nullptr);
    about->Destroy();
  }
  set_shell_windows(nullptr, nullptr);
  Destroy();
  wxTheApp->ExitMainLoop();
}

}  // namespace quorvex::gui
