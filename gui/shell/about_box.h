// The splash that is also the About box: a picture with the product's identity, centred over the
// main window. A click hides it.
#pragma once

#include <wx/dialog.h>

namespace quorvex::gui {

class AboutBox : public wxDialog {
 public:
  explicit AboutBox(wxWindow* main_window);
  /// Shows it centred over the main window as it now stands.
  void show_centred();

 private:
  void on_paint(wxPaintEvent& event);

  wxWindow* main_window_;
  wxBitmap picture_;
  wxBitmap emblem_;
};

}  // namespace quorvex::gui
