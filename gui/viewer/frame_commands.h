// The View menu's commands that step through, play and export the frames of a plot file.
#pragma once

class wxWindow;

namespace quorvex::gui {

class PageItem;

/// Whether `id` is one of the frame commands.
bool is_frame_command(int id);
/// Carries out a frame command on `page`; nothing unless the page views a plot file.
void frame_command(int id, PageItem* page, wxWindow* main_window);

}  // namespace quorvex::gui
