// The box in which the user picks a frame of a plot file by its time.
#pragma once

#include <wx/dialog.h>

#include <vector>

class wxListBox;

namespace quorvex::gui {

class SelectList : public wxDialog {
 public:
  /// One line per frame. `selection` is where a double-click leaves the frame's number, from 1.
  SelectList(wxWindow* parent, const std::vector<double>& times, int& selection);

 private:
  void cancel();

  wxListBox* list_;
  int& selection_;
};

}  // namespace quorvex::gui
