// The settings box: engine defaults and start-up on one page, the editor's font and colours on
// the other.
#pragma once

#include <wx/dialog.h>

#include <memory>

class wxNotebook;

namespace quorvex::gui {

/// The page that Preferences opens on: the one shown at the last Apply.
int preferences_page();

class Preferences : public wxDialog {
 public:
  /// `page` 0 is General Settings, 1 Font Settings.
  Preferences(wxWindow* parent, const wxString& title, int page);
  ~Preferences() override;

  /// Stores the values, restyles the editors and writes the settings file.
  void apply();
  /// Whether the controls differ from the settings.
  bool changed() const;

 private:
  struct Controls;
  std::unique_ptr<Controls> controls_;
  wxNotebook* notebook_;
};

/// The thread count that Apply stores for a typed value: at least 1, at most 24.
int clamp_threads(unsigned long typed);

}  // namespace quorvex::gui
