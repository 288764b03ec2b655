// Reads one drawing or plot file the way the window program does, without a window:
//   read_input dxf FILE   converts the drawing into the script beside it
//   read_input plot FILE  reads every whole group of the plot file and its lists, and lists the
//                         groups with where they begin and the run's seconds when each was written
//   read_input obj FILE   writes the script that opening a surface mesh makes beside it
// Status 0 when the file was read, 1 when it was refused with a message. A plot file that a killed
// run left cut inside a group is read up to the last whole group, as the viewer shows it.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "baselib/runtime/bfilio.h"
#include "baselib/runtime/errors.h"
#include "engine/exchange/dxf_reader.h"
#include "engine/exchange/obj_reader.h"
#include "engine/host/front_end.h"
#include "graphics/frame_index.h"
#include "graphics/page_list.h"
#include "graphics/plot_file.h"

namespace {

/// Writes what the window program would show in a box, so that a refusal can be read.
class PrintedBoxes : public quorvex::FrontEnd {
 public:
  void okdlg(Text caption, Text message) override { print(caption, message); }
  void warningdlg(Text caption, Text message) override { print(caption, message); }
  void errordlg(Text caption, Text message) override { print(caption, message); }
  void continuedlg(Text caption, Text message) override { print(caption, message); }

 private:
  static void print(Text caption, Text message) {
    std::printf("%s: %s\n", caption.c_str(), message.c_str());
  }
};

int read_drawing(const std::string& path) {
  quorvex::ReadDXF reader;
  reader.dxf_files(path);
  return reader.scan_dxf() == 0 ? 0 : 1;
}

/// As the open command of the window program does for an OBJ file: the names, then the script.
int read_surface(const std::string& path) {
  std::vector<std::string> objects, groups;
  if (quorvex::scan_groups(path, objects, groups) != 0) return 1;
  const std::filesystem::path file(path);
  const std::string script = (file.parent_path() / file.stem()).string() + ".pde";
  return quorvex::write_OBJ_script(script, file.filename().string(), objects, groups);
}

int read_plot_file(const std::string& path) {
  quorvex::bfilio stream;
  if (!stream.openget(4096, path)) return 1;
  const int version = quorvex::plot_file_version(path);
  const quorvex::PlotFileHeader header = quorvex::get_header(stream, version);
  std::vector<quorvex::Frame> frames;
  const quorvex::IndexEnd end = quorvex::index_frames(stream, header, version, frames,
                                                      [](const quorvex::Frame&) { return true; });
  for (const quorvex::Frame& frame : frames) {
    stream.seek(frame.position);
    const auto group =
        quorvex::get_group(stream, header, [&](const quorvex::PlotRecordHeader& record) {
          quorvex::PageList lists;
          lists.read(stream, record.pane);
        });
    if (!group) quorvex::Exec_Error("CORRUPTED PLOTFILE");
    std::printf("group at %lld: %d seconds\n", static_cast<long long>(frame.position),
                group->seconds);
  }
  std::printf("%d groups\n", static_cast<int>(frames.size()));
  if (end == quorvex::IndexEnd::cut)
    std::printf("The file ends inside group %d, which is left out\n",
                static_cast<int>(frames.size()) + 1);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string kind = argv[1], path = argv[2];
  PrintedBoxes boxes;
  const quorvex::FrontEndScope shown{boxes};
  try {
    if (kind == "dxf") return read_drawing(path);
    if (kind == "plot") return read_plot_file(path);
    if (kind == "obj") return read_surface(path);
  } catch (const std::exception& error) {
    std::printf("Error: %s\n", error.what());
    return 1;
  } catch (...) {
    std::printf("Error\n");
    return 1;
  }
  return 2;
}
