#include "gui/editor/edit_page.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "baselib/runtime/identity.h"
#include "engine/host/launch_options.h"
#include "gui/shell/dialogs.h"
#include "gui/shell/text_convert.h"

namespace quorvex::gui {
namespace {

std::optional<std::string> read_bytes(const std::string& path) {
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
  const std::string copy = path + ".xtab";
  std::FILE* file = std::fopen(copy.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) {
    std::remove(copy.c_str());
    return false;
  }
  std::error_code error;
  std::filesystem::rename(copy, path, error);
  if (error) std::remove(copy.c_str());
  return !error;
}

EditPage::EditPage(wxWindow* parent, bool is_script)
    : wxStyledTextCtrl(parent, wxID_ANY, wxDefaultPosition, parent->GetClientSize(),
                       wxVSCROLL | wxBORDER_SUNKEN, "stcwindow"),
      is_script_(is_script) {
  setstyles();
  Bind(wxEVT_STC_STYLENEEDED,
       [this](wxStyledTextEvent& event) { colour_text(event.GetPosition()); });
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
  return bytes.has_value();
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
  if (answer == 1) return savefile();
  return answer != 3;
}

void EditPage::select_place(int line, int first_column, int last_column) {
  SetFocus();
  const int start = static_cast<int>(FindColumn(line - 1, std::max(first_column - 1, 0)));
  const int end = static_cast<int>(FindColumn(line - 1, std::max(last_column, first_column)));
  SetSelection(start, end);
  EnsureCaretVisible();
}

void EditPage::setstyles() {
  StyleClearAll();
  SetLexer(wxSTC_LEX_CONTAINER);
  SetViewEOL(false);
  SetIndentationGuides(wxSTC_IV_NONE);
  SetEdgeMode(wxSTC_EDGE_NONE);
  SetViewWhiteSpace(wxSTC_WS_INVISIBLE);
  SetOvertype(false);
  SetReadOnly(false);
  SetWrapMode(wxSTC_WRAP_NONE);
  const wxFont font(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE));
  StyleSetFont(wxSTC_STYLE_DEFAULT, font);
  StyleSetForeground(wxSTC_STYLE_DEFAULT, *wxBLACK);
  StyleSetBackground(wxSTC_STYLE_DEFAULT, *wxWHITE);
  StyleClearAll();
  SetTabWidth(4);
  SetUseTabs(false);
  SetTabIndents(true);
  SetBackSpaceUnIndents(true);
  SetIndent(4);
  SetLayoutCache(wxSTC_CACHE_PAGE);
}

void EditPage::colour_text(int end) {
  const int start = PositionFromLine(LineFromPosition(GetEndStyled()));
  StartStyling(start);
  SetStyling(end - start, 0);
}

}  // namespace quorvex::gui
