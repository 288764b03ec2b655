#include "graphics/frame_index.h"

#include <algorithm>

#include "baselib/runtime/errors.h"
#include "graphics/page_list.h"

namespace quorvex {
namespace {

/// False when the file ends among the extra fields.
bool skip_extras(bfilio& stream) {
  for (int count = stream.getushort(); count > 0; --count) stream.getushort();
  return !stream.is_eof();
}

std::string text(bfilio& stream) {
  BString read;
  stream.getstring(read);
  return read.str();
}

enum class GroupEnd { counted, last, cut };

/// The same checks as the reader of a group, without keeping its lists.
GroupEnd index_group(bfilio& stream, const PlotFileHeader& header, int version, Frame& frame) {
  frame.position = stream.tell();
  PlotGroup& group = frame.fields;
  group.nodes = stream.getint();
  if (stream.is_eof()) return stream.tell() > frame.position ? GroupEnd::cut : GroupEnd::last;
  if (group.nodes <= 0) return GroupEnd::last;
  group.cells = stream.getint();
  group.error = stream.getdouble();
  group.time = stream.getdouble();
  group.step = stream.getint();
  group.seconds = stream.getint();
  group.stage = stream.getushort();
  group.grid = stream.getushort();
  group.plots = stream.getushort();
  if (stream.is_eof()) return GroupEnd::cut;
  if (group.plots > header.panes) Exec_Error("CORRUPTED PLOTFILE");
  if (!skip_extras(stream)) return GroupEnd::cut;
  for (int i = 0; i < group.plots; ++i) {
    const int pane = stream.getushort();
    for (int field = 0; field < 3; ++field) stream.getushort();
    text(stream);
    if (!skip_extras(stream)) return GroupEnd::cut;
    if (pane < 1 || pane > header.panes) Exec_Error("CORRUPTED PLOTFILE");
    if (!PageList::skip(stream, pane, version)) return GroupEnd::cut;
    frame.panes.push_back(pane);
  }
  const int end = stream.getushort();
  if (stream.is_eof()) return GroupEnd::cut;
  return end == 0 && group.plots >= 1 ? GroupEnd::counted : GroupEnd::last;
}

}  // namespace

bool Frame::shows(int pane) const { return std::ranges::find(panes, pane) != panes.end(); }

IndexEnd index_frames(bfilio& stream, const PlotFileHeader& header, int version,
                      std::vector<Frame>& frames,
                      const std::function<bool(const Frame&)>& keep_going) {
  for (;;) {
    Frame frame;
    switch (index_group(stream, header, version, frame)) {
      case GroupEnd::last: return IndexEnd::complete;
      case GroupEnd::cut: return IndexEnd::cut;
      case GroupEnd::counted: break;
    }
    frames.push_back(std::move(frame));
    if (!keep_going(frames.back())) return IndexEnd::stopped;
  }
}

}  // namespace quorvex
