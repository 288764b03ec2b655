// Replays display lists onto the toolkit's device contexts: a pane's window while it paints, a
// printout page, or a bitmap that is saved as a picture file.
#pragma once

#include <memory>
#include <string>

#include "graphics/pane.h"
#include "graphics/play_list.h"

class wxDC;

namespace quorvex::gui {

class ReplayTiming;
class ScreenReplay;

/// The extension of a bitmap format with its dot; empty for a format that is no bitmap.
const char* bitmap_extension(PictureFormat format);
/// The file that `exportbitmap` writes for a name: the extension is appended unless the name holds
/// it already somewhere, in any case.
std::string bitmap_file_name(const std::string& name, PictureFormat format);

/// One replay object serves one paint, page or bitmap; the device is width x height pixels.
/// Main thread only.
class WPlayList : public PlayList {
 public:
  using PlayList::PlayList;

  /// Replays the display chain of the list, when it has one. Leaves the list's replay mapping and
  /// plot map behind. A list found busy is reported in a box and replayed all the same. Throws on
  /// operations that screens cannot show (flood fills, images).
  void replay(DrawList& list, wxDC& dc);

  /// Draws the lists that exist into a white bitmap of this size, in the order given, and saves
  /// it under `bitmap_file_name`. A size below 1 or a file that cannot be written is reported in
  /// an error box and in the debug log; the result is then false.
  bool exportbitmap(const std::string& name, PictureFormat format, DrawList* plot_list,
                    DrawList* grid_list, DrawList* label_list);

  /// A replay of one list in steps, so that a long picture does not hold up the main thread
  /// between them. The list, the device context and the replay object must outlive it.
  class Steps {
   public:
    Steps(WPlayList& device, DrawList& list, wxDC& dc);
    ~Steps();
    Steps(const Steps&) = delete;
    Steps& operator=(const Steps&) = delete;
    /// Replays operations for about `budget_ms` milliseconds; true once the list is done.
    bool run(int budget_ms);

   private:
    DrawList& list_;
    std::unique_ptr<ScreenReplay> replay_;
    std::unique_ptr<ReplayTiming> timing_;
    OpReader ops_;
  };
};

}  // namespace quorvex::gui
