// Pictures of the three-dimensional front, drawn into the job's mesher drawing.
#include "baselib/geometry/bounds.h"
#include "baselib/runtime/debug_levels.h"
#include "engine/meshgen/front2d_pictures.h"
#include "engine/meshgen/volume/node_front3d.h"
#include "graphics/viewpoint.h"

namespace quorvex {
namespace {

/// Node numbers are written only where there are few enough to read.
constexpr int kMostNumberedNodes = 200;

}  // namespace

void NodeFront3D::show_front(const std::string& message, bool pause) {
  if (FDrawing* drawing = context_.pictures.drawing()) {
    Bounds box;
    int live = 0;
    for (size_t n = 1; n < nodes_.size(); ++n)
      if (nodes_[n].live) {
        check_bounds(box, nodes_[n].pos);
        check_bounds(box, mesh_.POS[nodes_[n].target]);
        ++live;
      }
    if (!box.empty()) {
      adjust_bounds(box);
      Viewpoint view;
      drawing->select_list(GridList);
      drawing->set_box3d(box, {}, true, true, 1.1);
      drawing->set_window(drawing->frame_box(), true);
      drawing->set_view3d(view);
      drawing->pencolor(Palette::black);
      drawing->draw_box3d(box, "X", "Y", "Z");
      // Each side once: from the face with the higher number, or where it has no neighbour.
      drawing->pencolor(Palette::blue);
      for (int f = 1; f <= face_count(); ++f) {
        if (!faces_[f].live) continue;
        for (int k = 1; k <= 3; ++k) {
          const int other = neighbour(f, k).first;
          if (other > f) continue;
          drawing->line3(P(faces_[f].n[k % 3]), P(faces_[f].n[(k + 1) % 3]));
        }
      }
      if (live <= kMostNumberedNodes) {
        drawing->sizedfont(80, 0);
        drawing->txcolor(Palette::black);
        drawing->txcenter(0.5, 0.5);
        for (size_t n = 1; n < nodes_.size(); ++n)
          if (nodes_[n].live) drawing->text3(nodes_[n].pos, std::to_string(n));
      }
      print_corner_label(*drawing, message);
      drawing->swap_redraw();
    }
  }
  if (pause || debug_level(DebugTopic::linkhalt)) context_.job.pause_quit(message, true);
}

}  // namespace quorvex
