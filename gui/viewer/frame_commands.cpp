#include "gui/viewer/frame_commands.h"

#include <wx/textdlg.h>

#include <cstdio>
#include <filesystem>

#include "baselib/runtime/date_time.h"
#include "baselib/runtime/identity.h"
#include "gui/base/dialogs.h"
#include "gui/base/text_convert.h"
#include "gui/base/top_windows.h"
#include "gui/plots/pde_panel.h"
#include "gui/viewer/export_dialog.h"
#include "gui/viewer/export_settings.h"
#include "gui/viewer/view_page.h"
#include "gui/viewer/view_thread.h"

namespace quorvex::gui {
namespace {

void ask_frame_delay(wxWindow* parent) {
  wxTextEntryDialog dialog(parent, "Enter Delay in Milliseconds:", "Movie Frame Delay",
                           wxString::Format("%d", movie_frame_delay.load()),
                           wxOK | wxCANCEL | wxCENTRE);
  if (dialog.ShowModal() == wxID_OK)
    movie_frame_delay = parse_frame_delay(to_bytes(dialog.GetValue()));
}

void start_movie_export(ViewThread& viewer, ViewPage& page, wxWindow* parent) {
  PDEPanel& grid = page.panes();
  PlotPane* pane = grid.maximised >= 0 ? grid.get_pane(grid.maximised) : nullptr;
  if (!pane) {
    warningdlg(parent, product_name, "Explode a single plot pane\nbefore exporting a movie.");
    return;
  }
  if (!ask_export(parent, "", 4.0 / 3)) return;
  const ExportSettings& chosen = export_settings();
  std::string base;
  if (!pane->set_exportname(viewer.folder(), base, chosen.format)) return;
  const MovieExport how{chosen.format, chosen.width, chosen.pen, base};
  // The files written carry the frame numbers: ask about the first of them.
  const std::string first = pane->set_exportseq(base);
  const std::string written = export_file_name(first, how.format);
  if (std::filesystem::exists(std::filesystem::u8path(written)) &&
      !confirmdlg(parent, "Create Graphic Export File",
                  written + " already exists.\nDo you want to replace it?", {false}))
    return;
  // The frame shown now is the movie's first. When it cannot be written, as at a size of 0, the
  // export has said so once, and no other frame is tried.
  if (!pane->exportplot(first, how.format, how.width, how.pen)) return;
  viewer.export_movie(how);
  viewer.command(ViewCommand::movie);
}

}  // namespace

bool is_frame_command(int id) { return id >= next_frame && id <= stop_movie; }

void frame_command(int id, ViewThread* shown, ViewPage* page, wxWindow* main_window) {
  hide_about();
  if (!shown || !page) return;
  ViewThread& viewer = *shown;
  switch (id) {
    case next_frame: viewer.command(ViewCommand::next); return;
    case back_frame: viewer.command(ViewCommand::back); return;
    case first_frame:
      page->clear_selection();
      viewer.command(ViewCommand::first);
      return;
    case last_frame: viewer.command(ViewCommand::last); return;
    case select_frame:
      if (page->select_frame()) viewer.command(ViewCommand::selected);
      return;
    case movie: viewer.command(ViewCommand::movie); return;
    case stop_movie: viewer.stop_movie(); return;
    case export_movie: start_movie_export(viewer, *page, main_window); return;
    case frame_delay: ask_frame_delay(main_window); return;
    default: return;
  }
}

}  // namespace quorvex::gui
