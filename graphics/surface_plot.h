#pragma once

#include <array>
#include <string>
#include <vector>

#include "graphics/drawing.h"
#include "graphics/projected_face.h"

namespace quorvex {

/// A surface of coloured, outlined triangles in space, drawn from the farthest to the nearest.
/// The right-hand normal of a face points into the body, away from a viewer who sees its front.
class SurfacePlot {
 public:
  Bounds box;  ///< Grown by every node; its extremes label the axes.

  void clear();
  void reserve(int nodes, int faces, int midnodes);
  void reset_box() { box = {}; }
  void set_box(const DRect3& corners);
  void set_axis_names(TextRef x, TextRef y, TextRef z) { names_ = {x.str(), y.str(), z.str()}; }

  /// Both return the new point's number, from 1.
  int add_node(const DPoint3& point);
  int add_midnode(const DPoint3& point);
  void add_face(int c1, int c2, int c3, int colour) { add_face6(c1, c2, c3, 0, 0, 0, colour); }
  /// Mid-node k lies opposite corner k.
  void add_face6(int c1, int c2, int c3, int m1, int m2, int m3, int colour);
  /// Call it after the last face. Without plot_arcs every face is drawn flat.
  void build_normals(bool plot_arcs = true);

  /// Draws the box and the faces; the caller has called set_box3d. With cull, faces that turn
  /// their backs are left out.
  void show_3d_surface(Drawing& drawing, Viewpoint& view, bool cull);

 private:
  struct Face {
    std::array<int, 3> corners, middles;
    int colour;
    std::array<bool, 3> bent{};
    std::array<DPoint3, 3> normals{};  ///< At the corners.
  };

  std::vector<ProjectedFace> prepare(const Transform4& projection, bool cull) const;
  void draw_faces(Drawing& drawing, bool cull) const;

  DPoint3Vector nodes_, midnodes_;
  std::vector<Face> faces_;
  std::array<std::string, 3> names_;
};

}  // namespace quorvex
