// A front end and a job view that note what the engine tells a user, and answer as a test says.
#pragma once

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/host/front_end.h"

namespace quorvex {

/// Lines of the form "kind: text", from any thread.
class Recording {
 public:
  std::vector<std::string> events() const {
    const std::lock_guard lock{mutex_};
    return events_;
  }
  /// The number of events that contain `part`.
  int count(const std::string& part) const {
    const auto all = events();
    return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const std::string& event) {
      return event.find(part) != std::string::npos;
    }));
  }

 protected:
  void note(const std::string& kind, const std::string& text) {
    const std::lock_guard lock{mutex_};
    events_.push_back(kind + ": " + text);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

/// It is the process's front end for as long as it lives.
class RecordingFrontEnd : public FrontEnd, public Recording {
 public:
  bool windows = false;
  std::optional<bool> answer;  ///< to every question; unset takes the default and goes on

  bool has_windows() const override { return windows; }
  void okdlg(Text, Text message) override { note("ok", message); }
  void warningdlg(Text, Text message) override { note("warning", message); }
  void errordlg(Text, Text message) override { note("error", message); }
  bool confirmdlg(Text, Text question, bool by_default) override {
    note("confirm", question);
    return answer.value_or(by_default);
  }
  void continuedlg(Text, Text message) override {
    note("continue", message);
    if (!answer.value_or(true)) throw RTException::from_code(stop_quit);
  }

 private:
  FrontEndScope installed_{*this};
};

class RecordingView : public JobView, public Recording {
 public:
  bool editable = false;
  std::vector<StatusLine> status;       ///< as last replaced
  std::map<int, std::string> captions;  ///< by pane

  bool show_parse_error(const TextLoc& where, Text message) override {
    note("parse error at line " + std::to_string(where.start_line), message);
    return editable;
  }
  void show_run_error(Text, Text message, bool) override { note("run error", message); }
  void run_done(Text line) override { note("done", line); }
  void create_panes(int count) override { note("panes", std::to_string(count)); }
  void set_caption(int pane, Text caption) override { captions[pane] = caption; }
  void start_progress(Text phase, int, bool) override { note("progress", phase); }
  int report_line(int line, const std::string* label, const std::string* text,
                  bool locked) override {
    const std::lock_guard lock{status_mutex_};
    check_lock(locked);
    const int count = static_cast<int>(status.size());
    if (line > count) return 0;
    if (line <= 0) {
      status.push_back({label ? *label : "", text ? *text : ""});
      return count + 1;
    }
    if (label) status[line - 1].label = *label;
    if (text) status[line - 1].text = *text;
    return line;
  }
  void clear_report(int first, bool locked) override {
    const std::lock_guard lock{status_mutex_};
    check_lock(locked);
    status.resize(std::min<std::size_t>(status.size(), std::max(first, 1) - 1));
  }
  void lock_status(const char*) override {
    const std::lock_guard lock{status_mutex_};
    lock_misuses += status_held_;
    status_held_ = true;
  }
  void unlock_status() override {
    const std::lock_guard lock{status_mutex_};
    status_held_ = false;
  }

  /// Calls whose `locked` flag said the opposite of what the caller held: with the real lines'
  /// lock each would deadlock or race.
  int lock_misuses = 0;

 private:
  void check_lock(bool locked) { lock_misuses += locked != status_held_; }

  std::mutex status_mutex_;
  bool status_held_ = false;
};

}  // namespace quorvex
