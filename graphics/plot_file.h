#pragma once

#include <functional>
#include <optional>
#include <string>

#include "baselib/runtime/bfilio.h"

// A plot file is a header and then one group per plotting moment. A group is its own fields, one
// record for each plot, each followed by the plot's three lists, and an end mark.

namespace quorvex {

struct PlotFileHeader {
  std::string name;
  int panes = 0;  ///< The number of slots.
  int modes = 0;
  bool time_dependent = false;
  int stages = 0;
};

struct PlotGroup {
  int nodes = 0, cells = 0;
  double error = 0, time = 0;
  int step = 0;
  int seconds = 0;  ///< Since the run began.
  int stage = 0, grid = 0;
  int plots = 0;  ///< The number of records that follow.
};

struct PlotRecordHeader {
  static constexpr int kSummaryPlot = 999;

  int pane = 0;      ///< The slot, from 1.
  int plot = 0;      ///< The number of the request in the script.
  int sequence = 0;  ///< The eigenmode.
  int frame = 0;     ///< How often the request has been drawn.
  std::string caption;
};

void put_header(bfilio& stream, const PlotFileHeader& header);
void put_group(bfilio& stream, const PlotGroup& group);
/// Follow it with Drawing::writeplot for the same slot.
void put_record(bfilio& stream, const PlotRecordHeader& record);
/// Flushes too, so that the file on disk always ends with a whole group.
void put_group_end(bfilio& stream);

/// The version that a file's extension names (6 for ".pg6"), or 0 when it is not a plot file's.
int plot_file_version(std::string_view path);

/// Reads the header of an open file and adopts its byte order.
PlotFileHeader get_header(bfilio& stream, int version);

/// Reads the group at the stream's position. For each record read_lists must take the three lists
/// from the stream, with PageList::read. Empty at the end of the groups; damage raises an error.
std::optional<PlotGroup> get_group(bfilio& stream, const PlotFileHeader& header,
                                   const std::function<void(const PlotRecordHeader&)>& read_lists);

}  // namespace quorvex
