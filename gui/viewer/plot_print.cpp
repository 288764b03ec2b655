#include "gui/viewer/plot_print.h"

#include <wx/display.h>
#include <wx/printdlg.h>

#include <algorithm>
#include <cmath>

#include "gui/base/dialogs.h"
#include "gui/base/text_convert.h"
#include "gui/editor/edit_print.h"
#include "gui/plots/wplaylist.h"

namespace quorvex::gui {
namespace {

wxPrintDialogData landscape_data() {
  wxPrintDialogData data(print_data());
  data.GetPrintData().SetOrientation(wxLANDSCAPE);
  return data;
}

}  // namespace

PlotPrintout::PlotPrintout(const std::string& title, PlotWindow& pane)
    : wxPrintout(to_wx(title)), pane_(&pane) {}

void PlotPrintout::GetPageInfo(int* min_page, int* max_page, int* from, int* to) {
  *min_page = *max_page = *from = *to = 1;
}

bool PlotPrintout::OnPrintPage(int page) {
  wxDC* dc = GetDC();
  if (!dc || page < 1) return false;
  PageList* lists = pane_ ? pane_->page_list() : nullptr;
  if (!lists) return true;
  const wxSize size = dc->GetSize();
  const PrintArea area = fit_picture(size.x, size.y, (*lists)[PlotList].aspect);
  if (area.width < 1 || area.height < 1) return true;
  dc->SetDeviceOrigin(area.x, area.y);
  WPlayList play(area.width, area.height, pane_->version, pane_->pen_width);
  play.replay((*lists)[PlotList], *dc);
  if (pane_->show_mask & kShowGrid) play.replay((*lists)[GridList], *dc);
  if (pane_->show_mask & kShowLabel) play.replay((*lists)[LabelList], *dc);
  return true;
}

PrintArea fit_picture(int page_width, int page_height, double aspect) {
  if (!(aspect > 0)) aspect = 4.0 / 3;
  int width = page_width;
  int height = static_cast<int>(width / aspect);
  if (height > page_height) {
    height = page_height;
    width = static_cast<int>(height * aspect);
  }
  return {(page_width - width) / 2, (page_height - height) / 2, width, height};
}

void print_plot(PlotWindow& pane, const std::string& document) {
  if (!pane.page_list()) return;
  const wxPrintOrientation kept = print_data().GetOrientation();
  wxPrintDialogData data = landscape_data();
  wxPrinter printer(&data);
  PlotPrintout printout(document, pane);
  if (!printer.Print(&pane, &printout, true)) {
    if (wxPrinter::GetLastError() == wxPRINTER_ERROR)
      okdlg(&pane, "Printing", "Printing error. Check your settings and your printer.",
            BoxStyle::error);
    return;
  }
  print_data() = printer.GetPrintDialogData().GetPrintData();
  print_data().SetOrientation(kept);
}

void preview_plot(PlotWindow& pane, const std::string& document) {
  if (!pane.page_list()) return;
  wxPrintDialogData data = landscape_data();
  auto* preview =
      new wxPrintPreview(new PlotPrintout(document, pane), new PlotPrintout(document, pane), &data);
  if (!preview->IsOk()) {
    delete preview;
    okdlg(&pane, "Previewing",
          "There was a problem with previewing.\n                       Perhaps your current "
          "printer is not set correctly?",
          BoxStyle::error);
    return;
  }
  const wxPoint at = pane.GetPosition() + wxPoint(16, 16);
  const wxRect display = wxDisplay(0u).GetClientArea();
  const wxSize size(std::min(pane.GetSize().x, display.width - at.x),
                    std::min(pane.GetSize().y, display.height - at.y));
  auto* frame = new wxPreviewFrame(preview, &pane, "Print Preview", at, size,
                                   wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT, "frame");
  frame->Centre();
  // The pane's page stays usable meanwhile: the preview follows what its lists hold.
  frame->InitializeWithModality(wxPreviewFrame_NonModal);
  frame->Show();
}

}  // namespace quorvex::gui
