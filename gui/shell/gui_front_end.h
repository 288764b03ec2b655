// The front end of the window program: boxes for the engine's questions, pages for its jobs.
#pragma once

#include <atomic>

#include "engine/host/front_end.h"

namespace quorvex::gui {

class GuiFrontEnd : public FrontEnd {
 public:
  bool has_windows() const override { return true; }
  void okdlg(Text caption, Text message) override;
  void warningdlg(Text caption, Text message) override;
  void errordlg(Text caption, Text message) override;
  bool confirmdlg(Text caption, Text question, bool by_default) override;
  void continuedlg(Text caption, Text message) override;
  int yesnodlg(Text caption, Text message, Text label1, Text label2, Text label3) override;
  bool get_double(double& value, Text caption, Text prompt) override;
  bool start_batch_entry(Text path, JobState& master) override;
  void job_closed(JobState& job, bool failed) override;
  /// A job could not be made, or a run of one failed.
  void note_failure() { failed_ = true; }
  bool any_failed() const { return failed_; }
  void exit_all() override;
  void save_if_modified(Text path) override;
  std::optional<EditorFont> editor_font() override;
  void set_editor_font(const EditorFont& font) override;

 private:
  std::atomic<bool> failed_ = false;
};

}  // namespace quorvex::gui
