// The four small history plots of a side panel: mesh size, convergence, error and time step.
#pragma once

#include <wx/frame.h>
#include <wx/panel.h>

#include <array>
#include <atomic>
#include <string>

#include "engine/host/job_view.h"
#include "gui/status/status_history.h"

class wxDC;

namespace quorvex::gui {

class StatusPlot;

/// The drawing surface of a status plot.
class StatusPlotwin : public wxPanel {
 public:
  StatusPlotwin(StatusPlot* plot);

 private:
  void paint_evt(wxPaintEvent& event);
  void click_evt(wxMouseEvent& event);

  StatusPlot* plot_;
};

/// The small window that names a status plot's traces in their colours.
class StatusHelp : public wxFrame {
 public:
  explicit StatusHelp(StatusPlot* plot);
  /// Sizes the window to its lines and shows it beside its plot.
  void show_beside();

  std::array<std::string, 6> lines;

 private:
  struct Row {
    int line;
    int y;
  };
  std::vector<Row> rows(wxSize* size) const;
  void paint_evt(wxPaintEvent& event);

  StatusPlot* plot_;
};

class StatusPlot : public wxPanel {
 public:
  StatusPlot(wxWindow* side_panel, StatusPlotKind kind);

  /// The side panel's title of the kind.
  static const char* title_of(StatusPlotKind kind);

  const StatusPlotKind kind;
  StatusHistory history;
  /// Set by the side panel's layout mask.
  std::atomic<bool> visible = false;

  StatusPlotwin* area() const { return area_; }
  StatusHelp* legend() const { return legend_; }

 private:
  StatusPlotwin* area_;
  StatusHelp* legend_;
};

/// The colour of a trace, 0 to 4, and of the bars, 5 and 6.
wxColour status_colour(int index);
/// Paints a status plot's picture on white, in an area of `size`.
void draw_status_picture(wxDC& dc, const StatusPicture& picture, const wxSize& size);

}  // namespace quorvex::gui
