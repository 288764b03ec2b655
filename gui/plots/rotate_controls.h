// Sliders that turn the three-dimensional view of one pane, with an orientation cube that follows
// them at once. While they are up the page's pane grid holds the job's plot lock, so the engine
// draws no plots meanwhile.
#pragma once

#include <wx/panel.h>

#include "graphics/drawing.h"

class wxButton;
class wxSlider;
class wxBoxSizer;

namespace quorvex::gui {

class PlotPane;

/// Where the controls sit: it shows the view pane in place of the mesh pane while they are up.
class RotationHost {
 public:
  virtual ~RotationHost() = default;
  virtual void show_rotation(bool active) = 0;
};

/// Live redraw, with which new controls start.
inline constexpr bool kInitialLiveRedraw = true;

class RotateControls : public wxPanel {
 public:
  enum : int {
    kSwitchId = 1331,
    kPolarId = 1332,
    kAzimuthId = 1333,
    kRedrawId = 1334,
    kCloseId = 1335,
  };

  RotateControls(wxWindow* parent, PlotPane& view_pane, RotationHost& host);

  PlotPane& view_pane;
  /// The pane being turned; null until the controls first start.
  PlotPane* pane = nullptr;
  bool active = false;
  bool live = kInitialLiveRedraw;

  /// Binds the controls to a pane at the given angles in whole degrees and shows them.
  void start(PlotPane& target, int polar, int azimuth);
  /// Draws the cube for the angles in whole degrees into the view pane.
  void set_orientation(int polar, int azimuth);
  /// Closes the controls and releases the plot lock that the pane grid holds for them.
  void cancel();
  /// Forgets the pane, whose plot is going; closes the controls first when they are up.
  void forget_pane();

  int polar() const;
  int azimuth() const;
  wxButton& redraw_button() const { return *redraw_button_; }
  wxButton& switch_button() const { return *switch_button_; }

 private:
  void redraw_evt(wxCommandEvent& event);
  void switch_evt(wxCommandEvent& event);
  void slider_evt(wxScrollEvent& event);
  void show_mode();

  RotationHost& host_;
  Drawing cube_;
  wxSlider* polar_slider_;
  wxSlider* azimuth_slider_;
  wxButton* redraw_button_;
  wxButton* close_button_;
  wxButton* switch_button_;
};

}  // namespace quorvex::gui
