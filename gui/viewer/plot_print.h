// Printing a plot pane's picture on one landscape page, and its print preview.
#pragma once

#include <wx/print.h>
#include <wx/weakref.h>

#include <string>

#include "gui/plots/plot_window.h"

namespace quorvex::gui {

/// One page with the pane's picture, as large as the printable area lets it be.
class PlotPrintout : public wxPrintout {
 public:
  PlotPrintout(const std::string& title, PlotWindow& pane);

  void GetPageInfo(int* min_page, int* max_page, int* from, int* to) override;
  bool HasPage(int page) override { return page == 1; }
  bool OnPrintPage(int page) override;

 private:
  wxWeakRef<PlotWindow> pane_;  ///< A preview may outlive its pane.
};

/// Through the printer's box. The process's print settings keep what the user chose there, but
/// not the orientation: plots start in landscape without changing that of other printing.
void print_plot(PlotWindow& pane, const std::string& document);
/// In a preview frame over the pane, which it may outlive.
void preview_plot(PlotWindow& pane, const std::string& document);

/// The part of a page of `page_width` x `page_height` that a picture of the given width over
/// height fills: as large as fits, centred. Returns {x, y, width, height}.
struct PrintArea {
  int x, y, width, height;
};
PrintArea fit_picture(int page_width, int page_height, double aspect);

}  // namespace quorvex::gui
