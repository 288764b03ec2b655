#include "gui/editor/edit_print.h"

#include <wx/cmndata.h>
#include <wx/display.h>
#include <wx/msgdlg.h>
#include <wx/print.h>
#include <wx/printdlg.h>

#include <vector>

#include "gui/editor/edit_page.h"

namespace quorvex::gui {

wxPrintData& print_data() {
  static wxPrintData data = [] {
    wxPrintData made;
    made.SetPaperId(wxPAPER_LETTER);
    return made;
  }();
  return data;
}

namespace {

wxPageSetupDialogData& page_setup_data() {
  static wxPageSetupDialogData data = [] {
    wxPageSetupDialogData made(print_data());
    made.SetMarginTopLeft(wxPoint(15, 15));
    made.SetMarginBottomRight(wxPoint(15, 15));
    return made;
  }();
  return data;
}

class EditPrint : public wxPrintout {
 public:
  explicit EditPrint(EditPage& editor) : wxPrintout(""), editor_(editor) {}

  void GetPageInfo(int* min_page, int* max_page, int* from, int* to) override {
    *min_page = *max_page = *from = *to = 0;
    wxDC* dc = GetDC();
    if (!dc) return;
    const wxSize screen = scale(*dc);
    const wxSize paper = page_setup_data().GetPaperSize();
    page_ = wxRect(0, 0, static_cast<int>(paper.x * screen.x / 25.4),
                   static_cast<int>(paper.y * screen.y / 25.4));
    const wxPoint top_left = page_setup_data().GetMarginTopLeft();
    const wxPoint bottom_right = page_setup_data().GetMarginBottomRight();
    const int left = static_cast<int>(top_left.x * screen.x / 25.4);
    const int top = static_cast<int>(top_left.y * screen.y / 25.4);
    const int right = static_cast<int>(bottom_right.x * screen.x / 25.4);
    const int bottom = static_cast<int>(bottom_right.y * screen.y / 25.4);
    print_ = wxRect(left, top, page_.width - left - right, page_.height - top - bottom);
    starts_.clear();
    const int length = static_cast<int>(editor_.GetLength());
    for (int position = 0; position < length;) {
      const int next = editor_.FormatRange(false, position, length, dc, dc, print_, page_);
      // A formatter that makes no progress would page for ever.
      if (next <= position) break;
      starts_.push_back(next);
      position = next;
    }
    *max_page = static_cast<int>(starts_.size());
    if (*max_page >= 1) *min_page = 1;
    *from = *min_page;
    *to = *max_page;
  }

  bool HasPage(int page) override { return page >= 1 && page <= static_cast<int>(starts_.size()); }

  bool OnPrintPage(int page) override {
    wxDC* dc = GetDC();
    if (!dc || !HasPage(page)) return false;
    scale(*dc);
    const int start = page == 1 ? 0 : starts_[page - 2];
    editor_.FormatRange(true, start, starts_[page - 1], dc, dc, print_, page_);
    return true;
  }

 private:
  /// Scales the context so that screen pixels map onto the page; returns the screen resolution.
  wxSize scale(wxDC& dc) {
    wxSize screen;
    GetPPIScreen(&screen.x, &screen.y);
    if (screen.x == 0) screen = wxSize(96, 96);
    wxSize printer;
    GetPPIPrinter(&printer.x, &printer.y);
    if (printer.x == 0) printer = screen;
    const wxSize context = dc.GetSize();
    int page_w = 0, page_h = 0;
    GetPageSizePixels(&page_w, &page_h);
    if (page_w > 0 && page_h > 0)
      dc.SetUserScale(static_cast<float>(printer.x) * context.x / (screen.x * page_w),
                      static_cast<float>(printer.y) * context.y / (screen.y * page_h));
    return screen;
  }

  EditPage& editor_;
  std::vector<int> starts_;
  wxRect page_;
  wxRect print_;
};

}  // namespace

void print_editor(EditPage& editor, wxWindow* parent) {
  wxPrintDialogData data(print_data());
  wxPrinter printer(&data);
  EditPrint printout(editor);
  if (!printer.Print(parent, &printout, true) && wxPrinter::GetLastError() == wxPRINTER_ERROR) {
    wxMessageBox(
        "There was a problem with printing.\n                       Perhaps your "
        "current printer is not set correctly?",
        "Previewing", wxOK);
    return;
  }
  print_data() = printer.GetPrintDialogData().GetPrintData();
}

void preview_editor(EditPage& editor, wxWindow* notebook) {
  wxPrintDialogData data(print_data());
  auto* preview = new wxPrintPreview(new EditPrint(editor), new EditPrint(editor), &data);
  if (!preview->IsOk()) {
    delete preview;
    wxMessageBox(
        "There was a problem with previewing.\n                       Perhaps your "
        "current printer is not set correctly?",
        "Previewing", wxOK);
    return;
  }
  preview->SetZoom(100);
  auto* frame =
      new wxPreviewFrame(preview, notebook, "Print Preview", wxDefaultPosition, wxDefaultSize,
                         wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT, "frame");
  const wxRect display = wxDisplay(0u).GetGeometry();
  const wxPoint at = notebook->GetScreenPosition() + wxPoint(16, 16);
  frame->SetSize(at.x, at.y, std::min(notebook->GetSize().x, display.width - at.x),
                 std::min(notebook->GetSize().y, display.height - at.y));
  frame->Centre();
  frame->Initialize();
  frame->Show();
}

void print_setup(wxWindow* parent) {
  page_setup_data().SetPrintData(print_data());
  wxPageSetupDialog dialog(parent, &page_setup_data());
  dialog.ShowModal();
  page_setup_data() = dialog.GetPageSetupDialogData();
  print_data() = dialog.GetPageSetupDialogData().GetPrintData();
}

}  // namespace quorvex::gui
