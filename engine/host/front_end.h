// What the engine asks of the program it runs in.
#pragma once

#include <optional>
#include <string>

#include "engine/host/job_state.h"

namespace quorvex {

struct EditorFont {
  int size = 0;    ///< points
  int weight = 0;  ///< the toolkit's weight number
  bool italic = false;
  std::string face;

  bool operator==(const EditorFont&) const = default;
};

/// One per process. Every operation may be called from any thread; an implementation that needs
/// the main thread goes through the task list. The default bodies are a user who is not there.
/// An empty caption stands for the product name.
class FrontEnd {
 public:
  using Text = const std::string&;
  virtual ~FrontEnd() = default;

  /// Without windows there are no delays and no questions between stages or batch entries.
  virtual bool has_windows() const { return false; }

  virtual void okdlg(Text /*caption*/, Text /*message*/) {}
  virtual void warningdlg(Text /*caption*/, Text /*message*/) {}
  virtual void errordlg(Text /*caption*/, Text /*message*/) {}
  virtual bool confirmdlg(Text /*caption*/, Text /*question*/, bool by_default) {
    return by_default;
  }
  /// Returns when the user goes on; throws `stop_quit` when the run is abandoned.
  virtual void continuedlg(Text /*caption*/, Text /*message*/) {}
  /// The number of the answer chosen, from 1.
  virtual int yesnodlg(Text /*caption*/, Text /*message*/, Text /*label1*/, Text /*label2*/,
                       Text /*label3*/) {
    return 1;
  }
  /// Lets the user change `value`; false when nobody was asked.
  virtual bool get_double(double& /*value*/, Text /*caption*/, Text /*prompt*/) { return false; }

  /// Makes a job for one entry of a BATCH list and starts it with `PDEThread::run_as_slave`.
  /// False when the job could not be made.
  virtual bool start_batch_entry(Text /*path*/, JobState& /*master*/) { return false; }
  /// The last act of every job thread. The program then destroys the job on another thread,
  /// which also lets a waiting batch master go on.
  virtual void job_closed(JobState& /*job*/, bool /*failed*/) {}
  virtual void exit_all() {}

  /// Writes an editor's unsaved text to `path` before the engine reads that file.
  virtual void save_if_modified(Text /*path*/) {}
  virtual std::optional<EditorFont> editor_font() { return std::nullopt; }
  virtual void set_editor_font(const EditorFont& /*font*/) {}
};

FrontEnd& front_end();

/// Installs a front end for its own lifetime. No job may outlive it.
class FrontEndScope {
 public:
  explicit FrontEndScope(FrontEnd& front_end);
  ~FrontEndScope();
  FrontEndScope(const FrontEndScope&) = delete;
  FrontEndScope& operator=(const FrontEndScope&) = delete;

 private:
  FrontEnd* previous_;
};

}  // namespace quorvex
