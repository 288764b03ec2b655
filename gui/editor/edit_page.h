// The editor of a script or text page.
#pragma once

#include <wx/stc/stc.h>
#include <wx/weakref.h>

#include <functional>
#include <string>

#include "gui/editor/find_replace.h"

class wxMenu;

namespace quorvex::gui {

/// The menu identifiers of Find, of the editor's font in Preferences, and of the main window's
/// commands whose keys the editor passes on.
inline constexpr int kFindId = 1014;
inline constexpr int kFontId = 1361;
inline constexpr int kDomainReviewId = 1002;
inline constexpr int kShowPlotsId = 1005;

class EditPage : public wxStyledTextCtrl {
 public:
  /// `edit_menu` makes the context menu: a new Edit menu, as the menu bar has it.
  EditPage(wxWindow* parent, bool is_script, std::function<wxMenu*()> edit_menu);
  ~EditPage() override;

  /// Reads the file; under -U a script's tabs are first expanded in the file itself. False, with
  /// an empty text, when the file could not be read.
  bool loadfile(const std::string& path);
  /// Whether the last load read its file.
  bool read() const { return read_; }
  /// Writes the text to the file it was loaded from. False, after telling the user, on failure.
  bool savefile();
  bool savefile_as(const std::string& path);
  bool modified() const { return const_cast<EditPage*>(this)->GetModify(); }
  /// Offers to save changed text. False when the user keeps the page open.
  bool oktoclose();
  /// Shows a place in the text; lines and columns count from 1, columns in characters.
  void select_place(int line, int first_column, int last_column);
  /// Applies the editor font and colours of the settings.
  void setstyles();

  /// Select All, Undo, Redo, Cut, Copy, Paste and Find, by the toolkit's identifiers.
  void edit_command(int id);
  /// Opens the find and replace box, or closes it when it is open.
  void toggle_find();
  /// Selects the next match; shows "No More Matches." when there is none.
  void find(const std::string& text, int flags);
  /// Replaces a match that the last search selected.
  void replace_selection(const std::string& text);
  void find_then_replace(const std::string& find_text, const std::string& text, int flags);
  void replace_all(const std::string& find_text, const std::string& text, int flags);

  const std::string& path() const { return path_; }
  void set_path(const std::string& path) { path_ = path; }
  bool is_script() const { return is_script_; }

  /// What the find box shows when it opens again.
  struct FindData {
    int flags = FindFlags::down;
    std::string find;
    std::string replace;
  } find_data;

 private:
  void colour_text();
  void on_key(wxKeyEvent& event);
  void on_char_added(wxStyledTextEvent& event);
  void on_context_menu(wxContextMenuEvent& event);

  std::string path_;
  bool is_script_;
  std::function<wxMenu*()> edit_menu_;
  bool read_ = false;
  bool match_selected_ = false;
  wxWeakRef<wxWindow> find_box_;
};

/// Writes `bytes` beside `path` and renames the copy over it, so that a failed write leaves the
/// file as it was. False on failure.
bool replace_file(const std::string& path, const std::string& bytes);
/// `text` with each tab expanded to spaces up to the next multiple of `width` columns.
std::string expand_tabs(const std::string& text, int width);

}  // namespace quorvex::gui
