#include "gui/editor/find_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>

#include "gui/base/text_convert.h"
#include "gui/editor/edit_page.h"

namespace quorvex::gui {
namespace {

enum ButtonId {
  find_next_id = 1352,
  replace_id = 1381,
  replace_all_id = 1382,
  find_replace_id = 1383
};

class FindReplaceDialog : public wxDialog {
 public:
  explicit FindReplaceDialog(EditPage& editor)
      : wxDialog(&editor, wxID_ANY,
                 "Find and Replace <" +
                     to_wx(std::filesystem::path(editor.path()).stem().string()) + ">",
                 wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "dialog"),
        editor_(editor) {
    const EditPage::FindData& data = editor.find_data;
    auto* left = new wxBoxSizer(wxVERTICAL);
    // Both labels take the width of the wider one, so that the fields line up.
    const int label_width =
        std::max({75, GetTextExtent("Find text :").x, GetTextExtent("Replace with :").x});
    auto row = [&](const char* label, const std::string& text) {
      auto* line = new wxBoxSizer(wxHORIZONTAL);
      auto* caption = new wxStaticText(this, wxID_ANY, label);
      caption->SetMinSize(wxSize(label_width, -1));
      line->Add(caption, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
      auto* field = new wxTextCtrl(this, wxID_ANY, to_wx(text));
      field->SetMinSize(wxSize(150, -1));
      line->Add(field, 1, wxALL, 5);
      left->Add(line, 0, wxEXPAND | wxALL, 5);
      return field;
    };
    find_ = row("Find text :", data.find);
    replace_ = row("Replace with :", data.replace);
    auto* options =
        new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, "Options : ", wxDefaultPosition,
                                             wxDefaultSize, 0, "groupBox"),
                             wxVERTICAL);
    auto check = [&](const char* label, bool on) {
      auto* box = new wxCheckBox(options->GetStaticBox(), wxID_ANY, label, wxDefaultPosition,
                                 wxDefaultSize, 0, wxDefaultValidator, "check");
      box->SetValue(on);
      options->Add(box, 0, wxALL, 5);
      return box;
    };
    whole_ = check("Whole words only", data.flags & FindFlags::whole_word);
    case_ = check("Case sensitive", data.flags & FindFlags::match_case);
    backward_ = check("Search Backward", !(data.flags & FindFlags::down));
    left->Add(options, 0, wxEXPAND | wxALL, 25);

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    auto button = [&](int id, const char* label) {
      auto* made = new wxButton(this, id, label, wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "button");
      made->SetMinSize(wxSize(std::max(100, made->GetBestSize().x), -1));
      buttons->Add(made, 0, wxEXPAND | wxALL, 5);
    };
    button(find_next_id, "Find Next");
    button(replace_id, "Replace");
    buttons->AddSpacer(5);
    button(find_replace_id, "Find->Replace");
    button(replace_all_id, "Replace All");
    buttons->AddSpacer(5);
    button(wxID_CLOSE, "Close");

    auto* all = new wxBoxSizer(wxHORIZONTAL);
    all->Add(left, 0, wxALL, 5);
    all->Add(buttons, 0, wxALL, 5);
    SetSizerAndFit(all);
    // Typing goes to the find text as soon as the box is shown.
    CallAfter([this] { find_->SetFocus(); });

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { editor_.find(text(find_), flags()); },
        find_next_id);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { editor_.replace_selection(text(replace_)); },
        replace_id);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
          editor_.find_then_replace(text(find_), text(replace_), flags());
        },
        find_replace_id);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) { editor_.replace_all(text(find_), text(replace_), flags()); },
        replace_all_id);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); }, wxID_CLOSE);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
  }

  ~FindReplaceDialog() override { editor_.find_data = {flags(), text(find_), text(replace_)}; }

 private:
  static std::string text(const wxTextCtrl* field) { return to_bytes(field->GetValue()); }
  int flags() const {
    return (whole_->GetValue() ? FindFlags::whole_word : 0) |
           (case_->GetValue() ? FindFlags::match_case : 0) |
           (backward_->GetValue() ? 0 : FindFlags::down);
  }

  EditPage& editor_;
  wxTextCtrl* find_;
  wxTextCtrl* replace_;
  wxCheckBox* whole_;
  wxCheckBox* case_;
  wxCheckBox* backward_;
};

}  // namespace

wxWindow* make_find_box(EditPage& editor) { return new FindReplaceDialog(editor); }

}  // namespace quorvex::gui
