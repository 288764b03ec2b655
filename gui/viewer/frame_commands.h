// The View menu's commands that step through, play and export the frames of a plot file.
#pragma once

class wxWindow;

namespace quorvex {
class ViewThread;
}

namespace quorvex::gui {

class ViewPage;

/// The View menu's frame commands, by their menu identifiers.
enum FrameCommand : int {
  next_frame = 1015,
  back_frame = 1016,
  first_frame = 1017,
  last_frame = 1018,
  select_frame = 1019,
  movie = 1020,
  export_movie = 1021,
  frame_delay = 1022,
  stop_movie = 1023,
};

/// Whether `id` is one of the frame commands.
bool is_frame_command(int id);
/// Carries out a frame command on a plot file's viewer and its page; nothing unless both are given.
void frame_command(int id, ViewThread* viewer, ViewPage* page, wxWindow* main_window);

}  // namespace quorvex::gui
