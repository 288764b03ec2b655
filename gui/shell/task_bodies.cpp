#include "gui/shell/task_bodies.h"

#include "baselib/runtime/errors.h"
#include "baselib/runtime/thread_context.h"
#include "gui/base/dialogs.h"
#include "gui/shell/main_window.h"
#include "gui/shell/page_item.h"
#include "gui/shell/page_stack.h"
#include "gui/shell/shell_windows.h"

namespace quorvex::gui {
namespace {

PageItem* page_of(const TaskArgs& args) { return static_cast<PageItem*>(args.p1); }

/// Runs `act` with the notebook, unless the program is past its end.
template <class Act>
void with_pages(Act&& act) {
  if (PageStack* pages = notebook()) act(*pages);
}

template <class Act>
void with_window(Act&& act) {
  if (MainWindow* window = main_window()) act(*window);
}

constexpr TaskTable make_table() {
  TaskTable table{};
  auto set = [&table](TaskCode code, TaskBody body) { table[static_cast<int>(code)] = body; };
  set(TaskCode::newfile,
      [](const TaskArgs&) { with_window([](MainWindow& w) { w.new_script(); }); });
  set(TaskCode::openfile,
      [](const TaskArgs& a) { with_window([&](MainWindow& w) { w.open_file_dialog(a.i1); }); });
  set(TaskCode::savefile,
      [](const TaskArgs& a) { with_window([&](MainWindow& w) { w.save_page(page_of(a)); }); });
  set(TaskCode::saveasfile,
      [](const TaskArgs& a) { with_window([&](MainWindow& w) { w.save_page_as(page_of(a)); }); });
  set(TaskCode::closefile,
      [](const TaskArgs& a) { with_pages([&](PageStack& p) { p.close_file(page_of(a)); }); });
  set(TaskCode::viewfile, [](const TaskArgs&) {
    with_window([](MainWindow& w) { w.open_file_dialog(1); });
    with_pages([](PageStack& p) { p.last_filter = 0; });
  });
  set(TaskCode::runjob, [](const TaskArgs& a) {
    with_pages([&](PageStack& p) { p.run_job(page_of(a), a.i1 > 0); });
  });
  set(TaskCode::closejob, [](const TaskArgs& a) {
    with_pages([&](PageStack& p) {
      if (PageItem* page = p.find_job(static_cast<const JobState*>(a.p1))) p.close_job(page);
    });
  });
  set(TaskCode::editmode,
      [](const TaskArgs& a) { with_pages([&](PageStack& p) { p.edit_mode(page_of(a), a.i1); }); });
  set(TaskCode::setbutton, [](const TaskArgs& a) {
    with_pages([&](PageStack& p) { p.set_button_state(page_of(a), a.i1); });
  });
  set(TaskCode::exitall, [](const TaskArgs&) { with_pages([](PageStack& p) { p.exit_all(); }); });
  set(TaskCode::hidepanel,
      [](const TaskArgs& a) { with_pages([&](PageStack& p) { p.hide_tab(page_of(a)); }); });
  set(TaskCode::stopmenu, [](const TaskArgs&) { Exec_Error("StopMenu Task"); });
  set(TaskCode::batchrun, [](const TaskArgs& a) {
    bool& started = *static_cast<bool*>(a.p3);
    with_pages([&](PageStack& p) {
      started = p.batch_run(*static_cast<const std::string*>(a.p1),
                            *static_cast<JobState*>(a.p2)) != nullptr;
    });
  });
  set(TaskCode::activetab, [](const TaskArgs& a) {
    with_pages([&](PageStack& p) { p.active_tab(page_of(a), a.i1 > 0); });
  });
  set(TaskCode::parserror, [](const TaskArgs& a) {
    page_of(a)->catch_parse_error(*static_cast<const TextLoc*>(a.p2),
                                  *static_cast<ParseReport*>(a.p3));
  });
  // The heap of this program keeps no summary of its own.
  set(TaskCode::heapsummary, [](const TaskArgs& a) { *static_cast<unsigned char*>(a.p3) = 1; });
  set(TaskCode::heapdump, [](const TaskArgs&) {});
  set(TaskCode::dialog, show_box_task);
  set(TaskCode::closedialog, close_box_task);
  set(TaskCode::getdouble, [](const TaskArgs& a) {
    get_double(*static_cast<double*>(a.p1), *static_cast<const std::string*>(a.p2),
               *static_cast<const std::string*>(a.p3));
  });
  set(TaskCode::saveifmodified, [](const TaskArgs& a) {
    with_pages([&](PageStack& p) { p.save_if_modified(*static_cast<const std::string*>(a.p1)); });
  });
  return table;
}

constexpr TaskTable kBodies = make_table();

}  // namespace

const TaskTable& window_task_bodies() { return kBodies; }

bool coded_on_main(TaskCode code, const TaskArgs& args) {
  if (!is_thread(kGuiThread)) return task_list().run(code, args);
  const TaskBody body = kBodies[static_cast<int>(code)];
  if (body) body(args);
  return body != nullptr;
}

}  // namespace quorvex::gui
