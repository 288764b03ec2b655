// The pictures that tell how many worker threads a job uses: lightning bolts.
#pragma once

#include <wx/bitmap.h>

namespace quorvex::gui {

/// Picture n, 1 to 9: 1 is one bolt of 18 x 18; 2 to 8 are n bolts, 16 pixels wide each and 16
/// high; 9 is seven bolts and an ellipsis, 128 x 16. Made once, on the main thread.
const wxBitmap& thread_picture(int n);

}  // namespace quorvex::gui
