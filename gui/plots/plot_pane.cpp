#include "gui/plots/plot_pane.h"

#include <wx/filedlg.h>
#include <wx/menu.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/errors.h"
#include "engine/host/job_state.h"
#include "engine/host/launch_options.h"
#include "graphics/eps.h"
#include "gui/base/dialogs.h"
#include "gui/base/main_thread.h"
#include "gui/base/text_convert.h"
#include "gui/plots/pde_panel.h"
#include "gui/plots/rotate_controls.h"
#include "gui/plots/wplaylist.h"

namespace quorvex::gui {
namespace {

/// The owner label of the plot lock while a pane's menu holds it.
constexpr char kMenuLockOwner[] = "plotpane::plotmenu";
/// The owner label of the plot lock while one turn of a picture holds it.
constexpr char kTurnLockOwner[] = "plotpane::rotate_once";

}  // namespace

std::string export_dialog_extension(PictureFormat format) {
  if (format == PictureFormat::eps) return ".eps";
  if (format == PictureFormat::jpeg) return ".jpg";
  return bitmap_extension(format);
}

PaneServices& pane_services() {
  static PaneServices services;
  return services;
}

std::string default_export_name(const std::string& base, int plot_number) {
  return base + format_text("_%02d", plot_number);
}

std::string strip_export_extension(const std::string& path, const std::string& extension) {
  const std::size_t at = extension.empty() ? std::string::npos : path.find(extension);
  if (at == std::string::npos || at + 5 < path.size()) return path;
  return path.substr(0, at);
}

std::string export_file_name(const std::string& name, PictureFormat format) {
  return format == PictureFormat::eps ? eps_file_name(name) : bitmap_file_name(name, format);
}

PlotPane::PlotPane(wxWindow* parent, int pane, const std::string& name, int list_version)
    : PlotWindow(parent, name, list_version), pane_number(pane), plot_number(pane) {
  number = pane;
  SetName("PlotPane");
}

const PlotPane* PlotPane::source() const {
  if (!is_big_pane()) return this;
  const PlotPane* shown = panel ? panel->get_pane(pane_number) : nullptr;
  return shown && shown != this ? shown : this;
}

PageList* PlotPane::page_list() const {
  if (!is_big_pane()) return PlotWindow::page_list();
  const PlotPane* shown = source();
  return shown != this ? shown->PlotWindow::page_list() : nullptr;
}

void PlotPane::changed(Repaint when) {
  PlotWindow::changed(when);
  if (panel && !is_big_pane() && panel->maximised == number && panel->big_pane)
    panel->big_pane->PlotWindow::changed(when);
}

void PlotPane::bind_lists(PageList& lists) { set_lists(&lists); }

void PlotPane::unbind_lists(const PageList& lists) {
  if (PlotWindow::page_list() == &lists) set_lists(nullptr);
}

void PlotPane::mark_pending(ListNumber list) { pending |= 1u << list; }

void PlotPane::redraw() {
  // The marks are taken where the drawing asks, in the order of its hand-overs. Taken when the
  // request is served, they could include those of the next picture, still being drawn; its own
  // request would then find none, and that picture would never be painted.
  if (pending.exchange(0) == 0) return;
  on_main_thread(
      TaskCode::redrawpane,
      [pane = lifeline_.handle()] {
        if (PlotPane* shown = pane.get()) shown->changed(Repaint::soon);
      },
      Wait::no);
}

void PlotPane::explode() {
  if (panel) panel->explode(pane_number);
}

void PlotPane::implode() {
  if (panel) panel->implode(pane_number);
}

void PlotPane::export_picture(const std::string& name, PictureFormat format, int width,
                              int pen_width) {
  on_main_thread(TaskCode::exportplot, [&] { exportplot(name, format, width, pen_width); });
}

std::string PlotPane::set_exportseq(const std::string& base) const {
  const PlotPane& shown = *source();
  if (shown.sequence >= 1) return base + format_text("_%02d", shown.sequence.load());
  if (shown.frame_counter > 0) return base + format_text("_%03d", shown.frame_counter.load());
  return base;
}

bool PlotPane::set_exportname(std::string dir, std::string& name, PictureFormat format) {
  if (const JobState* job = panel ? panel->job.load() : nullptr) {
    dir = job->files.output_folder();
    name = job->files.name;
  } else {
    name = "NoName";
  }
  name = default_export_name(name, export_number());
  const std::string extension = export_dialog_extension(format);
  wxFileDialog dialog(this, "Create Graphic Export File", to_wx(dir), to_wx(name),
                      to_wx("*" + extension), wxFD_SAVE);
  if (dialog.ShowModal() != wxID_OK) return false;
  const std::string chosen = strip_export_extension(to_bytes(dialog.GetPath()), extension);
  // The writers append the extension unless the name holds it: ask about the file they write.
  const std::string written = export_file_name(chosen, format);
  if (std::filesystem::exists(std::filesystem::u8path(written)) &&
      !confirmdlg(this, "Create Graphic Export File",
                  written + " already exists.\nDo you want to replace it?", {false}))
    return false;
  name = chosen;
  return true;
}

void PlotPane::focus_picture() { inner->SetFocus(); }

ZoomState* PlotPane::zoom_state() const {
  PageList* lists = page_list();
  return lists ? &(*lists)[GridList].zoom : nullptr;
}

void PlotPane::zoom_at(LPoint pixel, bool in) {
  ZoomState* zoom = zoom_state();
  if (!zoom) return;
  const SPoint at = pointer_to_list(pixel).value_or(SPoint{0.5f, 0.5f});
  if (in)
    zoom_in(*zoom, at.x, at.y);
  else
    zoom->zoom_out(at.x, at.y);
  changed();
}

void PlotPane::reset_zoom() {
  if (ZoomState* zoom = zoom_state()) {
    *zoom = ZoomState{};
    changed();
  }
}

void PlotPane::dclick_evt(wxMouseEvent& event) {
  if (event.GetEventType() != wxEVT_LEFT_DCLICK || !panel) return;
  RotateControls* rotation = panel->rotation;
  if (panel->maximised < 0) {
    if (rotation && rotation->active && rotation->pane != source()) rotation->cancel();
    panel->explode(pane_number);
  } else {
    if (rotation && rotation->active) rotation->cancel();
    panel->implode(pane_number);
  }
}

void PlotPane::rightup_evt(wxMouseEvent& event) { plotmenu(event.GetX(), event.GetY()); }

void PlotPane::keydown_evt(wxKeyEvent& event) {
  ZoomState* zoom = zoom_state();
  if (event.ControlDown() || event.AltDown() || !zoom) return event.Skip();
  const wxPoint mouse = inner->ScreenToClient(wxGetMousePosition());
  switch (event.GetKeyCode()) {
    case '0':
    case WXK_HOME:
    case WXK_NUMPAD_HOME: return reset_zoom();
    case 'D':
    case 'd':
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN: zoom->pan_down(); break;
    case 'I':
    case 'i':
    case 'Z':
    case 'z':
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP: return zoom_at({mouse.x, mouse.y}, true);
    case 'L':
    case 'l':
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT: zoom->pan_left(); break;
    case 'M':
    case 'm':
    case 'O':
    case 'o':
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN: return zoom_at({mouse.x, mouse.y}, false);
    case 'R':
    case 'r':
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT: zoom->pan_right(); break;
    case 'U':
    case 'u':
    case WXK_UP:
    case WXK_NUMPAD_UP: zoom->pan_up(); break;
    default: return event.Skip();
  }
  changed();
}

void PlotPane::plotmenu(int x, int y) {
  menu_x = x;
  menu_y = y;
  RotateControls* rotation = panel ? panel->rotation : nullptr;
  const bool rotating = rotation && rotation->active;
  // The engine must not change the lists while the user prints, exports or rotates them; the
  // main thread never waits for it.
  if (JobState* job = panel ? panel->job.load() : nullptr; job && !panel->held_lock) {
    if (!job->plot_lock.trylock(kMenuLockOwner)) return;
    panel->held_lock = &job->plot_lock;
  }
  const bool grid_shown = !panel || panel->maximised < 0;
  wxMenu menu;
  menu.Append(kMenuMaximize, "Maximize")->Enable(grid_shown);
  menu.Append(kMenuRestore, "Restore")->Enable(!grid_shown);
  menu.Append(kMenuPrint, "Print")->Enable(pane_services().print != nullptr);
  menu.Append(kMenuPreview, "Preview")->Enable(pane_services().print != nullptr);
  menu.Append(kMenuExport, "Export")->Enable(pane_services().choose_export != nullptr);
  menu.Append(kMenuRotate, "Rotate")->Enable(source()->rotatable && rotation && !rotating);
  menu.Append(kMenuZoomIn, "Zoom In (Z)");
  menu.Append(kMenuZoomOut, "Zoom Out (M)");
  menu.Append(kMenuCancelZoom, "Cancel Zoom (0)");
  const int chosen = inner->GetPopupMenuSelectionFromUser(menu, wxPoint(x, y));
  try {
    switch (chosen) {
      case kMenuMaximize:
        if (panel) panel->GUIexplode(pane_number);
        break;
      case kMenuRestore:
        if (panel) panel->GUIimplode(pane_number);
        break;
      case kMenuPrint:
      case kMenuPreview:
        if (pane_services().print) pane_services().print(*this, chosen == kMenuPreview);
        break;
      case kMenuExport: gexport(); break;
      case kMenuRotate: rotate(); break;
      case kMenuZoomIn: zoom_at({menu_x, menu_y}, true); break;
      case kMenuZoomOut: zoom_at({menu_x, menu_y}, false); break;
      case kMenuCancelZoom: reset_zoom(); break;
      default: break;
    }
  } catch (const RTException& failure) {
    errordlg(this, "Error", failure.message);
  }
  // While the controls turn a picture that the job may change, the job has to wait for them.
  const PaneContent* content = source()->plot;
  const bool held = rotation && rotation->active && content && content->held_while_turned();
  if (panel && panel->held_lock && !held) panel->release_lock(kMenuLockOwner);
}

void PlotPane::rotate() {
  RotateControls* rotation = panel ? panel->rotation : nullptr;
  // The BigPane turns the grid pane whose drawing it shows.
  PlotPane& target = *source();
  PaneContent* content = target.plot;
  if (!rotation || !content) return;
  const Viewpoint view = content->viewpoint();
  viewpoint = view;
  target.viewpoint = view;
  double azimuth = view.azimuth;
  if (azimuth > std::numbers::pi) azimuth -= 2 * std::numbers::pi;
  if (azimuth < -std::numbers::pi) azimuth += 2 * std::numbers::pi;
  const int polar_degrees = static_cast<int>(view.polar * 180 / std::numbers::pi);
  const int azimuth_degrees = static_cast<int>(azimuth * 180 / std::numbers::pi);
  rotation->start(target, polar_degrees, azimuth_degrees);
  target.rotate_once(polar_degrees, azimuth_degrees);
}

void PlotPane::rotate_once(int polar, int azimuth) {
  PaneContent* content = plot;
  if (!content) return;
  // Without the lock of the controls, each turn takes it for itself; a job that holds it is busy
  // with the picture, and the turn is left out.
  JobState* job = panel && !panel->held_lock ? panel->job.load() : nullptr;
  if (job && !job->plot_lock.trylock(kTurnLockOwner)) return;
  if (!viewpoint) viewpoint = content->viewpoint();
  viewpoint->set_angles(3, polar, azimuth);
  try {
    content->redraw_from(*viewpoint);
  } catch (const RTException& failure) {
    errordlg(this, "Redo_Plot", failure.message);
  }
  if (job) job->plot_lock.unlock(kTurnLockOwner);
}

void PlotPane::gexport() {
  PageList* lists = page_list();
  if (!lists || !pane_services().choose_export) return;
  const std::optional<ExportChoice> choice =
      pane_services().choose_export(*this, "Graphic Export", (*lists)[PlotList].aspect);
  std::string name;
  if (choice && set_exportname({}, name, choice->format))
    exportplot(name, choice->format, choice->width, choice->pen_width);
}

}  // namespace quorvex::gui
