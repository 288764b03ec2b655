#include "gui/viewer/select_list.h"

#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/debug_log.h"
#include "gui/base/text_convert.h"

namespace quorvex::gui {

SelectList::SelectList(wxWindow* parent, const std::vector<double>& times, int& selection)
    : wxDialog(parent, wxID_ANY, "Plot Group Selector", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      selection_(selection) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(new wxStaticText(this, wxID_ANY, "Double-click to Select Time"), 0, wxALL, 6);
  wxArrayString lines;
  for (double time : times) {
    BString text;
    text.set_real(time);
    lines.Add(to_wx(text.str()));
  }
  list_ = new wxListBox(this, 1322, wxDefaultPosition, wxSize(200, 300), lines, wxLB_SINGLE);
  column->Add(list_, 1, wxALL | wxEXPAND, 6);
  SetSizerAndFit(column);
  list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent& event) {
    const int line = event.GetSelection();
    if (line < 0) return;
    cprint("SelectGroup %d\n", line);
    selection_ = line + 1;
    EndModal(1);
  });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { cancel(); });
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE)
      cancel();
    else
      event.Skip();
  });
}

void SelectList::cancel() {
  cprint("Cancel Select\n");
  EndModal(0);
}

}  // namespace quorvex::gui
