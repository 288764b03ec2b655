// The program's one frame: menus, the tool column and the job notebook.
#pragma once

#include <wx/frame.h>

#include <string>

class wxMenu;
class wxToolBar;

namespace quorvex {
class PDEThread;
struct Settings;
}  // namespace quorvex

namespace quorvex::gui {

class PageItem;
class PageStack;

/// Mask bits of `MainWindow::set_button_state`: the commands that they enable.
struct Enables {
  enum : int {
    run = 1,
    stop = 2,
    editor = 4,
    plots = 8,
    edit_menu = 16,
    frames = 32,
    print = 64,
    save = 128,
    close = 256,
  };
};

/// Where the frame opens: the rectangle that the settings remember, when they remember one, no
/// larger than the display it lies on; `area` when they do not, or when it lies on no display.
/// A settings file may hold any numbers.
wxRect opening_rect(const Settings& settings, const wxRect& area);

class MainWindow : public wxFrame {
 public:
  MainWindow(const wxRect& area, const wxString& title);

  /// Enables the commands by the bits of `mask`.
  void set_button_state(int mask);
  /// A new Edit menu, as the menu bar has it.
  static wxMenu* build_edit_menu();
  /// Makes `path` the newest recent file.
  void update_recent_menu(const std::string& path);
  /// The last step of the program: the window goes and the event loop ends.
  void end_program();

  // File commands, also the bodies of their tasks.
  /// Writes the template of a new script to a file the user names, and opens it.
  void new_script();
  /// The Open box, starting with one of its filters: scripts, plot files, drawings, surfaces, all.
  void open_file_dialog(int filter);
  void save_page(PageItem* page);
  /// Saves a script under a new name and opens that; the old page closes.
  void save_page_as(PageItem* page);

 private:
  void build_menus();
  void build_tools();
  void rebuild_recent_menu();
  void on_command(wxCommandEvent& event);
  void on_menu_open(wxMenuEvent& event);
  void on_menu_close(wxMenuEvent& event);
  void remember_geometry();
  void release_stop_lock();

  wxMenu* recent_menu_ = nullptr;
  wxMenu* stop_menu_ = nullptr;
  wxMenu* stop_popup_ = nullptr;
  wxMenu* edit_menu_ = nullptr;
  wxToolBar* tools_ = nullptr;
  int last_mask_ = -1;
  PDEThread* stop_locked_ = nullptr;
};

}  // namespace quorvex::gui
