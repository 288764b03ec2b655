// Printing a plot pane's picture on one landscape page, and its print preview.
#pragma once

#include <string>

namespace quorvex::gui {

class PlotWindow;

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
