#include "gui/editor/edit_page.h"

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "baselib/runtime/identity.h"
#include "baselib/runtime/platform.h"
#include "engine/host/launch_options.h"
#include "gui/base/dialogs.h"
#include "gui/base/text_convert.h"
#include "gui/editor/editor_style.h"
#include "gui/editor/find_dialog.h"
#include "gui/editor/script_colours.h"

namespace quorvex::gui {
namespace {

std::optional<std::string> read_bytes(const std::string& path) {
  if (!platform::is_plain_file(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

std::string expand_tabs(const std::string& text, int width) {
  std::string out;
  out.reserve(text.size());
  int column = 0;
  for (const char c : text) {
    if (c == '\t') {
      do {
        out += ' ';
        ++column;
      } while (column % width != 0);
    } else {
      out += c;
      column = c == '\n' ? 0 : column + 1;
    }
  }
  return out;
}

bool replace_file(const std::string& path, const std::string& bytes) {
  namespace fs = std::filesystem;
  // A linked script is written where the link points, and keeps its permissions: the copy goes
  // over the file itself, never over the link.
  std::error_code error;
  const fs::path resolved = fs::canonical(path, error);
  const std::string target = error ? path : resolved.string();
  const fs::perms kept = fs::status(target, error).permissions();
  const bool existed = !error && kept != fs::perms::unknown;
  const std::string copy = target + ".xtab";
  std::FILE* file = std::fopen(copy.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) {
    std::remove(copy.c_str());
    return false;
  }
  if (existed) fs::permissions(copy, kept & fs::perms::all, error);
  fs::rename(copy, target, error);
  if (error) std::remove(copy.c_str());
  return !error;
}

namespace {

/// The editor as a text to search in. Scintilla's search wants the range and flags as a target.
class EditorText : public SearchText {
 public:
  explicit EditorText(EditPage& editor) : editor_(editor) {}

  std::pair<int, int> selection() const override {
    return {static_cast<int>(editor_.GetSelectionStart()),
            static_cast<int>(editor_.GetSelectionEnd())};
  }
  void select(int start, int end) override {
    editor_.SetSelection(start, end);
    editor_.EnsureCaretVisible();
  }
  int length() const override { return static_cast<int>(editor_.GetLength()); }
  int search(int from, int to, const std::string& text, int flags) override {
    int component_flags = 0;
    if (flags & FindFlags::whole_word) component_flags |= wxSTC_FIND_WHOLEWORD;
    if (flags & FindFlags::match_case) component_flags |= wxSTC_FIND_MATCHCASE;
    editor_.SetSearchFlags(component_flags);
    editor_.SetTargetStart(from);
    editor_.SetTargetEnd(to);
    return editor_.SearchInTarget(to_wx(text));
  }
  void replace_selection(const std::string& text) override {
    editor_.ReplaceSelection(to_wx(text));
  }

 private:
  EditPage& editor_;
};

void message(wxWindow* parent, const wxString& text) {
  wxMessageBox(text, "Message", wxOK | wxCENTRE, parent);
}

}  // namespace

EditPage::EditPage(wxWindow* parent, bool is_script, std::function<wxMenu*()> edit_menu)
    : wxStyledTextCtrl(parent, wxID_ANY, wxDefaultPosition, parent->GetClientSize(),
                       wxVSCROLL | wxBORDER_SUNKEN, "stcwindow"),
      is_script_(is_script),
      edit_menu_(std::move(edit_menu)) {
  setstyles();
  Bind(wxEVT_STC_STYLENEEDED, [this](wxStyledTextEvent&) { colour_text(); });
  Bind(wxEVT_KEY_DOWN, &EditPage::on_key, this);
  Bind(wxEVT_STC_CHARADDED, &EditPage::on_char_added, this);
  Bind(wxEVT_CONTEXT_MENU, &EditPage::on_context_menu, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    if (GetClientSize().x >= 1) SetScrollWidth(GetClientSize().x);
    event.Skip();
  });
}

EditPage::~EditPage() {
  // The box keeps its texts in this editor as it goes, so it must go first.
  delete find_box_.get();
}

bool EditPage::loadfile(const std::string& path) {
  path_ = path;
  std::optional<std::string> bytes = read_bytes(path);
  if (bytes && is_script_ && launch_options().untab_width > 0 &&
      bytes->find('\t') != std::string::npos) {
    const std::string expanded = expand_tabs(*bytes, launch_options().untab_width);
    if (replace_file(path, expanded)) bytes = expanded;
  }
  SetText(bytes ? to_wx(*bytes) : wxString());
  EmptyUndoBuffer();
  SetSavePoint();
  setstyles();
  read_ = bytes.has_value();
  return read_;
}

bool EditPage::savefile() { return savefile_as(path_); }

bool EditPage::savefile_as(const std::string& path) {
  const wxCharBuffer text = GetTextRaw();
  if (!replace_file(path, std::string(text.data(), text.length()))) return false;
  if (path == path_) SetSavePoint();
  return true;
}

bool EditPage::oktoclose() {
  if (!modified()) return true;
  const int answer = yesnodlg(GetParent(), product_name,
                              path_ + " has been modified.\nDo you want to save the changes?",
                              "Yes", "No", "Cancel");
  if (answer == kFirstButton) return savefile();
  return answer != kBoxClosed;
}

void EditPage::select_place(int line, int first_column, int last_column) {
  SetFocus();
  // The engine reads a script without its byte-order mark, which the editor keeps as the first
  // character of the first line so that a save writes it back.
  const bool marked =
      line == 1 && GetCharAt(0) == 0xEF && GetCharAt(1) == 0xBB && GetCharAt(2) == 0xBF;
  const int shift = marked ? 1 : 0;
  // Columns count characters, a tab as one: not the places on the screen that FindColumn counts.
  const int line_start = PositionFromLine(line - 1);
  const int line_end = GetLineEndPosition(line - 1);
  const int length = CountCharacters(line_start, line_end);
  const auto place = [&](int characters) {
    return characters >= length ? line_end : PositionRelative(line_start, characters);
  };
  SetSelection(place(std::max(first_column - 1, 0) + shift),
               place(std::max(last_column, first_column) + shift));
  EnsureCaretVisible();
}

void EditPage::setstyles() {
  StyleClearAll();
  SetLexer(wxSTC_LEX_CONTAINER);
  const EditorColours colours = editor_colours();
  const wxFont font = editor_font();
  SetViewEOL(false);
  SetIndentationGuides(wxSTC_IV_NONE);
  SetEdgeMode(wxSTC_EDGE_NONE);
  SetViewWhiteSpace(wxSTC_WS_INVISIBLE);
  SetOvertype(false);
  SetReadOnly(false);
  SetWrapMode(wxSTC_WRAP_NONE);
  StyleSetFont(wxSTC_STYLE_DEFAULT, font);
  StyleSetForeground(wxSTC_STYLE_DEFAULT, *wxBLACK);
  StyleSetBackground(wxSTC_STYLE_DEFAULT, *wxWHITE);
  StyleSetForeground(wxSTC_STYLE_LINENUMBER, wxColour("DARK GREY"));
  StyleSetBackground(wxSTC_STYLE_LINENUMBER, *wxWHITE);
  StyleSetForeground(wxSTC_STYLE_INDENTGUIDE, wxColour("DARK GREY"));
  StyleClearAll();
  const wxColour by_style[10] = {colours[0], colours[2], colours[0], colours[1], colours[3],
                                 colours[3], colours[3], colours[3], colours[3], colours[3]};
  for (int style = 0; style < 10; ++style) {
    StyleSetFont(style, font);
    StyleSetForeground(style, by_style[style]);
  }
  SetTabWidth(4);
  SetUseTabs(false);
  SetTabIndents(true);
  SetBackSpaceUnIndents(true);
  SetIndent(4);
  SetVisiblePolicy(wxSTC_VISIBLE_SLOP | wxSTC_VISIBLE_STRICT, 1);
  SetXCaretPolicy(wxSTC_CARET_SLOP | wxSTC_CARET_STRICT | wxSTC_CARET_EVEN, 1);
  SetYCaretPolicy(wxSTC_CARET_SLOP | wxSTC_CARET_STRICT | wxSTC_CARET_EVEN, 1);
  CmdKeyClear(WXK_TAB, 0);
  SetLayoutCache(wxSTC_CACHE_PAGE);
  Colourise(0, -1);
}

void EditPage::colour_text() {
  const int length = static_cast<int>(GetLength());
  const char* text = GetCharacterPointer();
  std::vector<unsigned char> styles =
      colour_script(std::string_view(text ? text : "", text ? length : 0), script_keywords());
  StartStyling(0);
  if (!styles.empty())
    SetStyleBytes(static_cast<int>(styles.size()), reinterpret_cast<char*>(styles.data()));
}

void EditPage::on_key(wxKeyEvent& event) {
  // The component would take the keys of Show Plots and Domain Review to cut or duplicate a line;
  // they are the main window's, as in every other place.
  if (event.GetModifiers() == wxMOD_CONTROL &&
      (event.GetKeyCode() == 'L' || event.GetKeyCode() == 'D')) {
    const int command = event.GetKeyCode() == 'L' ? kShowPlotsId : kDomainReviewId;
    auto* frame = wxDynamicCast(wxGetTopLevelParent(this), wxFrame);
    if (frame && frame->GetMenuBar() && frame->GetMenuBar()->IsEnabled(command)) {
      wxCommandEvent chosen(wxEVT_MENU, command);
      frame->ProcessWindowEvent(chosen);
    }
    return;
  }
  if (event.GetKeyCode() != WXK_TAB) {
    event.Skip();
    return;
  }
  const int start = static_cast<int>(GetSelectionStart());
  ReplaceSelection("");
  InsertText(start, "\t");
  GotoPos(start + 1);
}

void EditPage::on_char_added(wxStyledTextEvent& event) {
  event.Skip();
  if (event.GetKey() != '\n') return;
  const int line = GetCurrentLine();
  if (line < 1) return;
  const int indent = GetLineIndentation(line - 1);
  if (indent == 0) return;
  SetLineIndentation(line, indent);
  GotoPos(GetLineIndentPosition(line));
}

void EditPage::on_context_menu(wxContextMenuEvent&) {
  const std::unique_ptr<wxMenu> menu(edit_menu_());
  // The editor's own commands; Font goes on to the main window.
  menu->Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
    if (event.GetId() == kFontId)
      event.Skip();
    else
      edit_command(event.GetId());
  });
  PopupMenu(menu.get());
}

void EditPage::edit_command(int id) {
  switch (id) {
    case wxID_SELECTALL: SetSelection(0, GetLength()); break;
    case wxID_UNDO:
      if (CanUndo()) Undo();
      break;
    case wxID_REDO:
      if (CanRedo()) Redo();
      break;
    case wxID_CUT:
      if (!GetReadOnly() && GetSelectionEnd() > GetSelectionStart()) Cut();
      break;
    case wxID_COPY:
      if (GetSelectionEnd() > GetSelectionStart()) Copy();
      break;
    case wxID_PASTE:
      if (CanPaste()) Paste();
      break;
    case kFindId: toggle_find(); break;
    default: break;
  }
}

void EditPage::toggle_find() {
  if (find_box_) {
    find_box_->Destroy();
    find_box_ = nullptr;
    return;
  }
  match_selected_ = false;
  find_box_ = make_find_box(*this);
  find_box_->Show();
}

void EditPage::find(const std::string& text, int flags) {
  EditorText editor(*this);
  match_selected_ = find_next(editor, text, flags);
  if (!match_selected_) message(this, "No More Matches.");
}

void EditPage::replace_selection(const std::string& text) {
  if (match_selected_) {
    const int start = static_cast<int>(GetSelectionStart());
    ReplaceSelection(to_wx(text));
    SetSelection(start, start + static_cast<int>(text.size()));
  }
  match_selected_ = false;
}

void EditPage::find_then_replace(const std::string& find_text, const std::string& text, int flags) {
  find(find_text, flags);
  replace_selection(text);
}

void EditPage::replace_all(const std::string& find_text, const std::string& text, int flags) {
  EditorText editor(*this);
  const int count = gui::replace_all(editor, find_text, text, flags, match_selected_);
  match_selected_ = false;
  message(this, wxString::Format("%d Matches replaced.", count));
}

}  // namespace quorvex::gui
