#include "gui/shell/file_routing.h"

#include <wx/dnd.h>
#include <wx/window.h>

#include <filesystem>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/trace.h"
#include "engine/exchange/dxf_reader.h"
#include "engine/exchange/obj_reader.h"
#include "engine/host/front_end.h"
#include "engine/host/launch_options.h"
#include "gui/base/dialogs.h"
#include "gui/base/text_convert.h"
#include "gui/shell/main_window.h"
#include "gui/shell/page_item.h"
#include "gui/shell/page_stack.h"
#include "gui/shell/shell_windows.h"

namespace quorvex::gui {
namespace {

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

/// Asks before a converted script replaces one on disk; under -S it keeps it. An open page of that
/// script is closed without a question, and the new page opens once it has gone.
bool may_replace(const std::string& target, OpenRoute route) {
  if (!std::filesystem::exists(target)) return true;
  // Unattended, nobody can say yes: the script on disk may be the user's own work, so it stays.
  if (launch_options().no_dialogs) {
    say_unboxed("ERROR", "", "Target PDE file exists, not replaced: " + target);
    return false;
  }
  const std::string question = route == OpenRoute::drop
                                   ? "Target PDE file exists :\n" + target + "\nOverwrite?"
                                   : std::string("Target PDE file exists.  Overwrite?");
  return confirmdlg(nullptr, "", question, {true});
}

/// A conversion that failed: the box, or under -S the same words on the error stream.
void refuse(Text message) {
  say_unboxed("ERROR", "", message);
  okdlg(nullptr, "", message);
}

void open_script(PageStack& pages, const std::string& script) {
  if (PageItem* open = pages.find_page(script)) {
    pages.reopen_after_close(open, script);
    return;
  }
  pages.create_job(script, PageKind::script);
}

bool open_drawing(PageStack& pages, const std::string& path, OpenRoute route) {
  if (route == OpenRoute::open_command) cprint("DXF File %s\n", path.c_str());
  ReadDXF reader(&front_end());
  reader.dxf_files(path);
  const std::string target = reader.output_name();
  if (!may_replace(target, route)) return false;
  if (reader.scan_dxf(launch_options().dxf_mode) != 0) {
    if (route == OpenRoute::drop) {
      refuse("DXF conversion failed :\n" + path);
      return false;
    }
    refuse("DXF Conversion Failed!");
  }
  open_script(pages, target);
  return true;
}

bool open_surface(PageStack& pages, const std::string& path, OpenRoute route) {
  if (route == OpenRoute::open_command) cprint("OBJ File %s\n", path.c_str());
  std::vector<std::string> objects, groups;
  if (scan_groups(path, objects, groups) != 0) {
    refuse(route == OpenRoute::drop ? "Open file failed :\n" + path : "Open file failed!");
    return false;
  }
  const std::filesystem::path file(path);
  const std::string target = (file.parent_path() / file.stem()).string() + ".pde";
  if (!may_replace(target, route)) return false;
  if (write_OBJ_script(target, file.filename().string(), objects, groups) != 0) {
    refuse("Automatic OBJ script generator failed!");
    return false;
  }
  open_script(pages, target);
  return true;
}

class PageStackDrop : public wxFileDropTarget {
 public:
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override {
    TraceScope trace{"PageStack::OnDropFiles"};
    if (wxWindow* frame = main_frame()) frame->Raise();
    bool all = true;
    for (const wxString& name : files) {
      const std::string path = to_bytes(name);
      if (!std::filesystem::is_regular_file(path)) continue;
      all &= open_routed(path, OpenRoute::drop);
    }
    return all;
  }
};

}  // namespace

bool open_routed(const std::string& path, OpenRoute route) {
  PageStack* pages = notebook();
  if (!pages) return false;
  hide_about();
  if (PageItem* open = pages->find_page(path)) {
    pages->select_quietly(pages->page_index(open));
    return true;
  }
  // Only the extension decides: a folder named "a.pgm" holds scripts like any other.
  const std::string extension = upper(std::filesystem::path(path).extension().string());
  if (extension == ".PDE") return pages->create_job(path, PageKind::script) != nullptr;
  if (extension.starts_with(".PG")) return pages->create_job(path, PageKind::viewer) != nullptr;
  if (extension == ".DXF") return open_drawing(*pages, path, route);
  if (extension == ".OBJ") return open_surface(*pages, path, route);
  return pages->create_job(path, PageKind::text) != nullptr;
}

void accept_drops(wxWindow& window) { window.SetDropTarget(new PageStackDrop); }

}  // namespace quorvex::gui
