// What the window program's main thread does for each task code of the engine's task list.
#pragma once

#include <string>

#include "engine/host/task_list.h"

namespace quorvex {
struct TextLoc;
}

namespace quorvex::gui {

/// The window program's bodies. Arguments by code (pointers live with the waiting thread):
///
/// | code           | i1            | i2 | p1             | p2                 | p3              |
/// |----------------|---------------|----|----------------|--------------------|-----------------|
/// | newfile        |               |    |                |                    |                 |
/// | openfile       | filter        |    |                |                    |                 |
/// | savefile       |               |    | PageItem       |                    |                 |
/// | saveasfile     |               |    | PageItem       |                    |                 |
/// | closefile      |               |    | PageItem       |                    |                 |
/// | viewfile       |               |    |                |                    |                 |
/// | runjob         | review        |    | PageItem       |                    |                 |
/// | closejob       |               |    | JobState       |                    |                 |
/// | editmode       | mode bits     |    | PageItem       |                    |                 |
/// | setbutton      | mask          |    | PageItem       |                    |                 |
/// | exitall        |               |    |                |                    |                 |
/// | hidepanel      |               |    | PageItem       |                    |                 |
/// | stopmenu       | (never served: it raises "StopMenu Task")                                 |
/// | batchrun       |               |    | std::string    | JobState (master)  | bool (started)  |
/// | activetab      | running       |    | PageItem       |                    |                 |
/// | parserror      |               |    | PageItem       | const TextLoc      | ParseReport     |
/// | heapsummary    |               |    |                |                    | unsigned char   |
/// | heapdump       |               |    |                |                    |                 |
/// | dialog         |               |    | box request    |                    |                 |
/// | closedialog    |               |    | box request    |                    |                 |
/// | getdouble      |               |    | double         | const std::string  | const std::string
/// | | saveifmodified |               |    | std::string    |                    | |
///
/// The pane grid, the status panel and the plot lists send their requests with bodies of their
/// own, so their codes have no entry here; a coded request for them is an "Illegal Task".
const TaskTable& window_task_bodies();

/// Carries out a coded task on the main thread: at once when called there, else through the task
/// list, waiting for it. False when it failed.
bool coded_on_main(TaskCode code, const TaskArgs& args);

/// A parse error to show, and whether somebody can now edit the script.
struct ParseReport {
  std::string message;
  bool editable = false;
};

}  // namespace quorvex::gui
