// The rotation controls with the pane that shows their orientation cube, in a small window that
// floats over the lower left corner of the pane grid while they are up.
#pragma once

#include <wx/minifram.h>

#include "gui/plots/rotate_controls.h"

namespace quorvex::gui {

class PDEPanel;

class RotationDock : public wxMiniFrame, public RotationHost {
 public:
  explicit RotationDock(PDEPanel& panel);

  RotateControls& controls() const { return *controls_; }
  void show_rotation(bool active) override;

 private:
  PDEPanel& panel_;
  PlotPane* view_;
  RotateControls* controls_;
};

}  // namespace quorvex::gui
