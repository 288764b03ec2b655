#include "gui/viewer/export_dialog.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <iterator>

#include "gui/base/text_convert.h"
#include "gui/viewer/export_settings.h"

namespace quorvex::gui {
namespace {

enum ControlId : int {
  png_button = 1301,
  tiff_button = 1302,
  jpeg_button = 1303,
  eps_button = 1305,
  size_slider = 1307,
  first_pen = 1308,
  ok_button = 5100,
  cancel_button = 5101,
};

struct FormatButton {
  int id;
  const char* label;
  PictureFormat format;
};

constexpr FormatButton kFormats[] = {{png_button, "PNG", PictureFormat::png},
                                     {tiff_button, "TIFF", PictureFormat::tiff},
                                     {jpeg_button, "JPEG", PictureFormat::jpeg},
                                     {eps_button, "EPS", PictureFormat::eps}};

constexpr const char* kPens[] = {"Thin", "0.001", "0.002", "0.003", "0.004"};

class ExportDialog : public wxDialog {
 public:
  ExportDialog(wxWindow* parent, const std::string& title, double aspect)
      : wxDialog(parent, wxID_ANY, to_wx(title), wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE),
        aspect_(aspect > 0 ? aspect : 4.0 / 3) {
    ExportSettings& settings = export_settings();
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* formats = new wxStaticBoxSizer(wxVERTICAL, this, "format");
    for (const FormatButton& button : kFormats) {
      auto* radio =
          new wxRadioButton(formats->GetStaticBox(), button.id, button.label, wxDefaultPosition,
                            wxDefaultSize, button.id == png_button ? wxRB_GROUP : 0);
      radio->SetValue(button.format == settings.format);
      radio->Bind(wxEVT_RADIOBUTTON,
                  [format = button.format](wxCommandEvent&) { export_settings().format = format; });
      formats->Add(radio, 0, wxALL, 2);
    }
    column->Add(formats, 0, wxALL | wxEXPAND, 5);

    auto* size = new wxStaticBoxSizer(wxVERTICAL, this, "Size");
    size_text_ = new wxStaticText(size->GetStaticBox(), wxID_ANY, "Wide x High");
    size_text_->SetFont(wxFont(16, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    settings.set_steps(settings.width / ExportSettings::kWidthStep, aspect_);
    size_text_->SetLabel(wxString::Format("%d x %d", settings.width, settings.height));
    size->Add(size_text_, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 4);
    auto* slider =
        new wxSlider(size->GetStaticBox(), size_slider, settings.width / ExportSettings::kWidthStep,
                     0, ExportSettings::kMostSteps, wxDefaultPosition, wxSize(240, -1));
    slider->Bind(wxEVT_SLIDER, [this](wxCommandEvent& event) { resize(event.GetInt()); });
    size->Add(slider, 0, wxALL | wxEXPAND, 4);
    column->Add(size, 0, wxALL | wxEXPAND, 5);

    auto* pens = new wxStaticBoxSizer(wxVERTICAL, this, "Pen");
    for (int k = 0; k < static_cast<int>(std::size(kPens)); ++k) {
      auto* radio = new wxRadioButton(pens->GetStaticBox(), first_pen + k, kPens[k],
                                      wxDefaultPosition, wxDefaultSize, k == 0 ? wxRB_GROUP : 0);
      radio->SetValue(k == settings.pen);
      radio->Bind(wxEVT_RADIOBUTTON, [k](wxCommandEvent&) { export_settings().pen = k; });
      pens->Add(radio, 0, wxALL, 2);
    }
    column->Add(pens, 0, wxALL | wxEXPAND, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, ok_button, "OK");
    auto* cancel = new wxButton(this, cancel_button, "Cancel");
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(1); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(0); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(0); });
    SetEscapeId(cancel_button);
    SetAffirmativeId(ok_button);
    ok->SetDefault();
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(cancel, 0, wxALL, 5);
    column->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizerAndFit(column);
    ok->SetFocus();
  }

 private:
  void resize(int steps) {
    ExportSettings& settings = export_settings();
    settings.set_steps(steps, aspect_);
    size_text_->SetLabel(wxString::Format("%4d x %d", settings.width, settings.height));
    Layout();
  }

  double aspect_;
  wxStaticText* size_text_;
};

}  // namespace

bool ask_export(wxWindow* parent, const std::string& title, double aspect) {
  ExportDialog dialog(parent, title, aspect);
  dialog.CentreOnParent();
  return dialog.ShowModal() > 0;
}

}  // namespace quorvex::gui
