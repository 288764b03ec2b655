// The progress gauge of a side panel: a framed bar whose caption names the engine's phase.
#pragma once

#include <wx/panel.h>

#include <string>

#include "gui/status/progress_state.h"

class wxGauge;
class wxStaticBox;

namespace quorvex::gui {

class Progress : public wxPanel {
 public:
  explicit Progress(wxWindow* side_panel);

  // Any thread. A hold and a release reach the main thread and are waited for; starts, updates,
  // increments and idles change the state where they are called, and the tick shows them, so
  // that a run of many short phases never waits for the windows.
  void start(const std::string& text, int total, bool percent);
  void update(int position) { state.update(position); }
  void increment(int steps) { state.increment(steps); }
  void idle() { state.apply(ProgressMode::idle, {}, 0); }
  void hold(const std::string& text);
  void release();

  /// Main thread: applies one report, and shows the gauge on a start.
  void GUIprogress(ProgressMode mode, const std::string& text, std::int64_t value);
  /// Main thread, from the side panel's tick: copies the caption and the bar to the windows.
  void show_state();

  ProgressState state;

 private:
  void report(ProgressMode mode, const std::string& text, std::int64_t value);

  wxStaticBox* frame_;
  wxGauge* gauge_;
};

}  // namespace quorvex::gui
