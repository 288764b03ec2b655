#include "gui/shell/preferences.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/fontdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <optional>

#include "engine/host/settings.h"
#include "gui/base/dialogs.h"
#include "gui/editor/editor_style.h"
#include "gui/shell/page_stack.h"
#include "gui/shell/shell_windows.h"

namespace quorvex::gui {
namespace {

int remembered_page = 0;

enum Id { custom_font = 1361, custom_colours = 1362, first_colour = 1363 };

/// Pixels that the font field needs about its text; the toolkit's own measure of the field does
/// not follow a font set after it was made.
constexpr int kFieldMargin = 8;

/// 0 when the text is no number.
std::optional<unsigned long> typed_number(const wxString& text) {
  unsigned long value = 0;
  if (!text.ToULong(&value)) return std::nullopt;
  return value;
}

Settings::Rgb rgb_of(const wxColour& colour) {
  return {colour.Red(), colour.Green(), colour.Blue()};
}

}  // namespace

int preferences_page() { return remembered_page; }

int clamp_threads(unsigned long typed) {
  return static_cast<int>(std::clamp<unsigned long>(typed, 1, 24));
}

struct Preferences::Controls {
  wxTextCtrl* threads;
  wxChoice* order;
  wxCheckBox* consolidate;
  wxCheckBox* remember;
  wxCheckBox* autoload;
  wxCheckBox* autosave;
  wxCheckBox* use_font;
  wxCheckBox* use_colours;
  wxTextCtrl* font_field;
  std::array<wxTextCtrl*, 4> samples;
  wxFont font;
  /// The settings' own font until another is chosen: the shown font may stand for it with a face
  /// or numbers of its own where this machine has no font that takes them, and the settings
  /// keep what they hold for the machine that wrote them.
  std::optional<EditorFont> stored;
  EditorColours colours;

  EditorFont chosen_font() const { return stored ? *stored : from_font(font); }

  /// The field takes the height of the font that it shows.
  void show_font() {
    font_field->SetFont(font);
    font_field->SetValue(font_description(font));
    const wxSize text = font_field->GetTextExtent(font_field->GetValue());
    font_field->SetMinSize(wxSize(-1, text.y + kFieldMargin));
    for (wxWindow* window = font_field; window; window = window->GetParent()) {
      window->InvalidateBestSize();
      if (window->IsTopLevel()) {
        window->Layout();
        window->Fit();
        break;
      }
    }
  }
  void show_colours() {
    for (int i = 0; i < 4; ++i) {
      samples[i]->SetForegroundColour(colours[i]);
      samples[i]->Refresh();
    }
  }
};

Preferences::Preferences(wxWindow* parent, const wxString& title, int page)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "dialog"),
      controls_(std::make_unique<Controls>()) {
  Controls& c = *controls_;
  const Settings settings = config::current();
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  notebook_ = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "notebook");

  // General Settings.
  auto* general = new wxPanel(notebook_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto labelled = [&](const char* label, const char* tip, wxWindow* field, int border_sides) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* caption = new wxStaticText(general, wxID_ANY, label);
    caption->SetToolTip(tip);
    row->Add(caption, 0, wxALIGN_CENTER_VERTICAL | wxALL, 10);
    row->Add(field, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    column->Add(row, 0, border_sides, 15);
  };
  c.threads = new wxTextCtrl(general, wxID_ANY, wxString::Format("%d", settings.threads),
                             wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "text");
  c.threads->SetMinSize(
      wxSize(std::max(30, c.threads->GetSizeFromTextSize(c.threads->GetTextExtent("000")).x), -1));
  labelled("Default computation thread count : ",
           "Enter the default number of computation threads to use in a script (when not "
           "specified in the script)",
           c.threads, wxALL);
  const wxString orders[] = {"Linear (1)", "Quadratic (2)", "Cubic (3)"};
  c.order = new wxChoice(general, wxID_ANY, wxDefaultPosition, wxDefaultSize, 3, orders, 0,
                         wxDefaultValidator, "choice");
  c.order->SetSelection(std::clamp(settings.default_order, 1, 3) - 1);
  labelled("Default FEA interpolation order : ",
           "Enter the default FEA interpolation order to use in a script (when not specified in "
           "the script)",
           c.order, wxLEFT | wxRIGHT | wxBOTTOM);
  auto check = [&](const char* label, const char* tip, bool on) {
    auto* box = new wxCheckBox(general, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "check");
    box->SetValue(on);
    box->SetToolTip(tip);
    column->Add(box, 0, wxLEFT | wxRIGHT | wxBOTTOM, 20);
    return box;
  };
  c.consolidate = check("   Consolidate Quorvex output into subdirectory",
                        "Choose whether or not Quorvex will consolidate input/output in a "
                        "sub-directory named \"<pdename>_output\"",
                        settings.consolidate_output);
  c.remember = check("   Remember last window size and position",
                     "Choose whether or not Quorvex will start up with the previous window size "
                     "and position",
                     settings.remember_window);
  c.autoload = check("   Auto-load initial mesh file when possible",
                     "Choose whether or not Quorvex will automatically load the previously "
                     "generated initial mesh (file \"<pdename>_initalmesh.xfr\")",
                     settings.autoloadmesh);
  c.autosave = check("   Auto-save final transfer file",
                     "Choose whether or not Quorvex will automatically save a RESTART file \n "
                     "with final mesh and primary variables in the file "
                     "\"<pdename>_restart.xfr\"",
                     settings.autotransfer);
  general->SetSizer(column);

  // Font Settings.
  auto* fonts = new wxPanel(notebook_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
  auto* font_column = new wxBoxSizer(wxVERTICAL);
  c.font = editor_font();
  c.stored = settings.editor_font;
  c.colours = editor_colours();
  c.use_font = new wxCheckBox(fonts, custom_font, "   Use custom editor font");
  c.use_font->SetValue(settings.editor_font.has_value());
  font_column->Add(c.use_font, 0, wxTOP | wxLEFT | wxRIGHT, 20);
  auto* font_box = new wxStaticBoxSizer(wxHORIZONTAL, fonts, "Editor Font : ");
  c.font_field = new wxTextCtrl(font_box->GetStaticBox(), wxID_ANY, "", wxDefaultPosition,
                                wxDefaultSize, wxTE_READONLY | wxTE_RICH | wxBORDER_NONE);
  font_box->Add(c.font_field, 90, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  font_box->Add(10, 10, 10);
  auto* set_font = new wxButton(font_box->GetStaticBox(), custom_font, "Set");
  font_box->Add(set_font, 0, wxALL, 5);
  font_column->Add(font_box, 0, wxEXPAND | wxALL, 10);
  c.use_colours = new wxCheckBox(fonts, custom_colours, "   Use custom editor colors");
  c.use_colours->SetValue(settings.editor_colours.has_value());
  font_column->Add(c.use_colours, 0, wxTOP | wxLEFT | wxRIGHT, 20);
  auto* colour_box = new wxStaticBoxSizer(wxVERTICAL, fonts, "Editor Colors : ");
  auto* grid = new wxFlexGridSizer(4, 0, 5);
  const char* names[] = {"   Normal", "  Keyword", "   String", " Comment"};
  wxFont sample_font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  sample_font.SetWeight(wxFONTWEIGHT_BOLD);
  sample_font.SetPointSize(10);
  for (int i = 0; i < 4; ++i) {
    c.samples[i] = new wxTextCtrl(colour_box->GetStaticBox(), wxID_ANY, names[i], wxDefaultPosition,
                                  wxDefaultSize, wxTE_READONLY | wxTE_MULTILINE | wxBORDER_NONE);
    c.samples[i]->SetFont(sample_font);
    c.samples[i]->SetMinSize(
        c.samples[i]->GetSizeFromTextSize(c.samples[i]->GetTextExtent(" Comment ")));
    grid->Add(c.samples[i], 0, wxEXPAND);
  }
  for (int i = 0; i < 4; ++i)
    grid->Add(new wxButton(colour_box->GetStaticBox(), first_colour + i, "Set"), 0, wxEXPAND);
  colour_box->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 15);
  font_column->Add(colour_box, 0, wxEXPAND | wxALL, 10);
  fonts->SetSizer(font_column);
  c.show_font();
  c.show_colours();

  notebook_->AddPage(general, "General Settings", page == 0);
  notebook_->AddPage(fonts, "Font Settings", page == 1);
  sizer->Add(notebook_, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
  buttons->Add(cancel, 0, wxLEFT, 25);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, wxID_OK, "Apply"));
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, wxID_CLOSE, "Close"), 0, wxRIGHT, 25);
  cancel->SetDefault();
  sizer->Add(buttons, 0, wxEXPAND | wxALL, 5);
  SetSizerAndFit(sizer);
  CentreOnParent();

  auto choose_font = [this] {
    Controls& c = *controls_;
    wxFontData data;
    data.SetInitialFont(c.font);
    wxFontDialog chooser(notebook_, data);
    chooser.SetTitle("Select a new Editor Font");
    if (chooser.ShowModal() != wxID_OK) return;
    const wxFont chosen = chooser.GetFontData().GetChosenFont();
    if (!chosen.IsOk()) return;
    c.font = chosen;
    c.stored.reset();
    c.show_font();
    c.use_font->SetValue(true);
  };
  Bind(
      wxEVT_BUTTON, [choose_font](wxCommandEvent&) { choose_font(); }, custom_font);
  Bind(
      wxEVT_CHECKBOX,
      [this, choose_font](wxCommandEvent& event) {
        if (event.IsChecked()) return choose_font();
        controls_->font = default_editor_font();
        controls_->stored.reset();
        controls_->show_font();
      },
      custom_font);
  Bind(
      wxEVT_CHECKBOX,
      [this](wxCommandEvent& event) {
        if (event.IsChecked()) return;
        controls_->colours = default_editor_colours();
        controls_->show_colours();
      },
      custom_colours);
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent& event) {
        Controls& c = *controls_;
        const int i = event.GetId() - first_colour;
        wxColourData data;
        data.SetColour(c.colours[i]);
        wxColourDialog chooser(notebook_, &data);
        chooser.SetTitle("Select a new Editor Color");
        if (chooser.ShowModal() != wxID_OK) return;
        const wxColour chosen = chooser.GetColourData().GetColour();
        if (!chosen.IsOk()) return;
        c.colours[i] = chosen;
        c.show_colours();
        c.use_colours->SetValue(true);
      },
      first_colour, first_colour + 3);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { apply(); }, wxID_OK);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, wxID_CANCEL);
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        if (changed() &&
            confirmdlg(nullptr, "", "There are unsaved changes.\n Do you want to apply them?",
                       {true}))
          apply();
        EndModal(wxID_CLOSE);
      },
      wxID_CLOSE);
}

Preferences::~Preferences() = default;

void Preferences::apply() {
  const Controls& c = *controls_;
  const std::optional<unsigned long> threads = typed_number(c.threads->GetValue());
  config::change([&](Settings& settings) {
    if (threads) settings.threads = clamp_threads(*threads);
    settings.default_order = c.order->GetSelection() + 1;
    settings.consolidate_output = c.consolidate->GetValue();
    settings.remember_window = c.remember->GetValue();
    settings.autoloadmesh = c.autoload->GetValue();
    settings.autotransfer = c.autosave->GetValue();
    if (c.use_colours->GetValue()) {
      std::array<Settings::Rgb, 4> colours;
      for (int i = 0; i < 4; ++i) colours[i] = rgb_of(c.colours[i]);
      settings.editor_colours = colours;
    } else {
      settings.editor_colours.reset();
    }
    if (c.use_font->GetValue())
      settings.editor_font = c.chosen_font();
    else
      settings.editor_font.reset();
  });
  set_editor_font(config::current().editor_font);
  if (PageStack* pages = notebook()) pages->refresh_editors();
  config::write_config();
  remembered_page = notebook_->GetSelection();
}

bool Preferences::changed() const {
  const Controls& c = *controls_;
  const Settings settings = config::current();
  const unsigned long threads = typed_number(c.threads->GetValue()).value_or(0);
  if (threads != static_cast<unsigned long>(settings.threads)) return true;
  if (c.order->GetSelection() + 1 != settings.default_order) return true;
  if (c.consolidate->GetValue() != settings.consolidate_output ||
      c.remember->GetValue() != settings.remember_window ||
      c.autoload->GetValue() != settings.autoloadmesh ||
      c.autosave->GetValue() != settings.autotransfer)
    return true;
  if (c.use_colours->GetValue() != settings.editor_colours.has_value()) return true;
  if (settings.editor_colours)
    for (int i = 0; i < 4; ++i)
      if (rgb_of(c.colours[i]) != (*settings.editor_colours)[i]) return true;
  if (c.use_font->GetValue() != settings.editor_font.has_value()) return true;
  return settings.editor_font && c.chosen_font() != *settings.editor_font;
}

}  // namespace quorvex::gui
