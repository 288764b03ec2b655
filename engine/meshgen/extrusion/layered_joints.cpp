#include "engine/meshgen/extrusion/layered_joints.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace quorvex {
namespace {

/// A surface edge to be made: piece `base` of a plan edge on the surfaces `low` to `high`, which
/// coincide all along it.
struct SurfaceRun {
  int low, base, high;
  auto operator<=>(const SurfaceRun&) const = default;
};

/// The stretch of a plan edge between two of its cuts: the points where a line across which the
/// faces of a surface change meets it. An edge without such points is one piece.
struct EdgePiece {
  int edge = 0;
  std::set<int> points;       ///< its plan points, ends included
  int from = -1, to = -1;     ///< the plan points at its ends; -1 at the edge's own joints
  double start = 0, end = 0;  ///< its ends' distances along the edge
};

/// A plan segment inside a patch where more than one face of the surfaces `low` to `high`, which
/// coincide at both its ends, meets: an edge of the layered domain that no plan edge carries,
/// where a layer thins out to nothing inside a patch, or the image of such a line across a
/// periodic extrusion.
struct Seam {
  int low, a, b, high;
  int left, right;  ///< its two plan triangles, of the sheet of its surfaces
  auto operator<=>(const Seam&) const = default;
};

class JointBuilder {
 public:
  JointBuilder(domain& layered, const domain& plan, const PlanTriangulation& triangulation,
               const LayeredMeshing& meshed, const LayeredJointView& view, const CompMesh& shells)
      : layered_(layered),
        plan_(plan),
        triangulation_(triangulation),
        meshed_(meshed),
        view_(view),
        shells_(shells),
        surfaces_(view.surfaces) {}

  /// Old face index -> new face index, from 0, for the faces of `meshed`.
  std::vector<int> joined_faces() {
    index_plan();
    cut_edges();
    find_runs();
    const std::vector<LayeredFace>& faces = meshed_.faces;
    std::map<std::tuple<int, int, int, int>, int> at;  // (level, patch, top, mate) -> face index
    for (std::size_t k = 0; k < faces.size(); ++k)
      if (faces[k].shape == FaceShape::surface)
        at[{faces[k].level, faces[k].base, faces[k].top, faces[k].mate}] = static_cast<int>(k);
    std::vector<int> root(faces.size());
    for (std::size_t k = 0; k < root.size(); ++k) root[k] = static_cast<int>(k);
    const auto find = [&root](int k) {
      while (root[k] != k) k = root[k] = root[root[k]];
      return k;
    };
    // Faces of one surface and with the same sides meet across a plan edge that is no edge of
    // that surface: (plan edge, face on its left, face on its right).
    std::set<std::tuple<int, int, int>> meeting;
    for (const auto& [number, points] : on_edge_.front()) {
      const edge& e = plan_.edges[number];
      if (!e.left_patch || !e.right_patch || e.left_patch == e.right_patch) continue;
      for (const auto& [key, a] : at) {
        const auto [level, patch, top, mate] = key;
        if (patch != e.left_patch) continue;
        const auto b = at.find({level, e.right_patch, top, mate});
        if (b == at.end() ||
            (live_runs_.contains({number, level}) && !dead_runs_.contains({number, level})))
          continue;
        const LayeredFaceSides &u = meshed_.sides[a], &v = meshed_.sides[b->second];
        if (u.below != v.below || u.above != v.above) continue;
        meeting.insert({number, a, b->second});
      }
    }
    // The ends of a periodic extrusion map onto each other face for face, so two faces of one
    // end become one only where their images do too.
    const auto image = [&](int k) {
      const LayeredFace& face = faces[k];
      const auto found = face.level == 1 ? at.find({face.mate, face.base, surfaces_, face.top})
                                         : at.find({1, face.base, face.mate, face.level});
      return found == at.end() ? -1 : found->second;
    };
    for (const auto& [number, a, b] : meeting) {
      if (faces[a].mate && !meeting.contains({number, image(a), image(b)})) continue;
      const int ra = find(a), rb = find(b);
      root[std::max(ra, rb)] = std::min(ra, rb);
    }
    std::vector<int> renumbered(faces.size(), -1);
    int next = 0;
    for (std::size_t k = 0; k < faces.size(); ++k) {
      const int r = find(static_cast<int>(k));
      if (renumbered[r] < 0) renumbered[r] = next++;
      renumbered[k] = renumbered[r];
    }
    return renumbered;
  }

  LayeredJoints build(const std::vector<InnerJoint>& inner) {
    // The faces and compartments may have been crossed with shells made before.
    layered_.joints = JointVector{};
    layered_.edges = EdgeVector{};
    for (Face& face : layered_.faces) face.edges.clear();
    for (Region& region : layered_.regions) region.faces.clear();
    index_plan();
    find_seams();
    cut_edges();
    find_runs();
    find_verticals();
    make_joints(inner);
    make_surface_edges();
    make_vertical_edges();
    make_seam_edges();
    cross_faces();
    cross_edges_and_joints();
    make_loops();
    return std::move(result_);
  }

 private:
  int node(int surface, int point) const { return meshed_.surface_nodes[surface - 1][point]; }
  bool pinched(int layer, int point) const {
    return sheet_of(layer) == sheet_of(layer + 1) && node(layer, point) == node(layer + 1, point);
  }

  /// The triangulation that a surface shares with those of its sheet.
  int sheet_of(int surface) const {
    return triangulation_.surface_sheet.empty() ? 0 : triangulation_.surface_sheet[surface - 1];
  }
  int sheets() const {
    return triangulation_.surface_sheet.empty()
               ? 1
               : static_cast<int>(triangulation_.sheet_triangles.size());
  }
  const std::vector<std::array<int, 3>>& triangles(int sheet) const {
    return triangulation_.surface_sheet.empty() ? triangulation_.triangles
                                                : triangulation_.sheet_triangles[sheet];
  }
  const std::vector<int>& patches(int sheet) const {
    return triangulation_.surface_sheet.empty() ? triangulation_.patch
                                                : triangulation_.sheet_patch[sheet];
  }

  /// The points of each sheet on each plan edge, the points at the plan joints, and the patches
  /// that have thickness in each layer somewhere.
  void index_plan() {
    for (std::size_t p = 0; p < triangulation_.joint.size(); ++p)
      if (const int j = triangulation_.joint[p]) joint_point_[j] = static_cast<int>(p);
    on_edge_.resize(sheets());
    on_edge_segments_.resize(sheets());
    inner_segments_.resize(sheets());
    inner_points_.resize(sheets());
    for (int sheet = 0; sheet < sheets(); ++sheet) {
      const std::vector<std::array<int, 3>>& own = triangles(sheet);
      for (std::size_t t = 0; t < own.size(); ++t) {
        const std::array<int, 3>& corners = own[t];
        for (int k = 0; k < 3; ++k) {
          const int a = corners[k], b = corners[(k + 1) % 3];
          if (const int e = triangulation_.edge_of ? triangulation_.edge_of(a, b) : 0) {
            on_edge_[sheet][e].insert({a, b});
            on_edge_segments_[sheet][e].emplace_back(a, b);
          } else {
            inner_segments_[sheet][std::minmax(a, b)].push_back(static_cast<int>(t));
          }
          inner_points_[sheet][a].push_back(static_cast<int>(t));
        }
        for (int layer = 1; layer < surfaces_; ++layer)
          if ((sheet_of(layer) == sheet || sheet_of(layer + 1) == sheet) &&
              std::ranges::any_of(corners, [&](int p) { return !pinched(layer, p); }))
            thick_.insert({layer, patches(sheet)[t]});
      }
      for (const auto& [e, points] : on_edge_[sheet])
        for (int p : points) inner_points_[sheet].erase(p);
    }
    for (std::size_t k = 0; k < meshed_.faces.size(); ++k)
      if (meshed_.faces[k].shape == FaceShape::sidewall && meshed_.faces[k].base)
        walls_.insert({meshed_.faces[k].level, meshed_.faces[k].base});
  }

  int owner(int surface, int patch) const {
    return patch ? view_.surface_owner(surface, patch) : 0;
  }

  /// The compartment over a patch in a layer, 0 where it has no thickness there.
  int compartment(int layer, int patch) const {
    if (!patch || layer < 1 || layer >= surfaces_ || !thick_.contains({layer, patch})) return 0;
    return view_.compartment(layer, patch);
  }

  bool live_on(int surface, int number, bool mirrored = false) const {
    const edge& e = plan_.edges[number];
    // The ends of a periodic extrusion are images of each other, edge for edge.
    if (view_.periodic_ends && !mirrored && (surface == 1 || surface == surfaces_) &&
        live_on(surface == 1 ? surfaces_ : 1, number, true))
      return true;
    if (owner(surface, e.left_patch) != owner(surface, e.right_patch)) return true;
    for (int layer : {surface - 1, surface}) {
      if (layer < 1 || layer >= surfaces_) continue;
      if (compartment(layer, e.left_patch) != compartment(layer, e.right_patch)) return true;
      if (walls_.contains({layer, number})) return true;
    }
    return (e.flags & EdgeFlag::feature) && view_.feature_on && view_.feature_on(surface, number);
  }

  /// The face of a surface over a plan triangle; 0 where it bounds no cells there.
  int face_over(int surface, int triangle) const {
    return meshed_.triangle_faces.empty() ? 0 : meshed_.triangle_faces[surface - 1][triangle];
  }

  /// The inner plan segments where faces of coinciding surfaces meet. Their two triangles lie in
  /// one patch, so only the thinning of a layer inside it, or its image across a periodic
  /// extrusion, divides the faces there.
  void find_seams() {
    for (int sheet = 0; sheet < sheets(); ++sheet)
      for (const auto& [ends, triangles] : inner_segments_[sheet]) {
        if (triangles.size() != 2) continue;
        const auto [a, b] = ends;
        for (int low = 1; low <= surfaces_;) {
          int high = low;
          while (high < surfaces_ && pinched(high, a) && pinched(high, b)) ++high;
          if (sheet_of(low) == sheet && faces_about(low, high, triangles).size() > 1)
            seams_.push_back({low, a, b, high, triangles[0], triangles[1]});
          low = high + 1;
        }
      }
    std::ranges::sort(seams_);
    // A point inside a patch where faces of coinciding surfaces touch, and no seam ends, is a
    // joint of no edge: where a layer vanishes at a single point.
    std::set<std::pair<int, int>> ends;
    for (const Seam& seam : seams_) ends.insert({{seam.low, seam.a}, {seam.low, seam.b}});
    for (int sheet = 0; sheet < sheets(); ++sheet)
      for (const auto& [p, triangles] : inner_points_[sheet])
        for (int low = 1; low <= surfaces_;) {
          int high = low;
          while (high < surfaces_ && pinched(high, p)) ++high;
          if (sheet_of(low) == sheet && high > low && !ends.contains({low, p})) {
            std::set<int> faces = faces_about(low, high, triangles);
            if (faces.size() > 1) lone_points_[{low, p}] = std::move(faces);
          }
          low = high + 1;
        }
  }

  /// The faces of the surfaces low to high over some plan triangles.
  std::set<int> faces_about(int low, int high, const std::vector<int>& triangles) const {
    std::set<int> faces;
    for (int s = low; s <= high; ++s)
      for (int t : triangles)
        if (const int f = face_over(s, t)) faces.insert(f);
    return faces;
  }

  /// The surfaces low to high that coincide with surface s wherever `pinched_in(layer)` holds.
  template <class Pinched>
  std::pair<int, int> coinciding(int s, const Pinched& pinched_in) const {
    int low = s, high = s;
    while (low > 1 && pinched_in(low - 1)) --low;
    while (high < surfaces_ && pinched_in(high)) ++high;
    return {low, high};
  }

  /// Whether the surfaces that coincide with surface s at a plan point of a plan edge differ
  /// from those that coincide with it all along one of the edge's segments there. The node at
  /// such a point lies on the edges of more than one run of surfaces.
  bool run_changes_at(int s, int p, const std::vector<int>& neighbours) const {
    const auto at_point = coinciding(s, [&](int layer) { return pinched(layer, p); });
    return std::ranges::any_of(neighbours, [&](int q) {
      return coinciding(s, [&](int layer) { return pinched(layer, p) && pinched(layer, q); }) !=
             at_point;
    });
  }

  /// Divides each plan edge, on each surface, into pieces at the points where seams of that
  /// surface, or of one that coincides with it there, meet it, and where the surfaces that
  /// coincide with it change along the edge. Pieces are numbered in plan order.
  void cut_edges() {
    std::map<int, std::set<int>> seam_ends;  // plan point -> the shell nodes where seams end
    for (const Seam& seam : seams_)
      for (int p : {seam.a, seam.b}) seam_ends[p].insert(node(seam.low, p));
    const auto piece_of = [this](EdgePiece piece, int sheet) {
      const auto [at, added] = piece_index_.try_emplace({piece.edge, piece.from, piece.to, sheet},
                                                        static_cast<int>(pieces_.size()));
      if (added) pieces_.push_back(std::move(piece));
      return at->second;
    };
    for (const auto& [number, any] : on_edge_.front()) {
      const edge& e = plan_.edges[number];
      std::vector<std::vector<std::pair<double, int>>> along_sheet(sheets());
      std::vector<std::map<int, std::vector<int>>> neighbours_sheet(sheets());
      for (int sheet = 0; sheet < sheets(); ++sheet)
        for (const auto& [a, b] : on_edge_segments_[sheet][number]) {
          neighbours_sheet[sheet][a].push_back(b);
          neighbours_sheet[sheet][b].push_back(a);
        }
      for (int s = 1; s <= surfaces_; ++s) {
        const int sheet = sheet_of(s);
        const std::set<int>& points = on_edge_[sheet][number];
        std::vector<std::pair<double, int>>& along = along_sheet[sheet];
        std::map<int, std::vector<int>>& neighbours = neighbours_sheet[sheet];
        const auto is_cut = [&](int p) {
          if (!triangulation_.joint.empty() && triangulation_.joint[p]) return false;
          const auto found = seam_ends.find(p);
          return (found != seam_ends.end() && found->second.contains(node(s, p))) ||
                 run_changes_at(s, p, neighbours[p]);
        };
        std::vector<int>& pieces = edge_pieces_[{number, s}];
        if (std::ranges::none_of(points, is_cut)) {
          pieces.push_back(piece_of({number, points, -1, -1, 0, e.length}, sheet));
        } else {
          if (along.empty()) {
            for (int p : points) along.emplace_back(e.locate(triangulation_.points[p]), p);
            std::ranges::sort(along);
          }
          EdgePiece piece{number, {}, -1, -1, 0, 0};
          for (const auto& [at, p] : along) {
            piece.points.insert(p);
            if (!is_cut(p)) continue;
            piece.to = p;
            piece.end = at;
            pieces.push_back(piece_of(piece, sheet));
            piece = EdgePiece{number, {p}, p, -1, at, 0};
          }
          piece.end = e.length;
          pieces.push_back(piece_of(piece, sheet));
        }
        for (int k : pieces)
          for (const auto& [a, b] : on_edge_segments_[sheet][number])
            if (pieces_[k].points.contains(a) && pieces_[k].points.contains(b))
              segment_piece_[{std::minmax(a, b), s}] = k;
      }
    }
  }

  /// Each piece of a plan edge on the run of surfaces that coincide with its surface all along
  /// it; those live on some surface of the run stand as one edge.
  void find_runs() {
    std::set<SurfaceRun> runs;
    for (const auto& [key, pieces] : edge_pieces_) {
      const auto [number, s] = key;
      if (!plan_.edges[number].live()) continue;
      for (int k : pieces) {
        const auto coincide = [&](int layer) {
          return std::ranges::all_of(pieces_[k].points, [&](int p) { return pinched(layer, p); });
        };
        int low = s, high = s;
        while (low > 1 && coincide(low - 1)) --low;
        while (high < surfaces_ && coincide(high)) ++high;
        bool live = false;
        for (int on = low; on <= high && !live; ++on) live = live_on(on, number);
        if (!live) {
          dead_runs_.insert({number, s});
          continue;
        }
        runs.insert({low, k, high});
        live_runs_.insert({number, s});
      }
    }
    runs_.assign(runs.begin(), runs.end());
  }

  /// The plan joints where a wall of a layer ends and the layer has thickness.
  void find_verticals() {
    for (int layer = 1; layer < surfaces_; ++layer)
      for (const auto& [joint, point] : joint_point_) {
        if (pinched(layer, point)) continue;
        const auto walled = [&](int e) { return walls_.contains({layer, e}); };
        if (std::ranges::any_of(plan_.joints[joint].edges, walled))
          verticals_.emplace_back(layer, joint);
      }
  }

  /// The joint at a plan joint on a surface, made on first use; one for all surfaces that
  /// coincide there.
  int joint_at(int plan_joint, int surface) {
    const auto found = joint_point_.find(plan_joint);
    if (found == joint_point_.end()) return 0;
    return joint_at_point(found->second, surface);
  }

  /// The joint at a plan point on a surface, made on first use: at a plan joint, or where a seam
  /// ends or meets a plan edge.
  int joint_at_point(int point, int surface) {
    const int at = node(surface, point);
    if (!at) return 0;
    const auto [made, added] = joint_of_node_.try_emplace(at, 0);
    if (!added) return made->second;
    Joint joint;
    joint.position = shells_.POS[at];
    joint.flags = JointFlag::live;
    if (const int plan_joint = triangulation_.joint.empty() ? 0 : triangulation_.joint[point]) {
      const Joint& from = plan_.joints[plan_joint];
      joint.span = from.span;
      joint.tag = from.tag;
      joint.spacings = from.spacings;
      joint.flags |= from.flags & (JointFlag::node_point | JointFlag::node_point_z);
    }
    for (int s = 1; s <= surfaces_; ++s)
      if (node(s, point) == at) joint.sheets.push(s);
    made->second = layered_.joints.push(std::move(joint));
    note(at, NodeKind::joint, made->second);
    return made->second;
  }

  void note(int at, std::uint8_t kind, int id) {
    if (noted_.insert(at).second) result_.nodes.push_back({at, kind, id});
  }

  /// Bottom up and in plan order: the ends of the edges to come, the node points that lie on a
  /// meshed surface, then the node points inside layers.
  void make_joints(const std::vector<InnerJoint>& inner) {
    std::set<std::pair<int, int>> wanted;  // (surface, plan joint)
    std::set<std::pair<int, int>> cuts;    // (surface, plan point)
    for (const SurfaceRun& run : runs_) {
      const EdgePiece& piece = pieces_[run.base];
      const edge& e = plan_.edges[piece.edge];
      if (piece.from < 0)
        wanted.insert({run.low, e.joint1});
      else
        cuts.insert({run.low, piece.from});
      if (piece.to < 0)
        wanted.insert({run.low, e.joint2});
      else
        cuts.insert({run.low, piece.to});
    }
    for (const Seam& seam : seams_) cuts.insert({{seam.low, seam.a}, {seam.low, seam.b}});
    for (const auto& [at, faces] : lone_points_) cuts.insert(at);
    for (const auto& [layer, joint] : verticals_) {
      wanted.insert({layer, joint});
      wanted.insert({layer + 1, joint});
    }
    for (const auto& [joint, point] : joint_point_) {
      const Joint& from = plan_.joints[joint];
      if (!from.is_node_point() || !from.edges.empty()) continue;
      for (int s = 1; s <= surfaces_; ++s) {
        const int at = node(s, point);
        if (!at || !shells_.NBDID[at]) continue;
        // A node point given with its height is a joint of the surface that it lies on only.
        if (!(from.flags & JointFlag::node_point_z) ||
            std::abs(shells_.POS[at].z - from.position.z) <= view_.tz)
          wanted.insert({s, joint});
      }
    }
    for (const auto& [surface, joint] : wanted) joint_at(joint, surface);
    for (const auto& [surface, point] : cuts) joint_at_point(point, surface);
    for (const auto& [at, faces] : lone_points_)
      lone_joints_[joint_at_point(at.second, at.first)] = faces;
    for (const InnerJoint& point : inner) {
      const Joint& from = plan_.joints[point.plan_joint];
      Joint joint;
      joint.position = from.position;
      joint.span = from.span;
      joint.tag = from.tag;
      joint.spacings = from.spacings;
      joint.flags = JointFlag::live | JointFlag::node_point_z;
      joint.regions.push(point.compartment);
      result_.inner_joints[point.plan_joint] = layered_.joints.push(std::move(joint));
    }
  }

  void make_surface_edges() {
    for (const SurfaceRun& run : runs_) {
      const EdgePiece& piece = pieces_[run.base];
      const edge& from = plan_.edges[piece.edge];
      const bool whole = piece.from < 0 && piece.to < 0;
      edge made;
      made.kind = from.kind;
      made.curve = whole ? from.curve : from.curve.piece(piece.start, piece.end);
      made.length = whole ? from.length : made.curve.length();
      made.span = from.span;
      made.names = from.names;
      made.fillet_value = from.fillet_value;
      made.flags = EdgeFlag::live | (from.flags & (EdgeFlag::feature | EdgeFlag::tagged));
      made.joint1 =
          piece.from < 0 ? joint_at(from.joint1, run.low) : joint_at_point(piece.from, run.low);
      made.joint2 =
          piece.to < 0 ? joint_at(from.joint2, run.low) : joint_at_point(piece.to, run.low);
      made.left_patch = from.left_patch;
      made.right_patch = from.right_patch;
      made.loops = from.loops;
      made.base = piece.edge;
      made.sheet = run.low;
      made.sheet_top = run.high;
      // The conditions and controls given to the plan edge on any of its surfaces.
      for (int s = run.low; s <= run.high; ++s) {
        const EdgeLevel& level = peek(from.surfaces, s);
        made.tag = plan_.conditions->merge_tags(made.tag, level.tag, from.span);
        for (int c : level.spacings) made.spacings.push_unique(c);
      }
      lift(made, run);
      const int number = layered_.edges.push(std::move(made));
      for (int s = run.low; s <= run.high; ++s) surface_edge_[{run.base, s}] = number;
      for (int p : piece.points) {
        const int at = node(run.low, p);
        if (!joint_of_node_.contains(at) &&
            (triangulation_.joint.empty() || !triangulation_.joint[p]))
          note(at, NodeKind::edge, number);
      }
    }
  }

  /// The heights of a surface edge at 16 equal steps, from the shell nodes along it.
  void lift(edge& made, const SurfaceRun& run) const {
    std::vector<std::pair<double, double>> along;  // (plan distance, z)
    for (int p : pieces_[run.base].points) {
      const DPoint3& at = shells_.POS[node(run.low, p)];
      along.emplace_back(made.locate(at), at.z);
    }
    std::ranges::sort(along);
    if (along.size() < 2 || std::ranges::all_of(along, [](const auto& a) { return a.second == 0; }))
      return;
    constexpr int kSteps = 16;
    for (int i = 0; i <= kSteps; ++i) {
      const double s = made.length * i / kSteps;
      auto next = std::ranges::lower_bound(along, std::pair{s, -1e300});
      if (next == along.begin()) ++next;
      if (next == along.end()) --next;
      const auto& [s1, z1] = *next;
      const auto& [s0, z0] = *(next - 1);
      made.heights.push_back(s1 > s0 ? std::lerp(z0, z1, std::clamp((s - s0) / (s1 - s0), 0.0, 1.0))
                                     : z1);
    }
  }

  void make_vertical_edges() {
    for (const auto& [layer, joint] : verticals_) {
      const int point = joint_point_.at(joint);
      const DPoint3 &bottom = shells_.POS[node(layer, point)],
                    &top = shells_.POS[node(layer + 1, point)];
      edge made;
      made.kind = EdgeKind::vertical;
      made.curve = Curve::line(bottom, bottom);
      made.length = top.z - bottom.z;
      made.heights = {bottom.z, top.z};
      made.joint1 = joint_at(joint, layer);
      made.joint2 = joint_at(joint, layer + 1);
      made.layer = layer;
      made.sheet = layer;
      made.sheet_top = layer + 1;
      made.span = plan_.joints[joint].span;
      const int number = layered_.edges.push(std::move(made));
      layered_.edges[number].base = number;
      vertical_edge_[{layer, joint}] = number;
      const auto line = meshed_.verticals.find({layer, point});
      if (line == meshed_.verticals.end()) continue;
      for (std::size_t k = 1; k + 1 < line->second.size(); ++k)
        note(line->second[k], NodeKind::edge, number);
    }
  }

  /// A seam is an edge of each plan segment of its own, which is a line, so that the nodes on it
  /// lie on it exactly; its ends are joints.
  void make_seam_edges() {
    for (const Seam& seam : seams_) {
      const DPoint3 &a = shells_.POS[node(seam.low, seam.a)],
                    &b = shells_.POS[node(seam.low, seam.b)];
      edge made;
      made.curve = Curve::line(triangulation_.points[seam.a], triangulation_.points[seam.b]);
      made.length = made.curve.length();
      made.joint1 = joint_at_point(seam.a, seam.low);
      made.joint2 = joint_at_point(seam.b, seam.low);
      made.left_patch = made.right_patch = patches(sheet_of(seam.low))[seam.left];
      made.sheet = seam.low;
      made.sheet_top = seam.high;
      if (a.z != 0 || b.z != 0) {
        constexpr int kSteps = 16;
        for (int i = 0; i <= kSteps; ++i)
          made.heights.push_back(std::lerp(a.z, b.z, double(i) / kSteps));
      }
      const int number = layered_.edges.push(std::move(made));
      layered_.edges[number].base = number;
      seam_edges_.push_back(number);
    }
  }

  /// A surface face is bounded by the edges of its lowest surface on the plan edges that its
  /// triangles touch and by the seams at their sides; a wall by those of its plan edge on the
  /// surfaces below and above it, where it stands, and by the verticals at the edge's ends.
  void cross_faces() {
    const auto add = [this](int f, const std::map<std::pair<int, int>, int>& from, int a, int b) {
      const auto found = from.find({a, b});
      if (found != from.end()) layered_.faces[f].edges.push_unique(found->second);
    };
    // Each stack of coinciding surfaces over a plan triangle is a triangle of one face; the
    // pieces of plan edges that such triangles touch, by face key.
    std::map<std::tuple<int, int, int, int>, std::pair<int, std::set<int>>> touched;
    for (int sheet = 0; sheet < sheets(); ++sheet)
      for (std::size_t t = 0; t < triangles(sheet).size(); ++t) {
        const std::array<int, 3>& tri = triangles(sheet)[t];
        const int patch = patches(sheet)[t];
        const auto coincide = [&](int s) {
          return std::ranges::all_of(tri, [&](int p) { return pinched(s, p); });
        };
        for (int level = 1; level <= surfaces_; ++level) {
          if (sheet_of(level) != sheet || (level > 1 && coincide(level - 1))) continue;
          int top = level;
          while (top < surfaces_ && coincide(top)) ++top;
          const int f = face_over(level, static_cast<int>(t));
          if (!f) continue;
          auto& [face, pieces] = touched[{level, patch, top, meshed_.faces[f - 1].mate}];
          face = f;
          for (int k = 0; k < 3; ++k) {
            const auto found = segment_piece_.find({std::minmax(tri[k], tri[(k + 1) % 3]), level});
            if (found != segment_piece_.end()) pieces.insert(found->second);
          }
        }
      }
    for (const auto& [key, touching] : touched)
      for (int piece : touching.second) add(touching.first, surface_edge_, piece, std::get<0>(key));
    for (std::size_t k = 0; k < seams_.size(); ++k) {
      const Seam& seam = seams_[k];
      for (int s = seam.low; s <= seam.high; ++s)
        for (int t : {seam.left, seam.right})
          if (const int f = face_over(s, t)) layered_.faces[f].edges.push_unique(seam_edges_[k]);
    }
    for (std::size_t k = 0; k < meshed_.faces.size(); ++k) {
      const LayeredFace& record = meshed_.faces[k];
      if (record.shape != FaceShape::sidewall || !record.base) continue;
      const int f = static_cast<int>(k) + 1;
      const edge& foot = plan_.edges[record.base];
      // A piece along which the layer has no thickness has no wall.
      for (const auto& [own, other] :
           {std::pair{record.level, record.level + 1}, std::pair{record.level + 1, record.level}})
        for (int piece : edge_pieces_[{record.base, own}]) {
          const auto at = surface_edge_.find({piece, own});
          const auto across = surface_edge_.find({piece, other});
          if (at == surface_edge_.end() ||
              (across != surface_edge_.end() && across->second == at->second))
            continue;
          layered_.faces[f].edges.push_unique(at->second);
        }
      add(f, vertical_edge_, record.level, foot.joint1);
      add(f, vertical_edge_, record.level, foot.joint2);
    }
  }

  void cross_edges_and_joints() {
    for (int f = 1; f <= layered_.faces.size(); ++f) {
      const Face& face = layered_.faces[f];
      for (int e : face.edges) {
        edge& on = layered_.edges[e];
        on.faces.push_unique(f);
        on.regions.push_unique_nonzero(face.below, face.above);
      }
      if (face.below) layered_.regions[face.below].faces.push_unique(f);
      if (face.above) layered_.regions[face.above].faces.push_unique(-f);
    }
    // An edge that bounds no face, and a joint of such edges alone, are kept but not live.
    for (int e = 1; e <= layered_.edges.size(); ++e) {
      edge& on = layered_.edges[e];
      if (on.faces.empty()) on.flags &= ~EdgeFlag::live;
      if (!on.live()) continue;
      for (int j : {on.joint1, on.joint2}) {
        if (!j) continue;
        layered_.joints[j].edges.push_unique(e);
        layered_.joints[j].regions.merge_nonzero(on.regions);
      }
    }
    // A node point without edges touches the compartments of the face it lies on.
    for (const auto& [at, j] : joint_of_node_) {
      Joint& joint = layered_.joints[j];
      if (!joint.edges.empty()) continue;
      if (const auto lone = lone_joints_.find(j); lone != lone_joints_.end()) {
        for (int f : lone->second)
          joint.regions.push_unique_nonzero(layered_.faces[f].below, layered_.faces[f].above);
        continue;
      }
      const Face& face = peek(layered_.faces, shells_.NBDID[at]);
      if (joint.is_node_point() && shells_.NBDID[at])
        joint.regions.push_unique_nonzero(face.below, face.above);
      else
        joint.flags &= ~JointFlag::live;
    }
  }

  /// Loops keep their plan numbers and list their edges surface by surface.
  void make_loops() {
    layered_.loops = LoopVector{};
    for (const Loop& from : plan_.loops) {
      Loop loop;
      loop.name = from.name;
      for (int s = 1; s <= surfaces_; ++s)
        for (int sense : from.edges) {
          std::vector<int> pieces = edge_pieces_[{std::abs(sense), s}];
          if (sense < 0) std::ranges::reverse(pieces);
          for (int piece : pieces) {
            const auto found = surface_edge_.find({piece, s});
            if (found != surface_edge_.end())
              loop.edges.push_unique(sense > 0 ? found->second : -found->second);
          }
        }
      layered_.loops.push(std::move(loop));
    }
  }

  domain& layered_;
  const domain& plan_;
  const PlanTriangulation& triangulation_;
  const LayeredMeshing& meshed_;
  const LayeredJointView& view_;
  const CompMesh& shells_;
  int surfaces_;
  std::map<int, int> joint_point_;  ///< plan joint -> plan point
  /// Per sheet, each plan edge -> its plan points, and -> its segments.
  std::vector<std::map<int, std::set<int>>> on_edge_;
  std::vector<std::map<int, std::vector<std::pair<int, int>>>> on_edge_segments_;
  /// Per sheet, plan segments on no plan edge -> their triangles.
  std::vector<std::map<std::pair<int, int>, std::vector<int>>> inner_segments_;
  std::vector<Seam> seams_;  ///< in order
  /// Per sheet, plan points on no plan edge -> triangles.
  std::vector<std::map<int, std::vector<int>>> inner_points_;
  /// (lowest surface, plan point) -> the faces that touch there, of the lone joints to make.
  std::map<std::pair<int, int>, std::set<int>> lone_points_;
  std::map<int, std::set<int>> lone_joints_;  ///< joint -> the faces that touch there
  std::vector<int> seam_edges_;               ///< the edge of each seam
  std::vector<EdgePiece> pieces_;             ///< of the plan edges, in order
  /// (plan edge, from, to, sheet) -> piece
  std::map<std::tuple<int, int, int, int>, int> piece_index_;
  /// (plan edge, surface) -> its pieces on that surface, in order.
  std::map<std::pair<int, int>, std::vector<int>> edge_pieces_;
  /// (plan segment, surface) -> its piece on that surface.
  std::map<std::pair<std::pair<int, int>, int>, int> segment_piece_;
  std::set<std::pair<int, int>> thick_;      ///< (layer, patch) with some thickness
  std::set<std::pair<int, int>> walls_;      ///< (layer, plan edge) with a wall face
  std::vector<SurfaceRun> runs_;             ///< the surface edges to make, in order
  std::set<std::pair<int, int>> live_runs_;  ///< (plan edge, surface) of those
  /// (plan edge, surface) with a piece that is no edge of that surface: where a pinch runs along
  /// part of a plan edge, the faces on its two sides meet across the rest.
  std::set<std::pair<int, int>> dead_runs_;
  std::vector<std::pair<int, int>> verticals_;        ///< (layer, plan joint), in order
  std::map<int, int> joint_of_node_;                  ///< shell node -> joint
  std::map<std::pair<int, int>, int> surface_edge_;   ///< (piece, surface) -> edge
  std::map<std::pair<int, int>, int> vertical_edge_;  ///< (layer, plan joint) -> edge
  std::set<int> noted_;
  LayeredJoints result_;
};

}  // namespace

void join_surface_faces(LayeredMeshing& meshed, const domain& plan,
                        const PlanTriangulation& triangulation, const LayeredJointView& view,
                        CompMesh& target) {
  domain unused;
  const std::vector<int> renumbered =
      JointBuilder(unused, plan, triangulation, meshed, view, target).joined_faces();
  std::vector<LayeredFace> faces;
  std::vector<LayeredFaceSides> sides;
  for (std::size_t k = 0; k < renumbered.size(); ++k) {
    const auto to = static_cast<std::size_t>(renumbered[k]);
    if (to == faces.size()) {
      faces.push_back(meshed.faces[k]);
      sides.push_back(meshed.sides[k]);
    }
    faces[to].top = std::max(faces[to].top, meshed.faces[k].top);
  }
  if (faces.size() == meshed.faces.size()) return;
  for (std::vector<int>& over : meshed.triangle_faces)
    for (int& f : over)
      if (f) f = renumbered[f - 1] + 1;
  meshed.faces = std::move(faces);
  meshed.sides = std::move(sides);
  const auto tag = [&renumbered](int old) { return old > 0 ? renumbered[old - 1] + 1 : old; };
  for (int cell = 1; cell <= target.cells(); ++cell)
    if (target.cell_live(cell))
      for (int& t : target.FACETAGS[cell]) t = tag(t);
  for (int node = 1; node <= target.nodes(); ++node)
    if (target.node_live(node) && target.NODEKIND[node] == NodeKind::face)
      target.NBDID[node] = tag(target.NBDID[node]);
}

LayeredJoints add_layered_joints(domain& layered, const domain& plan,
                                 const PlanTriangulation& triangulation,
                                 const LayeredMeshing& meshed, const LayeredJointView& view,
                                 const CompMesh& shells, const std::vector<InnerJoint>& inner) {
  return JointBuilder(layered, plan, triangulation, meshed, view, shells).build(inner);
}

}  // namespace quorvex
