// The entities of a domain. They name each other by number, from 1, with 0 for none; a dead record
// keeps its number. A `tag` is a tag of `bcs`; `spacings` are numbers of the script's mesh
// controls.
#pragma once

#include <cstdint>
#include <string>

#include "baselib/runtime/text_loc.h"
#include "engine/domain/curve.h"
#include "engine/domain/periodic.h"

namespace quorvex {

/// The kind of domain entity that a node, side or leg of a mesh lies on.
namespace NodeKind {
inline constexpr std::uint8_t interior = 0, joint = 1, edge = 2, face = 3;
}

namespace JointFlag {
inline constexpr unsigned live = 1, node_point = 4, node_point_z = 8;
}

namespace EdgeFlag {
inline constexpr unsigned live = 1, feature = 2, tagged = 4, jump = 8, fillet = 0x10, bevel = 0x20;
}

/// What joints, edges and faces share.
struct BoundaryRecord {
  int tag = 0;
  LVector spacings;
  bool periodic = false;  ///< set on the partner that declares the pairing only
  int map = 0;            ///< set on both partners
  int image = 0;          ///< the partner
};

struct Joint : BoundaryRecord {
  DPoint3 position{};
  TextLoc span;
  unsigned flags = JointFlag::live;
  LVector edges;    ///< after the build, the live ones
  LVector regions;  ///< the compartments it touches
  LVector maps;
  LVector sheets;  ///< 3D: the surfaces it lies on

  bool live() const { return flags & JointFlag::live; }
  bool is_node_point() const { return flags & (JointFlag::node_point | JointFlag::node_point_z); }
  /// The edge when the joint's list holds it, else 0.
  int has_edge(int edge) const;
  /// Whether the point is within the per-axis distances of `box`.
  bool near_point(const DPoint3& point, const DPoint3& box) const;
  /// Records a periodic map; a fourth is a script error.
  void add_image(int map);
  void print(std::FILE* file, int number) const;
};

enum class EdgeKind : std::uint8_t { line, arc, elliptic_arc, spline, vertical, implicit };

/// What a plan edge carries in one layer (its sidewall) or on one surface of an extrusion.
struct EdgeLevel {
  int tag = 0;
  LVector spacings;
  bool merged = false;  ///< layers only
};

/// Slot n of a list that grows on demand.
template <class List, class T = typename List::value_type>
T& reach(List& list, int n) {
  while (list.size() < n) list.push(T{});
  return list[n];
}
/// Slot n of such a list, or an empty record beyond its end.
template <class List, class T = typename List::value_type>
const T& peek(const List& list, int n) {
  static const T empty{};
  return n >= 1 && n <= list.size() ? list[n] : empty;
}

struct edge : BoundaryRecord {
  EdgeKind kind = EdgeKind::line;
  unsigned flags = EdgeFlag::live;
  int joint1 = 0, joint2 = 0;
  double length = 0;  ///< in plan; of a vertical edge its height
  TextLoc span;
  Vector<std::string> names;
  double fillet_value = 0;
  Curve curve;  ///< in plan, from joint1 to joint2; arcs: see `Curve::arc_shape`
  /// 3D: z at equal steps along the edge, ends included; empty for z = 0.
  std::vector<double> heights;

  int left = 0, right = 0;              ///< compartments, 0 where that side has no cells
  int left_patch = 0, right_patch = 0;  ///< of the plan's layout, 0 outside
  LVector regions;                      ///< the bordering compartments
  LVector faces;                        ///< 3D: the faces meeting here; 2D: a copy of `regions`
  LVector loops;
  LVector maps;
  int base = 0;  ///< the edge it was cut or lifted from, else itself

  int sheet = 0, sheet_top = 0;        ///< 3D: lowest and highest surface it lies on
  int layer = 0;                       ///< 3D: of a vertical edge
  int below = 0;                       ///< 3D: the matching edge of the surface below
  Vector<EdgeLevel> layers, surfaces;  ///< of plan edges in 3D; use `reach` and `peek`

  bool live() const { return flags & EdgeFlag::live; }
  bool curved() const { return kind != EdgeKind::line && kind != EdgeKind::vertical; }
  void set_curve(Curve new_curve);
  /// The point at a distance from joint1, clamped to the edge.
  DPoint3 move_dist(double distance) const;
  /// The distance from joint1 of the edge's point nearest to p (in plan, unless it is vertical).
  double locate(const DPoint3& p) const;
  /// The distance of p from the edge (in plan, unless it is vertical), and its nearest point.
  double edge_distance(const DPoint3& p, DPoint3* nearest = nullptr) const;
  /// Moves the point onto the edge; it keeps its z unless the edge is vertical.
  void push_to_bdry(DPoint3& p) const;
  /// Points along the edge, close enough to draw it by.
  std::vector<DPoint3> polyline() const;
  /// Records a periodic map; a third is a script error.
  void add_image(int map);
};

enum class FaceShape : std::uint8_t { surface = 1, sidewall = 2, named = 3 };

struct Face : BoundaryRecord {
  FaceShape shape = FaceShape::surface;
  bool live = true;
  bool jump = false;
  int layer = 0;             ///< the lowest surface it lies on, or a sidewall's layer
  int sheet_top = 0;         ///< the highest surface it lies on
  int base = 0;              ///< the plan region of a surface face, the plan edge of a sidewall
  int below = 0, above = 0;  ///< compartments (a sidewall's left and right), 0 without cells
  std::string name;
  LVector loops;
  LVector edges;

  /// Puts the region into the first free slot unless it has one; false when both are taken.
  bool add_region(int region);
};

enum class RegionKind : std::uint8_t { includereg, excludereg, featurereg, voidreg, pinchedreg };

/// What the script says of a plan region in one layer or on one surface of an extrusion.
struct RegionLevel {
  bool named = false;  ///< by a LAYER or SURFACE tag inside the region
  LVector spacings;
  int tag = 0;           ///< surfaces: the conditions on the region's face
  bool is_void = false;  ///< layers: VOID or MERGE
  bool merged = false;   ///< layers
  bool aligned = false;  ///< layers: ALIGN_MESH
  LVector inactive;      ///< layers: variables
};

/// A region of the script, a compartment of the problem, or a part of an extrusion surface.
struct Region {
  int number = 0;  ///< its position in the list
  int tag = 0;     ///< the number the script gave it
  int base = 0;    ///< the plan region, by which parameters and selectors know it
  RegionKind kind = RegionKind::includereg;
  int layer = 1;
  int material = 0;
  bool layervoid = false;  ///< it gets no cells
  std::string name;
  TextLoc span;
  DRect3 box{};
  LVector loops;
  LVector faces;  ///< 3D: signed, positive where the region is the face's `below`
  LVector spacings;
  LVector inactive;  ///< variables that do not exist here

  bool limited = false;                  ///< present only on the levels that it names
  Vector<RegionLevel> layers, surfaces;  ///< use `reach` and `peek`

  /// The surface it is meshed on, as F = 0, its gradient, and (Fxx, Fxy, Fyy) or null.
  SharedTree surface, surface_gradient, surface_aux;
  bool curvature_off = false;
  bool copies_below = false;   ///< it takes the triangles of its counterpart
  bool pinched_below = false;  ///< and their heights too
  int counterpart = 0;         ///< the region of the surface below that covers the same ground

  bool is_active(int variable) const;
  bool in_layer(int n) const { return !limited || peek(layers, n).named; }
  bool on_surface(int n) const { return !limited || peek(surfaces, n).named; }
};

/// A path or a labelled part of one.
struct Loop {
  std::string name;
  LVector edges;  ///< in path order, negative where the path runs from joint2 to joint1
};

using JointVector = Vector<Joint>;
using EdgeVector = Vector<edge>;
using FaceVector = Vector<Face>;
using RegionVector = Vector<Region>;
using LoopVector = Vector<Loop>;

}  // namespace quorvex
