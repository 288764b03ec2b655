// The list of status lines at the top of a side panel.
#pragma once

#include <wx/panel.h>

#include "gui/status/status_lines.h"

namespace quorvex::gui {

class StatusPad : public wxPanel {
 public:
  explicit StatusPad(wxWindow* side_panel);
  ~StatusPad() override;

  /// Stores the size, lays out the lines and sizes the window.
  void set_size(int width, int height);
  /// Recomputes the rows and the line height from the last size.
  void layout();

  StatusLines lines;

 private:
  void paint_evt(wxPaintEvent& event);

  static constexpr int kMargin = 5;
  int width_ = 180;
  int height_ = 220;
  PadLayout layout_;
};

}  // namespace quorvex::gui
