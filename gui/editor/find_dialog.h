// The find and replace box of an editor.
#pragma once

class wxWindow;

namespace quorvex::gui {

class EditPage;

/// A box that is not modal, over `editor`; it keeps its texts and options in the editor's find
/// data when it goes.
wxWindow* make_find_box(EditPage& editor);

}  // namespace quorvex::gui
