#include "gui/shell/application.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/recovery.h"
#include "baselib/runtime/trace.h"
#include "engine/host/launch_options.h"
#include "engine/host/settings.h"
#include "engine/host/task_list.h"
#include "engine/job/program.h"
#include "gui/base/dialogs.h"
#include "gui/base/text_convert.h"
#include "gui/editor/edit_page.h"
#include "gui/shell/about_box.h"
#include "gui/shell/file_routing.h"
#include "gui/shell/gui_front_end.h"
#include "gui/shell/main_window.h"
#include "gui/shell/page_item.h"
#include "gui/shell/page_stack.h"
#include "gui/shell/shell_windows.h"
#include "gui/shell/task_bodies.h"
#include "gui/shell/toolkit_log.h"
#include "gui/viewer/pane_services.h"
#include "gui/viewer/view_page.h"

namespace quorvex::gui {
namespace {

std::string upper_extension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension;
}

/// Tells of a failure that ended the event loop; unattended, on the error stream, since a box
/// would wait for a user who is not there.
void show_failure(const std::string& text) {
  if (launch_options().no_dialogs) return say_unboxed("Halt", "Error", text);
  wxMessageBox(to_wx(text), "Error", wxOK | wxICON_ERROR);
}

class Application : public wxApp {
 public:
  bool OnInit() override;
  int OnRun() override;
  int OnExit() override;

 private:
  void open_named_file();

  GuiFrontEnd front_end_;
  std::optional<FrontEndScope> installed_;
  std::unique_ptr<Program> program_;
};

bool Application::OnInit() {
  // The base start-up is not called: its parser would reject the program's own switches.
  installed_.emplace(front_end_);
  platform::set_toolkit_hook(&install_toolkit_log);
  task_list().set_bodies(&window_task_bodies());
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(to_bytes(argv[i]));
  program_ = std::make_unique<Program>(LaunchOptions{}, arguments);
  program_folder() = program_->program_folder;
  const LaunchOptions& options = launch_options();

  wxInitAllImageHandlers();
  const wxRect area = wxDisplay(0u).GetClientArea();
  offer_print_and_export([](const wxWindow& window) -> std::optional<std::string> {
    if (const auto* page = dynamic_cast<const PageItem*>(&window)) return page->name;
    return std::nullopt;
  });
  auto* window = new MainWindow(area, "Quorvex7");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* pages = new PageStack(window);
  sizer->Add(pages, 1, wxEXPAND);
  window->SetSizer(sizer);
  set_shell_windows(window, pages);
  task_list().attach([] { wxWakeUpIdle(); });

  if (!options.silent) {
    if (options.minimised) window->Iconize(true);
    window->Show();
  }
  auto* about = new AboutBox(window);
  set_about(about);
  // The keys stay with the main window.
  if (!options.minimised && !options.silent) about->ShowWithoutActivating();

  if (options.open_script || options.run_on_open || options.view_file) {
    hide_about();
    if (!program_->find_named_file()) {
      if (options.no_dialogs || options.minimised) {
        task_list().detach();
        task_list().set_bodies(nullptr);
        set_shell_windows(nullptr, nullptr);
        window->Destroy();
        return false;
      }
    } else {
      open_named_file();
    }
  }
  accept_drops(*window);
  return true;
}

void Application::open_named_file() {
  const LaunchOptions& options = launch_options();
  const std::string& path = options.path;
  PageStack* pages = notebook();
  const std::string extension = upper_extension(path);
  PageItem* page = nullptr;
  if (extension == ".OBJ" || extension == ".DXF" || options.view_file) {
    if (open_routed(path, OpenRoute::drop)) page = pages->selected_page();
    if (!options.silent) return;
  } else {
    page = pages->create_job(
        path, options.open_script && extension == ".PDE" ? PageKind::script : PageKind::text);
  }
  if (!page) {
    // Nothing could be opened; a program that was to end by itself must not wait.
    front_end_.note_failure();
    if (options.exit_when_done) pages->exit_all();
    return;
  }
  // The script written for a drawing is a template that a user completes; the one written for a
  // surface runs as it is, as a named script would.
  if (page->kind == PageKind::script && options.run_on_open && extension != ".DXF")
    return pages->run_job(page, false);
  // With the window (-Q, -X) the page stays for the user. With none (-S) nobody can act on it, so
  // the program ends once the file has been read.
  if (!options.silent) return;
  if (page->kind == PageKind::viewer) {
    page->view_page->when_loaded([this, page](bool shown) {
      if (page->closing) return;
      if (!shown) front_end_.note_failure();
      page->force_close();
    });
    return;
  }
  if (page->kind == PageKind::text && !page->editor->read()) {
    say_unboxed("ERROR", "", "Can't read file " + path);
    front_end_.note_failure();
  }
  pages->exit_all();
}

int Application::OnRun() {
  TraceScope trace{"quorvex::OnRun"};
  int status = run_event_loop([this] { wxApp::OnRun(); });
  // A program that ended by itself says whether its runs went well.
  if (launch_options().exit_when_done && front_end_.any_failed()) status = 1;
  return status;
}

int Application::OnExit() {
  task_list().detach();
  task_list().set_bodies(nullptr);
  config::write_config();
  program_.reset();
  installed_.reset();
  return 0;
}

}  // namespace

int run_event_loop(const std::function<void()>& loop) {
  try {
    const Fault fault = run_protected(loop);
    if (fault) {
      cprint("%s receives longjmp\n", "quorvex::OnRun");
      std::printf("%s\n", fault.trace.c_str());
      return 1;
    }
  } catch (const RTException& error) {
    const std::string text =
        "Quorvex::OnRun Caught RTException: " + error.message + "\n" + error.trace + "\n";
    cprint("%s", text.c_str());
    show_failure(text);
    return 1;
  } catch (...) {
    cprint("Quorvex::OnRun Caught exception!\n");
    show_failure(std::string("Unknown exception in Quorvex Main\n") +
                 thread_context().trace.traceback() + "\n");
    return 1;
  }
  return 0;
}

int run_window_program(int argc, char** argv) {
  wxApp::SetInstance(new Application);
  return wxEntry(argc, argv);
}

}  // namespace quorvex::gui
