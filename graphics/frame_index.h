// The groups of a plot file, found once so that any of them can be shown by one seek and one read.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "graphics/plot_file.h"

namespace quorvex {

/// One group of a plot file: a frame of the viewer.
struct Frame {
  std::int64_t position = 0;  ///< Of the group's first byte.
  PlotGroup fields;
  std::vector<int> panes;  ///< The slots of its records, in file order.

  bool shows(int pane) const;
};

enum class IndexEnd {
  complete,  ///< The groups ended, or a group that does not count ended them.
  cut,       ///< The file ends inside a group, which was left out.
  stopped,   ///< `keep_going` said no.
};

/// Indexes the groups from the stream's position on. The lists are stepped over by their op
/// counts and not kept. After each group `keep_going` gets the frame found; when it returns false
/// the indexing ends. Damage other than a cut raises "CORRUPTED PLOTFILE" or "Bad View Header".
IndexEnd index_frames(bfilio& stream, const PlotFileHeader& header, int version,
                      std::vector<Frame>& frames,
                      const std::function<bool(const Frame&)>& keep_going);

}  // namespace quorvex
