#include "gui/shell/gui_front_end.h"

#include "baselib/runtime/thread_context.h"
#include "engine/host/task_list.h"
#include "engine/job/pde_thread.h"
#include "gui/base/dialogs.h"
#include "gui/editor/editor_style.h"
#include "gui/shell/page_item.h"
#include "gui/shell/page_stack.h"
#include "gui/shell/shell_windows.h"
#include "gui/shell/task_bodies.h"

namespace quorvex::gui {

void GuiFrontEnd::okdlg(Text caption, Text message) { gui::okdlg(nullptr, caption, message); }

void GuiFrontEnd::warningdlg(Text caption, Text message) {
  gui::warningdlg(nullptr, caption, message);
  say_unboxed("Warning", caption, message);
}

void GuiFrontEnd::errordlg(Text caption, Text message) {
  gui::errordlg(nullptr, caption, message);
  say_unboxed("Halt", caption, message);
}

bool GuiFrontEnd::confirmdlg(Text caption, Text question, bool by_default) {
  return gui::confirmdlg(nullptr, caption, question, {by_default});
}

void GuiFrontEnd::continuedlg(Text caption, Text message) {
  gui::continuedlg(nullptr, caption, message);
}

int GuiFrontEnd::yesnodlg(Text caption, Text message, Text label1, Text label2, Text label3) {
  return gui::yesnodlg(nullptr, caption, message, label1, label2, label3);
}

bool GuiFrontEnd::get_double(double& value, Text caption, Text prompt) {
  return gui::get_double(value, caption, prompt);
}

bool GuiFrontEnd::start_batch_entry(Text path, JobState& master) {
  bool started = false;
  task_list().run(TaskCode::batchrun,
                  TaskArgs{.p1 = const_cast<std::string*>(&path), .p2 = &master, .p3 = &started});
  return started;
}

void GuiFrontEnd::job_closed(JobState& job, bool failed) {
  if (failed) note_failure();
  task_list().push(TaskCode::closejob, TaskArgs{.p1 = &job});
}

void GuiFrontEnd::exit_all() { task_list().push(TaskCode::exitall, TaskArgs{}); }

void GuiFrontEnd::save_if_modified(Text path) {
  // The editor belongs to the main thread.
  coded_on_main(TaskCode::saveifmodified, TaskArgs{.p1 = const_cast<std::string*>(&path)});
}

std::optional<EditorFont> GuiFrontEnd::editor_font() { return editor_font_choice(); }

void GuiFrontEnd::set_editor_font(const EditorFont& font) { gui::set_editor_font(font); }

}  // namespace quorvex::gui
