#include "graphics/plot_file.h"

#include <algorithm>
#include <cctype>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/identity.h"

namespace quorvex {
namespace {

constexpr std::size_t kVersionDigit = 8;

/// The 16-bit fields that close a header, group or record, and an empty list of extra ones.
void put_fields(bfilio& stream, std::initializer_list<int> fields) {
  for (int field : fields) stream.putushort(static_cast<std::uint16_t>(std::min(field, 0xFFFF)));
}

std::string get_text(bfilio& stream) {
  BString text;
  stream.getstring(text);
  return text.str();
}

/// Later versions may add fields; they are passed over.
void skip_extras(bfilio& stream) {
  for (int count = stream.getushort(); count > 0; --count) stream.getushort();
  if (stream.is_eof()) Exec_Error("CORRUPTED PLOTFILE");
}

}  // namespace

void put_header(bfilio& stream, const PlotFileHeader& header) {
  stream.putstring(name_version);
  stream.putstring(header.name);
  put_fields(stream, {header.panes, header.modes, header.time_dependent, header.stages, 0});
}

void put_group(bfilio& stream, const PlotGroup& group) {
  stream.putint(group.nodes);
  stream.putint(group.cells);
  stream.putdouble(group.error);
  stream.putdouble(group.time);
  stream.putint(group.step);
  stream.putint(group.seconds);
  put_fields(stream, {group.stage, group.grid, group.plots, 0});
}

void put_record(bfilio& stream, const PlotRecordHeader& record) {
  put_fields(stream, {record.pane, record.plot, record.sequence, record.frame});
  stream.putstring(record.caption);
  stream.putushort(0);
}

void put_group_end(bfilio& stream) {
  stream.putushort(0);
  stream.flush();
}

int plot_file_version(std::string_view path) {
  if (path.size() < 4) return 0;
  const std::string_view end = path.substr(path.size() - 4);
  const bool named = end[0] == '.' && (end[1] | 0x20) == 'p' && (end[2] | 0x20) == 'g';
  return named && end[3] >= '4' && end[3] <= '0' + version_major ? end[3] - '0' : 0;
}

PlotFileHeader get_header(bfilio& stream, int version) {
  // There is no byte-order mark, but the tag that comes first is short.
  const int tag_length = stream.getushort();
  if (stream.is_eof()) Parse_Error_unlocated("Empty View File.");
  stream.seek(0);
  if (tag_length > 255) stream.set_swap(1);
  const std::string tag = get_text(stream);
  if (tag.size() <= kVersionDigit || tag[kVersionDigit] != '0' + version)
    Parse_Error_unlocated("Internal version tag does not match file extension.");
  const PlotFileHeader header{get_text(stream), stream.getushort(), stream.getushort(),
                              stream.getushort() != 0, stream.getushort()};
  skip_extras(stream);
  return header;
}

std::optional<PlotGroup> get_group(bfilio& stream, const PlotFileHeader& header,
                                   const std::function<void(const PlotRecordHeader&)>& read_lists) {
  const int nodes = stream.getint();
  if (nodes <= 0) return {};
  const PlotGroup group{
      nodes,           stream.getint(),    stream.getdouble(), stream.getdouble(), stream.getint(),
      stream.getint(), stream.getushort(), stream.getushort(), stream.getushort()};
  if (group.plots > header.panes) Exec_Error("CORRUPTED PLOTFILE");
  skip_extras(stream);
  for (int i = 0; i < group.plots; ++i) {
    const PlotRecordHeader record{stream.getushort(), stream.getushort(), stream.getushort(),
                                  stream.getushort(), get_text(stream)};
    skip_extras(stream);
    if (record.pane < 1 || record.pane > header.panes) Exec_Error("CORRUPTED PLOTFILE");
    read_lists(record);
  }
  if (stream.getushort() != 0 || stream.is_eof() || group.plots < 1) return {};
  return group;
}

}  // namespace quorvex
