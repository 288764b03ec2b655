// The plot window that a user works with: a cell of the pane grid, the maximised "BigPane", or
// one of the side panel's small panes. It shows the lists of the drawing bound to it, and offers
// maximise, zoom, rotation and export.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "engine/host/job_view.h"
#include "graphics/pane.h"
#include "graphics/viewpoint.h"
#include "gui/base/main_thread.h"
#include "gui/plots/plot_window.h"

namespace quorvex::gui {

class PDEPanel;

/// The number of the pane that shows a maximised one; grid panes count from 1 up to below it.
inline constexpr int kBigPaneNumber = 9999;

/// Menu ids of the pane's popup menu.
enum PaneMenu : int {
  kMenuMaximize = 1241,
  kMenuRestore = 1242,
  kMenuPrint = 1243,
  kMenuExport = 1244,
  kMenuRotate = 1245,
  kMenuZoomIn = 1246,
  kMenuZoomOut = 1247,
  kMenuCancelZoom = 1248,
  kMenuPreview = 5013,
};

/// What the export dialog hands back.
struct ExportChoice {
  PictureFormat format = PictureFormat::png;
  int width = 1024;
  int pen_width = 1;
};

/// The plot printing and the export dialog live elsewhere; they make themselves known here. Until
/// they do, the menu offers neither. The panes are passed as the drawings see them.
struct PaneServices {
  void (*print)(quorvex::PlotPane& pane, bool preview) = nullptr;
  std::optional<ExportChoice> (*choose_export)(quorvex::PlotPane& pane, const std::string& title,
                                               float scale) = nullptr;
};
PaneServices& pane_services();

class PlotPane : public PlotWindow, public quorvex::PlotPane {
 public:
  PlotPane(wxWindow* parent, int number, const std::string& name, int version);

  PDEPanel* panel = nullptr;
  /// The plot whose picture the pane shows; null for status pictures and plot files.
  std::atomic<PaneContent*> plot = nullptr;
  /// The view that rotation changes, while the rotation controls have this pane.
  std::optional<Viewpoint> viewpoint;
  /// The grid pane whose picture this one shows: its own number, or for the BigPane the pane
  /// that is maximised.
  std::atomic<int> pane_number;
  /// In export names; 0 for the side panel's panes.
  std::atomic<int> plot_number;
  /// The movie frame, and the plot driver's frame counter; 0 for none.
  std::atomic<int> sequence = 0, frame_counter = 0;
  std::atomic<bool> rotatable = false;
  int menu_x = 0, menu_y = 0;

  bool is_big_pane() const { return number == kBigPaneNumber; }
  /// The pane whose lists and numbers this one shows: the BigPane's maximised pane, else itself.
  /// Looked up on every use, so that a pane that has gone is never reached.
  const PlotPane* source() const;
  PlotPane* source() { return const_cast<PlotPane*>(std::as_const(*this).source()); }
  PageList* page_list() const override;
  /// Also repaints the BigPane while it shows this pane.
  void changed(Repaint when = Repaint::now) override;

  // The drawing's side; see graphics/pane.h for the threads.
  void bind_lists(PageList& lists) override;
  void unbind_lists(const PageList& lists) override;
  void mark_pending(ListNumber list) override;
  void redraw() override;
  void explode() override;
  void implode() override;
  void export_picture(const std::string& name, PictureFormat format, int width,
                      int pen_width) override;

  /// The list coordinates of a pointer position in the painted area, from the last paint.
  std::optional<SPoint> pointer_to_list(LPoint pixel) const { return painted.to_list(pixel); }
  /// `base` with the movie-frame suffix of the pane's picture.
  std::string set_exportseq(const std::string& base) const;
  /// The plot number in export file names: the maximised pane's own, not the BigPane's.
  int export_number() const { return source()->plot_number; }
  /// Asks where to export: `name` comes back as the chosen path without the format's extension.
  /// False when the user cancels. The question about replacing a file names the file written.
  bool set_exportname(std::string dir, std::string& name, PictureFormat format);

  void plotmenu(int x, int y);
  void rotate();
  /// Angles in whole degrees.
  void rotate_once(int polar, int azimuth);
  void gexport();
  /// Gives the painted area the keyboard focus.
  void focus_picture();

  void dclick_evt(wxMouseEvent& event) override;
  void rightup_evt(wxMouseEvent& event) override;
  void keydown_evt(wxKeyEvent& event) override;

 private:
  void menu_evt(wxCommandEvent& event);
  /// The grid list's zoom, acted on by the zoom items and keys; null without lists.
  ZoomState* zoom_state() const;
  void zoom_at(LPoint pixel, bool in);
  void reset_zoom();

  Lifeline<PlotPane> lifeline_{this};
};

/// The default export name of a plot: the script's base name and the plot number.
std::string default_export_name(const std::string& base, int plot_number);
/// The extension that the file dialog of an export offers and filters on. For JPEG it is ".jpg",
/// the usual spelling, although the file is written with ".jpeg".
std::string export_dialog_extension(PictureFormat format);
/// A chosen path without the extension that the writers append: cut when the extension starts
/// within the path's last five characters.
std::string strip_export_extension(const std::string& path, const std::string& extension);
/// The file that an export to `name` writes: EPS always appends its extension, see
/// `bitmap_file_name` for the others.
std::string export_file_name(const std::string& name, PictureFormat format);

}  // namespace quorvex::gui
