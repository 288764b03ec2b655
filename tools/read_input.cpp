// Reads one drawing or plot file the way the window program does, without a window:
//   read_input dxf FILE   converts the drawing into the script beside it
//   read_input plot FILE  reads every group of the plot file and its lists
// Status 0 when the file was read, 1 when it was refused with a message.
#include <cstdio>
#include <exception>
#include <string>

#include "baselib/runtime/bfilio.h"
#include "engine/exchange/dxf_reader.h"
#include "graphics/page_list.h"
#include "graphics/plot_file.h"

namespace {

int read_drawing(const std::string& path) {
  quorvex::ReadDXF reader;
  reader.dxf_files(path);
  return reader.scan_dxf() == 0 ? 0 : 1;
}

int read_plot_file(const std::string& path) {
  quorvex::bfilio stream;
  if (!stream.openget(4096, path)) return 1;
  const quorvex::PlotFileHeader header =
      quorvex::get_header(stream, quorvex::plot_file_version(path));
  int groups = 0;
  while (quorvex::get_group(stream, header, [&](const quorvex::PlotRecordHeader& record) {
    quorvex::PageList lists;
    lists.read(stream, record.pane);
  }))
    ++groups;
  std::printf("%d groups\n", groups);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string kind = argv[1], path = argv[2];
  try {
    if (kind == "dxf") return read_drawing(path);
    if (kind == "plot") return read_plot_file(path);
  } catch (const std::exception& error) {
    std::printf("Error: %s\n", error.what());
    return 1;
  } catch (...) {
    std::printf("Error\n");
    return 1;
  }
  return 2;
}
