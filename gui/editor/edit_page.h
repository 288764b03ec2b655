// The editor of a script or text page.
#pragma once

#include <wx/stc/stc.h>

#include <string>

namespace quorvex::gui {

class EditPage : public wxStyledTextCtrl {
 public:
  EditPage(wxWindow* parent, bool is_script);

  /// Reads the file; under -U a script's tabs are first expanded in the file itself.
  bool loadfile(const std::string& path);
  /// Writes the text to the file it was loaded from. False, after telling the user, on failure.
  bool savefile();
  bool savefile_as(const std::string& path);
  bool modified() const { return const_cast<EditPage*>(this)->GetModify(); }
  /// Offers to save changed text. False when the user keeps the page open.
  bool oktoclose();
  /// Shows a place in the text; lines and columns count from 1.
  void select_place(int line, int first_column, int last_column);
  /// Applies the editor font and colours of the settings.
  void setstyles();

  const std::string& path() const { return path_; }
  bool is_script() const { return is_script_; }

 private:
  void colour_text(int end);

  std::string path_;
  bool is_script_;
};

/// Writes `bytes` beside `path` and renames the copy over it, so that a failed write leaves the
/// file as it was. False on failure.
bool replace_file(const std::string& path, const std::string& bytes);
/// `text` with each tab expanded to spaces up to the next multiple of `width` columns.
std::string expand_tabs(const std::string& text, int width);

}  // namespace quorvex::gui
