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

NodeFront3D::~NodeFront3D() { context_.pictures.withdraw(*this); }

void NodeFront3D::show_front(const std::string& message, bool pause) {
  show_picture({.message = message}, pause);
}

void NodeFront3D::show_node(int node, const std::string& message, bool force, int second) {
  show_picture({.message = message, .focus = node, .focus2 = second}, force);
}

void NodeFront3D::show_link(int a, int b, int c, int d, const std::string& message, bool draw_bc,
                            bool force) {
  show_picture({.message = message, .link = {a, b, c, d}, .draw_bc = draw_bc}, force);
}

void NodeFront3D::show_picture(Picture picture, bool pause) {
  picture_ = std::move(picture);
  redraw_shell();
  if (pause || debug_level(DebugTopic::linkhalt)) tell(picture_.message);
}

void NodeFront3D::tell(const std::string& message) {
  if (quiet_)
    context_.job.debug_print("%s\n", message.c_str());
  else
    context_.job.pause_quit(message, true);
}

void NodeFront3D::note(const std::string& caption, const std::string& message) {
  if (quiet_)
    context_.job.debug_print("%s: %s\n", caption.c_str(), message.c_str());
  else
    context_.show_note(caption, message);
}

void NodeFront3D::redraw_shell() {
  FDrawing* drawing = context_.pictures.drawing();
  if (!drawing) return;
  show_shell(*drawing);
  context_.pictures.hold(*this);
}

void NodeFront3D::redraw_from(const Viewpoint& view) {
  view_ = view;
  redraw_shell();
}

void NodeFront3D::show_shell(FDrawing& drawing) {
  const auto live = [this](int n) {
    return n > 0 && n < static_cast<int>(nodes_.size()) && nodes_[n].live;
  };
  const auto& [a, b, c, d] = picture_.link;
  const int focus = live(picture_.focus) ? picture_.focus : 0;
  const bool linked = !focus && (live(a) || live(b) || live(c) || live(d));

  // The view box: about the focus, about the link, or about the whole front.
  Bounds box;
  const auto around = [&](int n) {
    const DPoint3 reach{nodes_[n].scale, nodes_[n].scale, nodes_[n].scale};
    check_bounds(box, P(n) - reach);
    check_bounds(box, P(n) + reach);
  };
  if (focus) {
    around(focus);
    if (live(picture_.focus2)) around(picture_.focus2);
  } else if (linked) {
    for (int n : picture_.link)
      if (live(n)) around(n);
  } else {
    for (size_t n = 1; n < nodes_.size(); ++n)
      if (nodes_[n].live) {
        check_bounds(box, nodes_[n].pos);
        check_bounds(box, mesh_.POS[nodes_[n].target]);
      }
  }
  if (box.empty()) return;
  adjust_bounds(box);
  // Numbers are written inside the view box widened by its own size on every side.
  Bounds labels = box;
  labels.min = box.min - box.extent;
  labels.max = box.max + box.extent;
  const auto labelled = [&](const DPoint3& p) {
    return p.x >= labels.min.x && p.x <= labels.max.x && p.y >= labels.min.y &&
           p.y <= labels.max.y && p.z >= labels.min.z && p.z <= labels.max.z;
  };

  drawing.select_list(GridList);
  drawing.set_box3d(box, {}, true, true, 1.1);
  drawing.set_window(drawing.frame_box(), true);
  drawing.set_view3d(view_);
  drawing.pencolor(Palette::black);
  const std::array<std::string, 3> names = context_.pictures.axis_names();
  drawing.draw_box3d(box, names[0], names[1], names[2]);

  // Each side once: from the face with the higher number, or where it has no neighbour.
  drawing.pencolor(focus || linked ? Palette::gray75 : Palette::blue);
  for (int f = 1; f <= face_count(); ++f) {
    if (!faces_[f].live) continue;
    for (int k = 1; k <= 3; ++k) {
      if (neighbour(f, k).first > f) continue;
      drawing.line3(P(faces_[f].n[k % 3]), P(faces_[f].n[(k + 1) % 3]));
    }
  }

  std::vector<int> marked;  // numbered whatever else is
  const auto star = [&](int n, const DPoint3& arrow) {
    std::vector<int> around_n;
    ring(n, around_n);
    drawing.pencolor(Palette::red);
    for (int r : around_n) {
      drawing.line3(P(n), P(r));
      marked.push_back(r);
    }
    if (show_vectors_) {
      drawing.pencolor(Palette::green);
      drawing.line3(P(n), arrow);
    }
    marked.push_back(n);
  };
  if (focus) star(focus, vertex_of(focus).target);
  if (live(picture_.focus2)) {
    const Node& second = nodes_[picture_.focus2];
    star(picture_.focus2, second.pos + second.scale * vertex_of(picture_.focus2).dir);
  }
  if (linked) {
    drawing.pencolor(Palette::red);
    if (live(b) && live(c)) {
      for (int end : {a, d})
        if (live(end)) {
          drawing.line3(P(end), P(b));
          drawing.line3(P(end), P(c));
        }
      if (picture_.draw_bc) drawing.line3(P(b), P(c));
    } else {
      for (int end : {a, d})
        if (live(end) && live(b)) drawing.line3(P(end), P(b));
    }
    if (live(a) && live(d)) {
      drawing.pencolor(Palette::magenta);
      drawing.penwidth(3);
      drawing.line3(P(a), P(d));
      drawing.penwidth(1);
    }
    for (int n : picture_.link)
      if (live(n)) marked.push_back(n);
  }

  std::vector<int> numbered;
  for (size_t n = 1; n < nodes_.size(); ++n)
    if (nodes_[n].live && labelled(nodes_[n].pos)) numbered.push_back(static_cast<int>(n));
  if (numbered.size() > kMostNumberedNodes) numbered.clear();
  drawing.txfont(1, 80, 0, 0);
  drawing.txcenter(0.5, 0.5);
  for (int n : numbered) {
    if (std::ranges::find(marked, n) != marked.end()) continue;
    drawing.txcolor(Palette::black);
    drawing.text3(nodes_[n].pos, std::to_string(n));
  }
  std::ranges::sort(marked);
  marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
  for (int n : marked) {
    drawing.txcolor(n == focus || n == picture_.focus2 || n == a || n == d ? Palette::red
                                                                           : Palette::black);
    drawing.text3(nodes_[n].pos, std::to_string(n));
  }
  print_corner_label(drawing, picture_.message);
  drawing.swap_redraw();
}

}  // namespace quorvex
