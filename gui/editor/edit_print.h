// Printing an editor's text, styled as it is shown, without header or footer.
#pragma once

class wxPrintData;
class wxWindow;

namespace quorvex::gui {

class EditPage;

/// The process's print settings, which all printing shares. Main thread.
wxPrintData& print_data();
/// Prints through the printer's box.
void print_editor(EditPage& editor, wxWindow* parent);
/// Shows the pages in a preview frame over `notebook`.
void preview_editor(EditPage& editor, wxWindow* notebook);
/// The page set-up box; its choices hold for later printing.
void print_setup(wxWindow* parent);

}  // namespace quorvex::gui
