#include "engine/meshgen/layered_shells.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <queue>
#include <set>
#include <tuple>

#include "baselib/geometry/cell_quality.h"
#include "baselib/geometry/planes.h"
#include "baselib/runtime/errors.h"
#include "engine/domain/implicit_surface.h"
#include "engine/meshgen/node_front2d.h"
#include "engine/meshgen/smoothing2d.h"

namespace quorvex {
namespace {

/// In sizes of its ends. The refinement of a steep plan leaves legs of at most 1.5 sizes, and
/// walls and plans that need none have legs of up to about twice the size.
constexpr double kFarTooLong = 4;

/// The most nodes that the vertical lines under the walls may take, whatever CELL_LIMIT allows.
/// Each stands for two wall triangles on every wall through its line, and for some ten
/// tetrahedra beside them: a million of them make a mesh of tens of millions of cells, which no
/// run holds, and the shells alone take gigabytes before the first cell is built. A surface that
/// rises far above cells as small as the plan's, as z = a x^2 with a large a, asks for that.
constexpr double kMostWallNodes = 1'000'000;

/// A wall triangle thinner than this (4 sqrt(3) area / sum of squared sides) gives any cell on it
/// next to no volume: where the shells cannot be filled, the walls of its plan edge are meshed
/// again as one panel.
constexpr double kSliverWall = 2e-3;

class ShellBuilder {
 public:
  ShellBuilder(const PlanTriangulation& plan, const ExtrusionView& extrusion, CompMesh& target,
               const MeshingContext* context, SliverWalls sliver_walls)
      : plan_(plan),
        extrusion_(extrusion),
        target_(target),
        context_(context),
        sliver_walls_(sliver_walls) {}

  LayeredShells build() {
    orient_triangles();
    find_size_caps();
    find_preimages();
    lift_surfaces();
    for (int layer = 1; layer < extrusion_.surfaces; ++layer) {
      check_thickness(layer);
      add_surface_faces(layer);
      add_walls(layer);
    }
    for (int number : thin_)
      if (!shells_.contains(number)) result_.pinched.push_back(number);
    fit_scales_to_legs();
    for (auto& [number, shell] : shells_) result_.shells.push_back(std::move(shell));
    result_.verticals = verticals_;
    return std::move(result_);
  }

 private:
  struct Segment {
    int a, b;  ///< a plan triangle runs from a to b, counter-clockwise
    int left_patch, right_patch;
    int left_triangle, right_triangle;  ///< -1 for none
  };
  /// A triangulation of the plan that a group of surfaces shares.
  struct Sheet {
    std::vector<std::array<int, 3>> triangles;
    std::vector<int> patch;
    std::vector<Segment> segments;
    std::map<std::pair<int, int>, int> segment_index;  ///< by its ends, the lower first
    /// The neighbours of each point along the plan edges, by segments on them.
    std::map<int, std::vector<int>> along_edges;
  };

  /// Where the plan could not be divided as finely as a steep surface needs, its triangles are
  /// many times longer than the sizes of their nodes, and cells of those sizes would stand on them
  /// as needles. A node with a leg of the shells longer than `kFarTooLong` sizes takes half its
  /// longest leg as its size, which a front builds on as it builds on a plan of twice the size.
  void fit_scales_to_legs() {
    std::map<int, double> longest;
    for (const auto& [number, shell] : shells_)
      for (const ShellFace& face : shell.faces)
        for (int k = 0; k < 3; ++k) {
          const int a = face.nodes[k], b = face.nodes[(k + 1) % 3];
          const double leg = norm(target_.POS[a] - target_.POS[b]);
          for (int x : {a, b})
            if (leg > kFarTooLong * target_.SCALE[x]) {
              double& most = longest[x];
              most = std::max(most, leg);
            }
        }
    for (const auto& [node, leg] : longest) target_.SCALE[node] = leg / 2;
  }

  /// The triangles of each sheet, counter-clockwise, and each plan segment of a sheet once, with
  /// the patches on its two sides. The base plan's segments are a sheet of their own when the
  /// surfaces do not all share one, since the walls between two sheets stand on them.
  void orient_triangles() {
    const auto add_sheet = [this](const std::vector<std::array<int, 3>>& triangles,
                                  const std::vector<int>& patch) {
      Sheet& sheet = sheets_.emplace_back();
      sheet.triangles = triangles;
      sheet.patch = patch;
      for (auto& t : sheet.triangles) {
        const DPoint3 &p = plan_.points[t[0]], &q = plan_.points[t[1]], &r = plan_.points[t[2]];
        if ((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x) < 0) std::swap(t[1], t[2]);
      }
      find_segments(sheet);
    };
    if (plan_.surface_sheet.empty()) {
      add_sheet(plan_.triangles, plan_.patch);
      sheet_of_.assign(extrusion_.surfaces, 0);
      return;
    }
    for (std::size_t k = 0; k < plan_.sheet_triangles.size(); ++k)
      add_sheet(plan_.sheet_triangles[k], plan_.sheet_patch[k]);
    sheet_of_ = plan_.surface_sheet;
    base_sheet_ = static_cast<int>(sheets_.size());
    add_sheet(plan_.triangles, plan_.patch);
  }

  void find_segments(Sheet& sheet) {
    for (std::size_t t = 0; t < sheet.triangles.size(); ++t) {
      for (int k = 0; k < 3; ++k) {
        const int a = sheet.triangles[t][k], b = sheet.triangles[t][(k + 1) % 3];
        const auto found = sheet.segment_index.find(std::minmax(a, b));
        if (found != sheet.segment_index.end()) {
          sheet.segments[found->second].right_patch = sheet.patch[t];
          sheet.segments[found->second].right_triangle = static_cast<int>(t);
          continue;
        }
        sheet.segment_index[std::minmax(a, b)] = static_cast<int>(sheet.segments.size());
        sheet.segments.push_back({a, b, sheet.patch[t], 0, static_cast<int>(t), -1});
        if (plan_.edge_of && plan_.edge_of(a, b)) {
          sheet.along_edges[a].push_back(b);
          sheet.along_edges[b].push_back(a);
        }
      }
    }
  }

  const Sheet& sheet(int surface) const { return sheets_[sheet_of_[surface - 1]]; }

  /// Each point of a periodic image edge and the point of its partner that maps onto it. A point
  /// where two image edges meet has a partner on each.
  void find_preimages() {
    model_.resize(plan_.points.size());
    for (std::size_t p = 0; p < model_.size(); ++p) model_[p] = static_cast<int>(p);
    if (!extrusion_.preimage || !plan_.edge_of) return;
    std::map<int, std::vector<int>> on_edge;
    for (const Segment& segment : sheets_.front().segments)
      if (const int e = plan_.edge_of(segment.a, segment.b))
        on_edge[e].insert(on_edge[e].end(), {segment.a, segment.b});
    // Mapped points coincide to rounding; a millionth of the plan's extent holds at any scale.
    DRect box{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const DPoint3& point : plan_.points) box.extend({point.x, point.y});
    const double fuzz = 1e-6 * std::hypot(box.xmax - box.xmin, box.ymax - box.ymin);
    for (const auto& [e, points] : on_edge) {
      for (int p : points) {
        DPoint3 back = plan_.points[p];
        const int partner = extrusion_.preimage(e, back);
        if (!partner || !on_edge.contains(partner)) continue;
        periodic_edges_.insert({e, partner});
        for (int q : on_edge.at(partner))
          if (std::hypot(plan_.points[q].x - back.x, plan_.points[q].y - back.y) <= fuzz)
            preimage_[{e, p}] = q;
      }
    }
    // Every point of an orbit is divided as its one point on no image edge: a corner of a box
    // periodic in x and y is the image of two corners, which are images of the fourth.
    std::vector<int> partner(plan_.points.size(), -1);
    for (const auto& [at, q] : preimage_) partner[at.second] = q;
    for (std::size_t p = 0; p < model_.size(); ++p)
      for (std::size_t step = 0; step <= preimage_.size() && partner[model_[p]] >= 0; ++step)
        model_[p] = partner[model_[p]];
  }

  /// The point of the partner of a periodic image edge that maps onto a point of it; -1 for a
  /// point of any other edge.
  int preimage(int edge, int point) const {
    const auto found = preimage_.find({edge, point});
    return found == preimage_.end() ? -1 : found->second;
  }

  /// The patch of some triangle at each point, for the heights of points on patch borders.
  double height(int surface, int point) const {
    return extrusion_.height(surface, point_patch_[point], plan_.points[point]);
  }

  void lift_surfaces() {
    const int points = static_cast<int>(plan_.points.size());
    point_patch_.assign(points, 0);
    std::vector<std::pair<int, int>> borders;  // (point, another patch at it)
    for (const Sheet& sheet : sheets_)
      for (std::size_t t = 0; t < sheet.triangles.size(); ++t)
        for (int p : sheet.triangles[t]) {
          if (!point_patch_[p])
            point_patch_[p] = sheet.patch[t];
          else if (point_patch_[p] != sheet.patch[t])
            borders.emplace_back(p, sheet.patch[t]);
        }
    // The points of each surface: those of its sheet's triangles.
    std::vector<std::vector<bool>> on_sheet(sheets_.size(), std::vector<bool>(points, false));
    for (std::size_t k = 0; k < sheets_.size(); ++k)
      for (const auto& t : sheets_[k].triangles)
        for (int p : t) on_sheet[k][p] = true;
    heights_.assign(extrusion_.surfaces, std::vector<double>(points));
    result_.surface_nodes.assign(extrusion_.surfaces, std::vector<int>(points, 0));
    result_.triangle_faces.resize(extrusion_.surfaces);
    for (int s = 1; s <= extrusion_.surfaces; ++s) {
      result_.triangle_faces[s - 1].assign(sheet(s).triangles.size(), 0);
      const std::vector<bool>& own = on_sheet[sheet_of_[s - 1]];
      for (int p = 0; p < points; ++p) {
        if (!point_patch_[p] || !own[p]) continue;
        double z = height(s, p);
        if (!std::isfinite(z))
          Parse_Error_unlocated(format_text("Surface %d cannot be evaluated at (%g,%g)", s,
                                            plan_.points[p].x, plan_.points[p].y));
        heights_[s - 1][p] = z;
        if (s > 1 && sheet_of_[s - 2] == sheet_of_[s - 1] &&
            std::abs(z - heights_[s - 2][p]) <= extrusion_.tz) {
          const int shared = result_.surface_nodes[s - 2][p];
          result_.surface_nodes[s - 1][p] = shared;
          // The ends of a periodic extrusion are images of each other exactly, so a node that the
          // top shares with the surface below stands at the top's height.
          if (extrusion_.periodic_ends && s == extrusion_.surfaces) {
            target_.POS[shared].z = z;
            for (int below = s - 1; below >= 1 && node(below, p) == shared; --below)
              heights_[below - 1][p] = z;
          }
          heights_[s - 1][p] = heights_[s - 2][p];
          continue;
        }
        result_.surface_nodes[s - 1][p] =
            add_node({plan_.points[p].x, plan_.points[p].y, z}, plan_.scale[p], surface_kind(p));
      }
      // Vertical steps in a surface are not supported.
      for (const auto& [p, patch] : borders) {
        if (!own[p]) continue;
        const double z = extrusion_.height(s, patch, plan_.points[p]);
        if (!(std::abs(z - height(s, p)) <= 10 * extrusion_.tz))
          Parse_Error_unlocated(format_text("Surface %d is discontinuous at (%g,%g)", s,
                                            plan_.points[p].x, plan_.points[p].y));
      }
    }
  }

  std::uint8_t surface_kind(int point) const {
    const std::uint8_t kind = plan_.kind.empty() ? NodeKind::interior : plan_.kind[point];
    return kind == NodeKind::interior ? NodeKind::face : kind;
  }

  int add_node(const DPoint3& position, double scale, std::uint8_t kind) {
    const int node = target_.new_node(position);
    target_.SCALE[node] = scale;
    target_.NODEKIND[node] = kind;
    return node;
  }

  int node(int surface, int point) const { return result_.surface_nodes[surface - 1][point]; }
  bool pinched(int layer, int point) const {
    return sheet_of_[layer - 1] == sheet_of_[layer] && node(layer, point) == node(layer + 1, point);
  }

  int compartment(int layer, int patch) const {
    return patch ? extrusion_.compartment(layer, patch) : 0;
  }

  /// Where a layer has cells its thickness may not be negative. Whether it vanishes only along
  /// paths the driver has judged from its samples of the surfaces.
  void check_thickness(int layer) {
    for (int s : {layer, layer + 1}) {
      const Sheet& own = sheet(s);
      const bool shared = sheet_of_[layer - 1] == sheet_of_[layer];
      for (std::size_t t = 0; t < own.triangles.size(); ++t) {
        const int patch = own.patch[t];
        if (!compartment(layer, patch)) continue;
        for (int p : own.triangles[t]) {
          // Across two sheets the other surface is met at this sheet's points.
          const double low = shared || s == layer
                                 ? heights_[layer - 1][p]
                                 : extrusion_.height(layer, patch, plan_.points[p]);
          const double high = shared || s == layer + 1
                                  ? heights_[layer][p]
                                  : extrusion_.height(layer + 1, patch, plan_.points[p]);
          if (high < low - extrusion_.tz)
            Parse_Error_unlocated(format_text("Surfaces %d and %d are crossed at (%g,%g)", layer,
                                              layer + 1, plan_.points[p].x, plan_.points[p].y));
        }
      }
      if (shared) break;
    }
  }

  int face_tag(const LayeredFace& face) {
    const auto found = std::ranges::find(result_.faces, face);
    if (found != result_.faces.end()) return static_cast<int>(found - result_.faces.begin()) + 1;
    result_.faces.push_back(face);
    return static_cast<int>(result_.faces.size());
  }

  CompartmentShell& shell(int number, int layer) {
    CompartmentShell& shell = shells_[number];
    if (shell.faces.empty()) {
      shell.region = number;
      shell.layer = layer;
      shell.shown_region = (number - 1) % std::max(extrusion_.regions, 1) + 1;
    }
    return shell;
  }

  /// The highest and the lowest surface that coincide with surface s over the whole triangle.
  int highest_surface(int s, const std::array<int, 3>& t) const {
    while (s < extrusion_.surfaces && std::ranges::all_of(t, [&](int p) { return pinched(s, p); }))
      ++s;
    return s;
  }
  int lowest_surface(int s, const std::array<int, 3>& t) const {
    while (s > 1 && std::ranges::all_of(t, [&](int p) { return pinched(s - 1, p); })) --s;
    return s;
  }

  /// The tag of the face of surface s over a plan triangle, which it shares with the surfaces
  /// that coincide with s there.
  int surface_face(int s, std::size_t t) {
    const std::array<int, 3>& tri = sheet(s).triangles[t];
    LayeredFace face{FaceShape::surface, lowest_surface(s, tri), sheet(s).patch[t],
                     highest_surface(s, tri)};
    if (extrusion_.periodic_ends && face.level == 1)
      face.mate = lowest_surface(extrusion_.surfaces, tri);
    else if (extrusion_.periodic_ends && face.top == extrusion_.surfaces)
      face.mate = highest_surface(1, tri);
    const int tag = face_tag(face);
    for (int on = face.level; on <= face.top; ++on) result_.triangle_faces[on - 1][t] = tag;
    return tag;
  }

  /// The triangles of the surfaces of a layer over the patches where it has cells. Two surfaces
  /// that share a sheet meet triangle for triangle, and a triangle pinched at all its corners
  /// bounds nothing.
  void add_surface_faces(int layer) {
    const bool shared = sheet_of_[layer - 1] == sheet_of_[layer];
    const Sheet &lower = sheet(layer), &upper = sheet(layer + 1);
    // The two sheets' triangles alternate, as those of one shared sheet do.
    for (std::size_t t = 0; t < std::max(lower.triangles.size(), upper.triangles.size()); ++t)
      for (int s : {layer, layer + 1}) {
        const Sheet& own = s == layer ? lower : upper;
        if (t >= own.triangles.size() || (shared && s == layer + 1)) continue;
        const int patch = own.patch[t];
        const int number = compartment(layer, patch);
        const auto& tri = own.triangles[t];
        if (!number) continue;
        if (shared && std::ranges::all_of(tri, [&](int p) { return pinched(layer, p); })) {
          thin_.insert(number);
          continue;
        }
        CompartmentShell& into = shell(number, layer);
        for (int on : shared ? std::vector{layer, layer + 1} : std::vector{s}) {
          for (int k = 0; k < 3; ++k) curve_surface_leg(on, patch, tri[k], tri[(k + 1) % 3]);
        }
        if (shared)
          for (int k = 0; k < 3; ++k) curve_cross_legs(layer, tri[k], tri[(k + 1) % 3]);
        if (shared || s == layer) {
          const int face = surface_face(layer, t);
          into.faces.push_back({{node(layer, tri[0]), node(layer, tri[1]), node(layer, tri[2])},
                                face,
                                SheetSide::lower});
        }
        if (shared || s == layer + 1) {
          const int face = surface_face(layer + 1, t);
          into.faces.push_back(
              {{node(layer + 1, tri[0]), node(layer + 1, tri[2]), node(layer + 1, tri[1])},
               face,
               SheetSide::upper});
        }
      }
  }

  /// The plan point halfway along a segment, on its edge when that is curved.
  std::optional<DPoint3> curved_halfway(int a, int b) const {
    if (!plan_.halfway || !plan_.edge_of) return std::nullopt;
    const int edge = plan_.edge_of(a, b);
    return edge ? plan_.halfway(edge, plan_.points[a], plan_.points[b]) : std::nullopt;
  }

  /// A leg on a plan edge bends onto the surface above the edge's point halfway along it. Any
  /// other leg of a surface bends to the surface along the mean normal of its two triangles, from
  /// the middle of its chord and within half its length. The point straight above the plan
  /// midpoint would lie off the middle of the arc where the surface is steep, and the parabola
  /// through it would leave the surface.
  void curve_surface_leg(int surface, int patch, int a, int b) {
    const int na = node(surface, a), nb = node(surface, b);
    if (na == nb || result_.curved_legs.contains(std::minmax(na, nb))) return;
    const DPoint3 chord = (target_.POS[na] + target_.POS[nb]) * 0.5;
    const double length = norm(target_.POS[na] - target_.POS[nb]);
    std::optional<DPoint3> point;
    if (plan_.edge_of && plan_.edge_of(a, b)) {
      DPoint3 middle = (plan_.points[a] + plan_.points[b]) * 0.5;
      if (const std::optional<DPoint3> on_edge = curved_halfway(a, b)) middle = *on_edge;
      const double z = extrusion_.height(surface, patch, {middle.x, middle.y, 0});
      if (std::isfinite(z)) point = DPoint3{middle.x, middle.y, z};
    } else if (const std::optional<DPoint3> normal = mean_normal(surface, a, b)) {
      const auto value = [&](const DPoint3& at) -> std::optional<double> {
        const double f = at.z - extrusion_.height(surface, patch, at);
        return std::isfinite(f) ? std::optional(f) : std::nullopt;
      };
      point = root_along(value, chord, *normal, length / 2);
    }
    if (point && norm(*point - chord) > 1e-9 * length)
      result_.curved_legs[std::minmax(na, nb)] = *point;
  }

  /// How far the leg between two nodes bends off its chord; nothing for a straight leg.
  DPoint3 bend_of(int na, int nb) const {
    const auto found = result_.curved_legs.find(std::minmax(na, nb));
    if (found == result_.curved_legs.end()) return {};
    return found->second - (target_.POS[na] + target_.POS[nb]) * 0.5;
  }

  /// The legs that cross a layer whose sheets meet triangle for triangle, from one end of a plan
  /// segment on the lower surface to the other end on the upper, bend by the mean of the two
  /// surface legs' bends. Where the layer is thinner than the surfaces' bend, a cell between
  /// bent surface legs and straight crossing legs would fold, and the flattening of folded cells
  /// would straighten the surface legs on one side of the layer only, leaving it far too thick.
  void curve_cross_legs(int layer, int a, int b) {
    const int la = node(layer, a), lb = node(layer, b);
    const int ua = node(layer + 1, a), ub = node(layer + 1, b);
    // Where the layer is pinched at an end, the crossing legs are the surfaces' own.
    if (la == ua || lb == ub) return;
    const DPoint3 bend = (bend_of(la, lb) + bend_of(ua, ub)) * 0.5;
    if (!(norm(bend) > 0)) return;
    for (const auto& [p, q] : {std::pair{la, ub}, std::pair{ua, lb}})
      result_.curved_legs.try_emplace(std::minmax(p, q),
                                      (target_.POS[p] + target_.POS[q]) * 0.5 + bend);
  }

  /// The mean unit normal of the two triangles of a surface at an inner plan segment.
  std::optional<DPoint3> mean_normal(int surface, int a, int b) const {
    const Sheet& own = sheet(surface);
    const auto found = own.segment_index.find(std::minmax(a, b));
    if (found == own.segment_index.end()) return std::nullopt;
    const Segment& segment = own.segments[found->second];
    DPoint3 sum{};
    for (int t : {segment.left_triangle, segment.right_triangle}) {
      if (t < 0) return std::nullopt;
      const std::array<int, 3>& c = own.triangles[t];
      const DPoint3& p = target_.POS[node(surface, c[0])];
      const DPoint3 n =
          cross(target_.POS[node(surface, c[1])] - p, target_.POS[node(surface, c[2])] - p);
      if (!(norm(n) > 0)) return std::nullopt;
      sum += n / norm(n);
    }
    if (!(norm(sum) > 0)) return std::nullopt;
    return sum / norm(sum);
  }

  /// A leg of a sidewall on a curved plan edge bends horizontally onto it.
  void curve_wall_leg(int a, int b, int na, int nb, const std::optional<DPoint3>& halfway) {
    if (!halfway || na == nb || a == b) return;
    const DPoint3 chord = (target_.POS[na] + target_.POS[nb]) * 0.5;
    result_.curved_legs.try_emplace(std::minmax(na, nb), DPoint3{halfway->x, halfway->y, chord.z});
  }

  /// The largest cell size of the plan, per point: the least over the patches at the point of the
  /// largest `scale` in the patch. A wall may grow its cells up to it, and so keeps the constant
  /// mesh controls of the regions beside it.
  void find_size_caps() {
    std::map<int, double> largest;
    for (const Sheet& sheet : sheets_)
      for (std::size_t t = 0; t < sheet.triangles.size(); ++t)
        for (int p : sheet.triangles[t]) {
          double& in_patch = largest[sheet.patch[t]];
          in_patch = std::max(in_patch, plan_.scale[p]);
        }
    size_cap_.assign(plan_.points.size(), INFINITY);
    for (const Sheet& sheet : sheets_)
      for (std::size_t t = 0; t < sheet.triangles.size(); ++t)
        for (int p : sheet.triangles[t])
          size_cap_[p] = std::min(size_cap_[p], largest[sheet.patch[t]]);
  }

  /// How a vertical line is divided: evenly into `steps`, or at the given fractions of its rise.
  struct Division {
    double steps = 1;
    std::vector<double> graded;  ///< from 0 to 1; empty when even
    double fraction(std::size_t k) const { return graded.empty() ? k / steps : graded[k]; }
    double count() const { return graded.empty() ? steps : graded.size() - 1.0; }
  };

  /// Up a wall sizes grow from the cell size at either end at the rate `growth`, up to `cap`,
  /// and the nodes lie at equal steps of the integral of 1 / size. The line is divided evenly by
  /// the cell size while that needs at most twice the steps of the graded division: on a wall of
  /// the plan's own cell size grading saves a step or two, and even lines zip into regular strips
  /// with their neighbours. A tall wall under a fine foot, as at the crest of a steep surface,
  /// would take thousands of nodes to each line divided evenly.
  Division divide_line(double rise, double size, double cap) const {
    Division division;
    division.steps = std::max(1.0, std::round(rise / size));
    const double g = extrusion_.growth;
    cap = std::max(cap, size);
    if (!(g > 0) || !(cap > size)) return division;
    // The integral of 1 / size from an end up to a distance t from it, and its inverse.
    const double reach = (cap - size) / g;  // where the size meets the cap
    const double at_reach = std::log1p(g * reach / size) / g;
    const auto integral = [&](double t) {
      return t <= reach ? std::log1p(g * t / size) / g : at_reach + (t - reach) / cap;
    };
    const auto inverse = [&](double f) {
      return f <= at_reach ? std::expm1(g * f) * size / g : reach + (f - at_reach) * cap;
    };
    const double whole = 2 * integral(rise / 2);
    const double steps = std::max(1.0, std::round(whole));
    if (2 * steps >= division.steps) return division;
    division.graded.push_back(0);
    for (int k = 1; k < steps; ++k) {
      const double f = whole * k / steps;
      const double t = f <= whole / 2 ? inverse(f) : rise - inverse(whole - f);
      division.graded.push_back(t / rise);
    }
    division.graded.push_back(1);
    return division;
  }

  /// The nodes of the vertical line at a point through a layer, bottom up.
  const std::vector<int>& vertical(int layer, int point) {
    std::vector<int>& line = verticals_[{layer, point}];
    if (!line.empty()) return line;
    const int bottom = node(layer, point), top = node(layer + 1, point);
    line.push_back(bottom);
    if (bottom == top) return line;
    const double z0 = heights_[layer - 1][point], z1 = heights_[layer][point];
    // An image is divided as its partner is.
    const int model = model_[point];
    const double rise = heights_[layer][model] - heights_[layer - 1][model];
    const Division& division = divisions_[{layer, point}] =
        divide_line(rise, plan_.scale[model], size_cap_[model]);
    wall_nodes_ += division.count();
    if (!(wall_nodes_ <= std::min<double>(extrusion_.cell_limit, kMostWallNodes))) {
      std::string message = "Mesh needs more than CELL_LIMIT cells";
      // Where the walls' own bound is the smaller, raising CELL_LIMIT would not help.
      if (kMostWallNodes < extrusion_.cell_limit)
        message += format_text(
            "\nThe walls of an extrusion take at most %d nodes on their vertical lines, and "
            "those of layer %d need more: at (%g,%g) it is %g high, with cells of %g",
            static_cast<int>(kMostWallNodes), layer, plan_.points[point].x, plan_.points[point].y,
            rise, plan_.scale[model]);
      Parse_Error_unlocated(message);
    }
    const int steps = static_cast<int>(division.count());
    const std::uint8_t kind = !plan_.kind.empty() && plan_.kind[point] == NodeKind::joint
                                  ? NodeKind::edge
                                  : NodeKind::face;
    for (int k = 1; k < steps; ++k) {
      const double z = division.graded.empty() ? z0 + (z1 - z0) * k / steps
                                               : z0 + (z1 - z0) * division.graded[k];
      line.push_back(
          add_node({plan_.points[point].x, plan_.points[point].y, z}, plan_.scale[point], kind));
    }
    line.push_back(top);
    return line;
  }

  /// The height of the k-th node of a vertical line as a fraction of its rise.
  double fraction(int layer, int point, std::size_t k) const {
    const auto found = divisions_.find({layer, point});
    return found == divisions_.end() ? 0 : found->second.fraction(k);
  }

  /// The triangles of the wall on a segment, facing right of a -> b: the vertical lines at its
  /// ends zipped, always advancing the line whose next node is relatively lower. The wall on a
  /// periodic image is the image of its partner's, so that the two match triangle for triangle.
  std::vector<std::array<int, 3>> wall_strip(int layer, const Segment& segment) {
    const std::vector<int> a = vertical(layer, segment.a);
    const std::vector<int> b = vertical(layer, segment.b);
    const int edge = plan_.edge_of ? plan_.edge_of(segment.a, segment.b) : 0;
    const int pa = preimage(edge, segment.a), pb = preimage(edge, segment.b);
    if (pa >= 0 && pb >= 0) {
      const auto found = strips_.find({layer, std::minmax(pa, pb)});
      if (found != strips_.end()) {
        const auto& [from, model] = found->second;
        std::map<int, int> image;
        for (const auto& [p, q] : {std::pair{pa, segment.a}, std::pair{pb, segment.b}}) {
          const std::vector<int>& own = vertical(layer, p);
          const std::vector<int>& other = vertical(layer, q);
          for (std::size_t k = 0; k < own.size() && k < other.size(); ++k) image[own[k]] = other[k];
        }
        std::vector<std::array<int, 3>> strip;
        for (const auto& t : model) {
          std::array<int, 3> mapped{image[t[0]], image[t[1]], image[t[2]]};
          if (from != pa) std::swap(mapped[1], mapped[2]);  // the partner ran the other way
          strip.push_back(mapped);
        }
        return strip;
      }
    }
    std::vector<std::array<int, 3>> strip;
    std::size_t i = 0, j = 0;
    while (i + 1 < a.size() || j + 1 < b.size()) {
      const double next_a = i + 1 < a.size() ? fraction(layer, segment.a, i + 1) : 2;
      const double next_b = j + 1 < b.size() ? fraction(layer, segment.b, j + 1) : 2;
      if (next_a < next_b || (next_a == next_b && a[i] < b[j])) {
        strip.push_back({a[i], b[j], a[i + 1]});
        ++i;
      } else {
        strip.push_back({a[i], b[j], b[j + 1]});
        ++j;
      }
    }
    strips_[{layer, std::minmax(segment.a, segment.b)}] = {segment.a, strip};
    return strip;
  }

  /// The sidewalls of a layer: where the compartments on the two sides of a segment differ, and
  /// along a FEATURE inside one. Images of periodic edges come last.
  void add_walls(int layer) {
    const bool shared = sheet_of_[layer - 1] == sheet_of_[layer];
    const Sheet& under = shared ? sheet(layer) : sheets_[base_sheet_];
    for (bool images : {false, true})
      for (const Segment& segment : under.segments) {
        const int edge = plan_.edge_of ? plan_.edge_of(segment.a, segment.b) : 0;
        const bool image = preimage(edge, segment.a) >= 0 && preimage(edge, segment.b) >= 0;
        if (image == images) add_wall(layer, segment);
      }
    for (const auto& [edge, least] : least_wall_shape_) {
      if (!(least < kSliverWall)) continue;
      const std::optional<WholeEdge> whole = whole_edge(layer, under, edge, shared);
      if (!whole) continue;
      ++result_.sliver_walls;
      if (sliver_walls_ != SliverWalls::strips) mesh_edge_as_panel(layer, *whole, edge);
    }
    least_wall_shape_.clear();
  }

  /// The points of a wall's lower and upper chains, from its start.
  struct WallChains {
    std::vector<int> low, high;
  };
  /// A plan edge's wall in a layer taken whole: the edge from end to end, and its chains.
  struct WholeEdge {
    Segment whole;
    WallChains chains;
  };

  /// A straight plan edge between two compartments, taken whole in a layer: its points in order
  /// and its chains on the layer's two surfaces. None for a periodic edge or its image, whose
  /// walls must stay images, for a FEATURE inside one compartment, and for an edge whose
  /// compartments change along it or whose points cannot be followed from end to end.
  std::optional<WholeEdge> whole_edge(int layer, const Sheet& under, int edge, bool shared) const {
    std::vector<const Segment*> segments;
    for (const Segment& segment : under.segments)
      if (plan_.edge_of(segment.a, segment.b) == edge) segments.push_back(&segment);
    const Segment& first = *segments.front();
    const int left = compartment(layer, first.left_patch);
    const int right = compartment(layer, first.right_patch);
    if (!context_ || left == right || periodic_edges_.contains(edge) ||
        curved_halfway(first.a, first.b))
      return std::nullopt;
    // The points of the edge in order, from an end on through the segments.
    std::map<int, std::vector<const Segment*>> at_point;
    for (const Segment* segment : segments) {
      if (compartment(layer, segment->left_patch) != left ||
          compartment(layer, segment->right_patch) != right)
        return std::nullopt;
      at_point[segment->a].push_back(segment);
      at_point[segment->b].push_back(segment);
    }
    int start = -1;
    for (const auto& [point, touching] : at_point)
      if (touching.size() == 1 && touching.front()->a == point) start = point;
    if (start < 0) return std::nullopt;
    std::vector<int> points{start};
    for (const Segment* from = at_point.at(start).front(); from;) {
      points.push_back(from->b);
      const std::vector<const Segment*>& next = at_point.at(from->b);
      from = next.size() == 2 ? (next[0] == from ? next[1] : next[0]) : nullptr;
      if (from && from->a != points.back()) return std::nullopt;
    }
    if (points.size() != segments.size() + 1) return std::nullopt;
    WholeEdge whole{{start, points.back(), first.left_patch, first.right_patch, -1, -1}, {}};
    if (shared) {
      whole.chains.low = whole.chains.high = points;
      return whole;
    }
    whole.chains.low = whole.chains.high = {start};
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
      const Segment piece{points[k], points[k + 1], left, right, -1, -1};
      const std::vector<int> low = chain(sheet(layer), piece);
      const std::vector<int> high = chain(sheet(layer + 1), piece);
      if (low.empty() || high.empty()) return std::nullopt;
      whole.chains.low.insert(whole.chains.low.end(), low.begin() + 1, low.end());
      whole.chains.high.insert(whole.chains.high.end(), high.begin() + 1, high.end());
    }
    return whole;
  }

  /// Where a surface rises steeply over a plan edge, the strips of its walls between the lines at
  /// the edge's points are far narrower than the sides of the surface above them, and some of
  /// their triangles are slivers on which no cell stands. The walls of such an edge are meshed
  /// again whole, as one panel with lines at the edge's ends only: the plane front grades its
  /// cells from the sizes of the panel's sides, at GROW3, as the lines are graded. Where the panel
  /// cannot be meshed, the strips stay.
  void mesh_edge_as_panel(int layer, const WholeEdge& edge_walls, int edge) {
    const std::vector<std::array<int, 3>> panel =
        wall_panel(layer, edge_walls.whole, &edge_walls.chains);
    if (panel.empty()) return;
    const int left = compartment(layer, edge_walls.whole.left_patch);
    const int right = compartment(layer, edge_walls.whole.right_patch);
    const int tag = face_tag({FaceShape::sidewall, layer, edge, layer});
    std::size_t strips = 0;
    for (const int number : {left, right}) {
      if (!number) continue;
      std::vector<ShellFace>& faces = shell(number, layer).faces;
      strips = std::erase_if(faces, [tag](const ShellFace& face) { return face.tag == tag; });
      for (const auto& t : panel)
        faces.push_back(number == left ? ShellFace{{t[0], t[2], t[1]}, tag} : ShellFace{t, tag});
    }
    result_.walls += static_cast<int>(panel.size()) - static_cast<int>(strips);
  }

  /// The points of a sheet on a segment of the base plan, from its end a to its end b: those that
  /// the sheet's refinement added along the plan edge under it. Empty when they cannot be followed
  /// from a to b.
  std::vector<int> chain(const Sheet& own, const Segment& segment) const {
    std::vector<int> points{segment.a};
    if (own.segment_index.contains(std::minmax(segment.a, segment.b))) {
      points.push_back(segment.b);
      return points;
    }
    const int edge = plan_.edge_of(segment.a, segment.b);
    const DPoint3 &from = plan_.points[segment.a], &to = plan_.points[segment.b];
    int previous = -1, at = segment.a;
    while (at != segment.b) {
      int next = -1;
      const auto neighbours = own.along_edges.find(at);
      if (neighbours == own.along_edges.end()) return {};
      for (const int other : neighbours->second) {
        if (other == previous || plan_.edge_of(at, other) != edge) continue;
        if (other != segment.b && other < plan_.base_points) continue;
        if (previous < 0) {
          const DPoint3& q = plan_.points[other];
          if ((q.x - from.x) * (to.x - from.x) + (q.y - from.y) * (to.y - from.y) <= 0) continue;
        }
        next = other;
        break;
      }
      if (next < 0) return {};
      previous = at;
      at = next;
      points.push_back(at);
    }
    return points;
  }

  /// The triangles of the wall on a segment of the base plan whose chains on the two surfaces of
  /// the layer differ, facing right of a -> b. It is meshed unrolled, in the plane of plan arc
  /// length and height, which keeps lengths: a low wall is zipped, advancing the chain whose next
  /// node has the smaller arc length; any other is filled by the plane front.
  /// Given `whole`, the wall is a whole edge's, whose strips were slivers: it is never zipped, its
  /// cells grow at GROW3 from sizes no less than those of its sides, and where the plane front
  /// cannot mesh it there are no triangles, and no failure.
  std::vector<std::array<int, 3>> wall_panel(int layer, const Segment& segment,
                                             const WallChains* whole = nullptr) {
    const std::vector<int> low = whole ? whole->low : chain(sheet(layer), segment);
    const std::vector<int> high = whole ? whole->high : chain(sheet(layer + 1), segment);
    if (low.empty() || high.empty()) {
      result_.unfinished = true;
      return {};
    }
    if (low == high && !whole) {
      // Chains that match are zipped between the vertical lines at their points.
      std::vector<std::array<int, 3>> strip;
      for (std::size_t k = 0; k + 1 < low.size(); ++k) {
        const std::vector<std::array<int, 3>> piece =
            wall_strip(layer, {low[k], low[k + 1], segment.left_patch, segment.right_patch,
                               segment.left_triangle, segment.right_triangle});
        strip.insert(strip.end(), piece.begin(), piece.end());
      }
      return strip;
    }
    const std::vector<int> a = vertical(layer, segment.a);
    const std::vector<int> b = vertical(layer, segment.b);
    // The wall is unrolled along the arc length of its plan edge from a, and its points go back
    // onto the edge at their arc length (`move_dist`), so that the unrolled lengths are those on
    // the wall. No plan edge returns to its own joint: the layout gives such a curve a second one.
    const int on_edge = plan_.edge_of(segment.a, segment.b);
    const edge* along = on_edge && plan_.plan_edge ? plan_.plan_edge(on_edge) : nullptr;
    const auto step_along = [&](const DPoint3& p, const DPoint3& q) {
      return along->locate(q) - along->locate(p);
    };
    const double start = along ? along->locate(plan_.points[segment.a]) : 0;
    const double sense =
        along && step_along(plan_.points[segment.a], plan_.points[segment.b]) < 0 ? -1 : 1;
    const auto arc = [&](const std::vector<int>& points) {
      std::vector<double> u{0};
      for (std::size_t k = 1; k < points.size(); ++k) {
        const DPoint3 &p = plan_.points[points[k - 1]], &q = plan_.points[points[k]];
        u.push_back(u.back() +
                    (along ? sense * step_along(p, q) : std::hypot(q.x - p.x, q.y - p.y)));
      }
      return u;
    };
    const std::vector<double> u_low = arc(low);
    std::vector<double> u_high = arc(high);
    for (double& u : u_high) u *= u_low.back() / u_high.back();
    std::vector<int> lower, upper;
    for (int p : low) lower.push_back(node(layer, p));
    for (int p : high) upper.push_back(node(layer + 1, p));
    std::vector<std::array<int, 3>> strip;
    // Low means low all along, not only at the ends: the upper chain may crest between them.
    double top = -INFINITY, bottom = INFINITY;
    for (int n : lower) bottom = std::min(bottom, target_.POS[n].z);
    for (int n : upper) top = std::max(top, target_.POS[n].z);
    const double rise = top - bottom;
    double size = INFINITY;
    for (int n : lower) size = std::min(size, target_.SCALE[n]);
    for (int n : upper) size = std::min(size, target_.SCALE[n]);
    if (!whole && a.size() <= 2 && b.size() <= 2 && rise <= 1.5 * size) {
      std::size_t i = 0, j = 0;
      while (i + 1 < lower.size() || j + 1 < upper.size()) {
        const double next_low = i + 1 < lower.size() ? u_low[i + 1] : INFINITY;
        const double next_high = j + 1 < upper.size() ? u_high[j + 1] : INFINITY;
        if (next_low < next_high || (next_low == next_high && lower[i] < upper[j])) {
          strip.push_back({lower[i], lower[i + 1], upper[j]});
          ++i;
        } else {
          strip.push_back({lower[i], upper[j + 1], upper[j]});
          ++j;
        }
      }
      return strip;
    }
    if (!context_) {
      result_.unfinished = true;
      return {};
    }
    // The loop counter-clockwise in (arc length, z): the lower chain, up the line at b, the upper
    // chain back, and down the line at a.
    CompMesh plane;
    plane.set_basis(2, 1, 1);
    std::vector<int> loop_target;
    LVector loop;
    double largest = 0;
    const auto add = [&](int target, double u) {
      const int n = plane.new_node({u, target_.POS[target].z, 0}, 1);
      plane.NODEKIND[n] = NodeKind::edge;
      plane.SCALE[n] = target_.SCALE[target];
      largest = std::max(largest, target_.SCALE[target]);
      loop.push(n);
      loop_target.push_back(target);
    };
    const double length = u_low.back();
    for (std::size_t k = 0; k < lower.size(); ++k) add(lower[k], u_low[k]);
    for (std::size_t k = 1; k + 1 < b.size(); ++k) add(b[k], length);
    for (std::size_t k = upper.size(); k-- > 0;) add(upper[k], u_high[k]);
    for (std::size_t k = a.size() - 1; k-- > 1;) add(a[k], 0);
    if (whole) {
      // The sides of the steep surface above are many times the sizes of their ends.
      const int count = loop.size();
      for (int k = 1; k <= count; ++k) {
        const int n = loop[k], before = loop[k == 1 ? count : k - 1], after = loop[k % count + 1];
        const double sides =
            (norm(plane.POS[n] - plane.POS[before]) + norm(plane.POS[n] - plane.POS[after])) / 2;
        plane.SCALE[n] = std::max(plane.SCALE[n], sides);
        largest = std::max(largest, plane.SCALE[n]);
      }
    }
    // Without the plan edge, a point of the unrolled wall goes back onto the chord of the lower
    // chain that holds its arc length.
    const auto place = [&](double u) {
      if (along) {
        const DPoint3 p = along->move_dist(start + sense * u);
        return DPoint3{p.x, p.y, 0};
      }
      std::size_t k = 1;
      while (k + 1 < u_low.size() && u_low[k] < u) ++k;
      const DPoint3 p = plan_.points[low[k - 1]], q = plan_.points[low[k]];
      const double step = u_low[k] - u_low[k - 1];
      const double t = step > 0 ? std::clamp((u - u_low[k - 1]) / step, 0.0, 1.0) : 0;
      return p + (q - p) * t;
    };
    // The mesh controls of the compartments on the two sides, taken where the working point of
    // the plane stands in space.
    ScalarField controls;
    if (extrusion_.size_bound)
      controls = [&](const DPoint3& working) {
        const DPoint3 p = place(working.x);
        const DPoint3 at{p.x, p.y, working.y};
        double least = INFINITY;
        for (int patch : {segment.left_patch, segment.right_patch})
          if (patch) least = std::min(least, extrusion_.size_bound(patch, at));
        return least;
      };
    LocalSpacing spacing(*context_, std::max(largest, size_cap_[segment.a]), controls);
    if (whole && extrusion_.growth > 0) spacing.set_growth(extrusion_.growth);
    spacing.set_boundary(plane, loop);
    NodeFront2D front(*context_, plane, 1, spacing);
    for (int k = 1; k <= loop.size(); ++k) front.activate(loop[k], loop[k % loop.size() + 1]);
    if (!front.growfront2("wall")) {
      if (!whole) result_.unfinished = true;
      return {};
    }
    // Where the front has met the fine sizes under a crest with the coarse ones under the long
    // sides of its flanks, it leaves needles that the smoothing of a surface's inner nodes, as
    // RELAX2 asks, evens out.
    if (whole && sliver_walls_ == SliverWalls::smoothed && context_->controls.relax)
      relax_hooks(plane, context_->controls.relax2, std::vector<LocalSpacing>{spacing});
    std::vector<int> to_target(plane.nodes() + 1, 0);
    for (int k = 1; k <= loop.size(); ++k) to_target[loop[k]] = loop_target[k - 1];
    for (int n = 1; n <= plane.nodes(); ++n) {
      if (!plane.node_live(n) || to_target[n]) continue;
      const DPoint3 at = place(plane.POS[n].x);
      to_target[n] = add_node({at.x, at.y, plane.POS[n].y}, plane.SCALE[n], NodeKind::face);
    }
    for (int cell = 1; cell <= plane.cells(); ++cell) {
      if (!plane.cell_live(cell)) continue;
      std::array<int, 3> corners{};
      for (int k = 1; k <= 3; ++k) corners[k - 1] = to_target[plane.NODIX[cell][k]];
      strip.push_back(corners);
    }
    return strip;
  }

  void add_wall(int layer, const Segment& segment) {
    const int left = compartment(layer, segment.left_patch);
    const int right = compartment(layer, segment.right_patch);
    const int edge = plan_.edge_of ? plan_.edge_of(segment.a, segment.b) : 0;
    if (left == right &&
        !(left && edge && extrusion_.feature_wall && extrusion_.feature_wall(layer, edge)))
      return;
    // A segment pinched at both ends has no wall, and an edge pinched all along has no face.
    const bool zipped = sheet_of_[layer - 1] == sheet_of_[layer];
    const std::vector<std::array<int, 3>> strip =
        zipped ? wall_strip(layer, segment) : wall_panel(layer, segment);
    if (strip.empty()) return;
    const int tag = face_tag({FaceShape::sidewall, layer, edge, layer});
    if (!zipped && edge && plan_.halfway) {
      // Every leg of the wall that is not vertical bends onto the plan edge.
      for (const auto& t : strip)
        for (int k = 0; k < 3; ++k) {
          const DPoint3 &p = target_.POS[t[k]], &q = target_.POS[t[(k + 1) % 3]];
          if (std::hypot(p.x - q.x, p.y - q.y) <= 0) continue;
          if (const std::optional<DPoint3> halfway = plan_.halfway(edge, p, q)) {
            const DPoint3 chord = (p + q) * 0.5;
            result_.curved_legs.try_emplace(std::minmax(t[k], t[(k + 1) % 3]),
                                            DPoint3{halfway->x, halfway->y, chord.z});
          }
        }
    } else if (const std::optional<DPoint3> halfway = curved_halfway(segment.a, segment.b)) {
      // The legs that cross from one end's line to the other's bend onto the plan edge.
      const std::vector<int>& a = vertical(layer, segment.a);
      const auto on_a = [&a](int node) { return std::ranges::find(a, node) != a.end(); };
      for (const auto& t : strip)
        for (int k = 0; k < 3; ++k) {
          const int p = t[k], q = t[(k + 1) % 3];
          if (on_a(p) != on_a(q)) curve_wall_leg(segment.a, segment.b, p, q, halfway);
        }
    }
    result_.walls += static_cast<int>(strip.size());
    if (edge) {
      double& least = least_wall_shape_.try_emplace(edge, 1.0).first->second;
      for (const auto& t : strip)
        least = std::min(least,
                         triangle_shape(target_.POS[t[0]], target_.POS[t[1]], target_.POS[t[2]]));
    }
    if (left == right && std::ranges::find(result_.twin_walls, tag) == result_.twin_walls.end())
      result_.twin_walls.push_back(tag);
    if (left) {
      CompartmentShell& into = shell(left, layer);
      for (const auto& t : strip) into.faces.push_back({{t[0], t[2], t[1]}, tag});
    }
    if (right) {
      CompartmentShell& into = shell(right, layer);
      for (const auto& t : strip) into.faces.push_back({t, tag});
    }
  }

  const PlanTriangulation& plan_;
  const ExtrusionView& extrusion_;
  CompMesh& target_;
  const MeshingContext* context_;   ///< for walls meshed by the plane front; may be null
  const SliverWalls sliver_walls_;  ///< how edges whose walls hold slivers are meshed
  std::vector<Sheet> sheets_;
  std::vector<int> sheet_of_;  ///< per surface, from 1
  int base_sheet_ = 0;         ///< the sheet of the base plan's segments, on which walls stand
  std::vector<int> point_patch_;
  std::vector<std::vector<double>> heights_;
  std::map<std::pair<int, int>, std::vector<int>> verticals_;
  std::map<std::pair<int, int>, Division> divisions_;  ///< of the lines in `verticals_`
  std::vector<double> size_cap_;                       ///< per point, from `find_size_caps`
  double wall_nodes_ = 0;                              ///< on the vertical lines so far
  std::map<std::pair<int, int>, int> preimage_;  ///< by (image edge, point), from `find_preimages`
  std::vector<int> model_;  ///< per point, the point whose vertical lines it copies
  /// The walls zipped so far, by layer and the ends of their segment: the end that they start
  /// from, and the triangles.
  std::map<std::pair<int, std::pair<int, int>>, std::pair<int, std::vector<std::array<int, 3>>>>
      strips_;
  std::map<int, CompartmentShell> shells_;
  std::set<int> periodic_edges_;  ///< the periodic plan edges and their images
  /// Of the walls of the layer being built, the least shape on each plan edge.
  std::map<int, double> least_wall_shape_;
  std::set<int> thin_;  ///< compartments with a triangle of no thickness
  LayeredShells result_;
};

}  // namespace

LayeredShells build_layered_shells(const PlanTriangulation& plan, const ExtrusionView& extrusion,
                                   CompMesh& target, const MeshingContext* context,
                                   SliverWalls sliver_walls) {
  return ShellBuilder(plan, extrusion, target, context, sliver_walls).build();
}

namespace {

/// 4 sqrt(3) times the area over the sum of the squared sides, in plan: 1 for an equilateral
/// triangle, 0 for a flat one.
double plan_shape(const DPoint3& a, const DPoint3& b, const DPoint3& c) {
  const double twice_area = std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
  const auto square = [](const DPoint3& p, const DPoint3& q) {
    return (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
  };
  return 2 * std::sqrt(3.0) * twice_area / (square(a, b) + square(b, c) + square(c, a));
}

/// No cut makes a plan triangle thinner than this.
constexpr double kThinnest = 0.1;
/// Nor a cut at a film's kink thinner than this: the cells of the thick layers beside a film
/// stand on its triangles, and a kink's point close to another leaves them needles.
constexpr double kKinkThinnest = 0.25;

/// The order in which `refine_plan` takes the triangles.
enum class PlanOrder {
  stack,
  /// Worst first, ending where the worst triangle left cannot be cut.
  worst_until_stuck,
  /// The same, but a segment is cut where its lift bends most, when it may be cut there; no cut
  /// leaves a triangle thinner on the surfaces than the one it divides, where that is a sliver,
  /// and the triangles that cannot be cut are passed over while the cuts elsewhere leave fewer
  /// triangles too long.
  on_bends,
  /// Worst first, passing over triangles as on bends, but a halving is judged by the triangles'
  /// shapes on the surfaces alone, and the plan may get as many points as the surfaces' areas ask
  /// for. Over a surface that rises far more in one direction than in the other, triangles thin in
  /// plan are the well-shaped ones on the surface.
  on_surfaces,
};

/// How a refinement of the plan ended.
enum class PlanEnd {
  /// Within the limit of points, with no segment left longer than `kFarTooLong` sizes; those
  /// left too long cannot be cut.
  refined,
  stuck,   ///< within the limit of points, with segments left longer than that
  capped,  ///< at the limit of points
};

/// About how many points a plan needs whose triangles on each surface have the sizes wanted at
/// their corners: half the number of triangles of that size that cover the largest lift of each
/// plan triangle.
template <typename SizeOn>
std::size_t points_for_surfaces(const PlanTriangulation& plan, const ExtrusionView& extrusion,
                                const SizeOn& size_on) {
  double triangles = 0;
  for (std::size_t t = 0; t < plan.triangles.size(); ++t) {
    const std::array<int, 3>& c = plan.triangles[t];
    double most = 0;
    for (int s = 1; s <= extrusion.surfaces; ++s) {
      std::array<DPoint3, 3> lifted;
      double size = INFINITY;
      for (int k = 0; k < 3; ++k) {
        const DPoint3& at = plan.points[c[k]];
        lifted[k] = {at.x, at.y, extrusion.height(s, plan.patch[t], at)};
        size = std::min(size, size_on(s, c[k]));
      }
      const double area = triangle_area3(lifted[0], lifted[1], lifted[2]);
      if (std::isfinite(area) && size > 0)
        most = std::max(most, area / (std::sqrt(3.0) / 4 * size * size));
    }
    triangles += most;
  }
  return static_cast<std::size_t>(std::ceil(triangles / 2));
}

/// Refines as `refine_steep_plan` says, taking the triangles from a stack, or worst first: the
/// triangle whose lifted segments exceed their sizes most.
PlanEnd refine_plan(PlanTriangulation& plan, const ExtrusionView& extrusion, PlanOrder order) {
  const bool worst_first = order != PlanOrder::stack;
  using Segment = std::pair<int, int>;
  const auto key = [](int a, int b) { return a < b ? Segment{a, b} : Segment{b, a}; };
  std::map<Segment, int> edges;
  std::map<Segment, std::vector<int>> at;
  for (std::size_t t = 0; t < plan.triangles.size(); ++t)
    for (int k = 0; k < 3; ++k) {
      const int a = plan.triangles[t][k], b = plan.triangles[t][(k + 1) % 3];
      at[key(a, b)].push_back(static_cast<int>(t));
      if (const int e = plan.edge_of ? plan.edge_of(a, b) : 0) edges[key(a, b)] = e;
    }
  const auto lifted = [&](int a, int b, int patch) {
    const DPoint3 &p = plan.points[a], &q = plan.points[b];
    const double flat = std::hypot(q.x - p.x, q.y - p.y);
    double longest = flat;
    for (int s = 1; s <= extrusion.surfaces; ++s) {
      const double dz = extrusion.height(s, patch, q) - extrusion.height(s, patch, p);
      if (std::isfinite(dz)) longest = std::max(longest, std::hypot(flat, dz));
    }
    return longest;
  };
  // The cell size wanted at each point of each surface, found when first asked for.
  const bool on_surfaces = static_cast<int>(extrusion.surface_sizes.size()) == extrusion.surfaces;
  constexpr double kUnknown = -1;
  std::vector<std::vector<double>> wanted(on_surfaces ? extrusion.surfaces : 0,
                                          std::vector<double>(plan.points.size(), kUnknown));
  std::vector<int> point_patch(plan.points.size(), 0);
  for (std::size_t t = 0; t < plan.triangles.size(); ++t)
    for (int p : plan.triangles[t])
      if (!point_patch[p]) point_patch[p] = plan.patch[t];
  const auto size_on = [&](int s, int p) {
    if (!on_surfaces) return plan.scale[p];
    double& size = wanted[s - 1][p];
    if (size != kUnknown) return size;
    size = plan.scale[p];
    const DPoint3& at = plan.points[p];
    const double z = extrusion.height(s, point_patch[p], at);
    if (!std::isfinite(z)) return size;
    double there = extrusion.surface_sizes[s - 1]({at.x, at.y, z});
    if (extrusion.size_bound) there = std::min(there, extrusion.size_bound(point_patch[p], at));
    size = std::max(size, there);
    return size;
  };
  // Cuts a segment at its middle, or at the point given on it.
  const auto bisect = [&](int a, int b, const std::optional<DPoint3>& cut_at) {
    const Segment segment = key(a, b);
    const auto on_edge = edges.find(segment);
    const int edge = on_edge == edges.end() ? 0 : on_edge->second;
    DPoint3 middle = cut_at.value_or((plan.points[a] + plan.points[b]) * 0.5);
    if (edge && plan.halfway && !cut_at)
      if (const std::optional<DPoint3> curved = plan.halfway(edge, plan.points[a], plan.points[b]))
        middle = *curved;
    const int m = static_cast<int>(plan.points.size());
    plan.points.push_back(middle);
    plan.scale.push_back((plan.scale[a] + plan.scale[b]) / 2);
    point_patch.push_back(plan.patch[at[segment].front()]);
    for (std::vector<double>& on : wanted) on.push_back(kUnknown);
    if (!plan.kind.empty()) plan.kind.push_back(edge ? NodeKind::edge : NodeKind::interior);
    if (!plan.joint.empty()) plan.joint.push_back(0);
    if (edge) {
      edges.erase(segment);
      edges[key(a, m)] = edges[key(m, b)] = edge;
    }
    std::vector<int> touched;
    for (const int t : at[segment]) {
      std::array<int, 3>& corners = plan.triangles[t];
      int k = 0;
      while (key(corners[k], corners[(k + 1) % 3]) != segment) ++k;
      const int from = corners[k], to = corners[(k + 1) % 3], apex = corners[(k + 2) % 3];
      const int u = static_cast<int>(plan.triangles.size());
      std::erase(at[key(to, apex)], t);
      corners = {from, m, apex};
      plan.triangles.push_back({m, to, apex});
      plan.patch.push_back(plan.patch[t]);
      at[key(to, apex)].push_back(u);
      at[key(from, m)].push_back(t);
      at[key(m, to)].push_back(u);
      at[key(m, apex)].insert(at[key(m, apex)].end(), {t, u});
      touched.insert(touched.end(), {t, u});
    }
    at.erase(segment);
    return touched;
  };
  // The segments of each periodic edge and of its image, paired: partner[key(a, b)] holds the
  // ends of the other that map onto a and b, in that order. A pair is halved together, so that
  // the two sides keep the same points however the chains of cuts reach them from inside.
  std::map<Segment, Segment> partner;
  std::set<int> periodic;  // the edges that have an image, and the images
  if (extrusion.preimage) {
    std::map<int, std::vector<Segment>> on_edge;
    for (const auto& [segment, e] : edges) on_edge[e].push_back(segment);
    DRect box{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const DPoint3& point : plan.points) box.extend({point.x, point.y});
    // Mapped points coincide to rounding; a millionth of the plan's extent holds at any scale.
    const double fuzz = 1e-6 * std::hypot(box.xmax - box.xmin, box.ymax - box.ymin);
    const auto meets = [&](int p, const DPoint3& at) {
      return std::hypot(plan.points[p].x - at.x, plan.points[p].y - at.y) <= fuzz;
    };
    for (const auto& [e, segments] : on_edge)
      for (const Segment& segment : segments) {
        DPoint3 from = plan.points[segment.first], to = plan.points[segment.second];
        const int image_of = extrusion.preimage(e, from);
        if (image_of) periodic.insert({e, image_of});
        if (!image_of || extrusion.preimage(e, to) != image_of || !on_edge.contains(image_of))
          continue;
        for (const Segment& other : on_edge.at(image_of)) {
          Segment mate{-1, -1};
          if (meets(other.first, from) && meets(other.second, to))
            mate = other;
          else if (meets(other.second, from) && meets(other.first, to))
            mate = {other.second, other.first};
          if (mate.first < 0) continue;
          partner[segment] = mate;
          partner[other] = other == mate ? segment : Segment{segment.second, segment.first};
          break;
        }
      }
  }
  const auto pair_up = [&](int a, int b, int c, int d) {
    partner[key(a, b)] = a < b ? Segment{c, d} : Segment{d, c};
    partner[key(c, d)] = c < d ? Segment{a, b} : Segment{b, a};
  };
  const std::size_t cap =
      8 * std::max(plan.points.size(), order == PlanOrder::on_surfaces
                                           ? points_for_surfaces(plan, extrusion, size_on)
                                           : 0);
  // The longest segment of a triangle, in space; ties go to the lower pair of points, so that
  // lengths strictly increase along a chain of neighbours.
  const auto longest_of = [&](int t) {
    const std::array<int, 3>& c = plan.triangles[t];
    std::pair<double, Segment> best{-1, {}};
    for (int k = 0; k < 3; ++k) {
      const Segment s = key(c[k], c[(k + 1) % 3]);
      const std::pair<double, Segment> candidate{lifted(s.first, s.second, plan.patch[t]), s};
      if (candidate.first > best.first ||
          (candidate.first == best.first && candidate.second < best.second))
        best = candidate;
    }
    return best;
  };
  // How far each film's thickness departs along a segment from the line between its ends, and
  // the step where it departs most, found when first asked for: by (segment, layer).
  struct Departure {
    double most = 0;
    int step = 0;
  };
  // Eight steps find a kink within an eighth of the segment, where the departure is at least
  // three quarters of its most.
  constexpr int kSteps = 8;
  std::map<std::pair<Segment, int>, Departure> departures;
  const auto film_thickness_at = [&](int layer, int patch, const DPoint3& at) {
    return extrusion.height(layer + 1, patch, at) - extrusion.height(layer, patch, at);
  };
  const auto sampled_departure = [&](const Segment& segment, int layer, int patch) {
    const auto [found, fresh] = departures.try_emplace({segment, layer});
    if (!fresh) return found->second;
    const DPoint3 &p = plan.points[segment.first], &q = plan.points[segment.second];
    const double from = film_thickness_at(layer, patch, p), to = film_thickness_at(layer, patch, q);
    Departure& departure = found->second;
    for (int k = 1; k < kSteps; ++k) {
      const double u = k / double(kSteps);
      const double off =
          std::abs(film_thickness_at(layer, patch, p + (q - p) * u) - std::lerp(from, to, u));
      if (std::isfinite(off) && off > departure.most) departure = {off, k};
    }
    return departure;
  };
  const auto film_departure = [&](const Segment& segment, int layer, int patch) {
    return sampled_departure(segment, layer, patch).most;
  };
  // How far a film's thickness departs inside a triangle from the plane through its corners, at
  // the inner points of a grid of sixths: a kink that bends inside the triangle, as at the corner
  // of a ramp, leaves its segments straight. By (corners, layer), found when first asked for.
  std::map<std::pair<std::array<int, 3>, int>, double> inner_departures;
  const auto inner_departure = [&](int t, int layer) {
    std::array<int, 3> corners = plan.triangles[t];
    std::ranges::sort(corners);
    const auto [found, fresh] = inner_departures.try_emplace({corners, layer}, 0.0);
    if (!fresh) return found->second;
    const int patch = plan.patch[t];
    const DPoint3 &a = plan.points[corners[0]], &b = plan.points[corners[1]],
                  &c = plan.points[corners[2]];
    const double at_a = film_thickness_at(layer, patch, a),
                 at_b = film_thickness_at(layer, patch, b),
                 at_c = film_thickness_at(layer, patch, c);
    constexpr int kParts = 6;
    double most = 0;
    for (int i = 1; i < kParts; ++i)
      for (int j = 1; i + j < kParts; ++j) {
        const double u = i / double(kParts), v = j / double(kParts);
        const double off = std::abs(film_thickness_at(layer, patch, a + (b - a) * u + (c - a) * v) -
                                    (at_a * (1 - u - v) + at_b * u + at_c * v));
        if (std::isfinite(off)) most = std::max(most, off);
      }
    return found->second = most;
  };
  // Calls `check`(departure, limit) for each film over triangle t's patch, with a twentieth of the
  // film's largest thickness as the limit, until it returns true; returns whether it did. The
  // departures are those along segment (a, b), or with a = b inside t.
  const auto each_departure = [&](int t, int a, int b, const auto& check) {
    if (!extrusion.film_thickness) return false;
    for (int layer = 1; layer < extrusion.surfaces; ++layer)
      if (const double most = extrusion.film_thickness(layer, plan.patch[t]);
          most > 0 && check(a == b ? inner_departure(t, layer)
                                   : film_departure(key(a, b), layer, plan.patch[t]),
                            most / 20))
        return true;
    return false;
  };
  // Calls `check`(length, limit) with the lengths of a triangle's segments, in plan and lifted,
  // and the most that each may be, until it returns true; returns whether it did. A film's
  // departure from linear counts as a length.
  const auto each_length = [&](int t, const auto& check) {
    const std::array<int, 3>& c = plan.triangles[t];
    if (each_departure(t, c[0], c[0], check)) return true;
    for (int k = 0; k < 3; ++k) {
      const int a = c[k], b = c[(k + 1) % 3];
      const double size = std::min(plan.scale[a], plan.scale[b]);
      if (norm(plan.points[b] - plan.points[a]) < 1e-3 * size) continue;
      if (each_departure(t, a, b, check)) return true;
      // A segment of a periodic edge or its image is judged by the plan's sizes alone, which
      // match at the two sides, so that both are divided alike. Other edges follow the
      // surfaces' sizes, as inner segments do: lifts judged by the plan's sizes, which grow over
      // distances in plan, divide an edge across a steep flank many times finer than the
      // triangles beside it, and each of its points stands a vertical line of the walls, whose
      // strips between such close lines are needles.
      const auto edge = edges.find(key(a, b));
      const DPoint3 &p = plan.points[a], &q = plan.points[b];
      const double flat = std::hypot(q.x - p.x, q.y - p.y);
      // A layer's bound holds on its own surfaces only, and only where it is finer than the
      // plan: there it is a most, not a size to grow from. It holds on periodic edges too, whose
      // segments are halved with their partners'.
      const auto beyond_bound = [&](int s, double dz, double length) {
        if (edge == edges.end() || !extrusion.edge_bound || !std::isfinite(dz)) return false;
        const double most = std::min(extrusion.edge_bound(s, edge->second, p),
                                     extrusion.edge_bound(s, edge->second, q));
        return most < size && check(length, most);
      };
      if (!on_surfaces || (edge != edges.end() && periodic.contains(edge->second))) {
        if (check(lifted(a, b, plan.patch[t]), 1.5 * size)) return true;
        for (int s = 1; s <= extrusion.surfaces; ++s) {
          const double dz =
              extrusion.height(s, plan.patch[t], q) - extrusion.height(s, plan.patch[t], p);
          if (beyond_bound(s, dz, std::hypot(flat, dz))) return true;
        }
        continue;
      }
      // The plan keeps its own sizes, and the surfaces' sizes are no smaller.
      if (check(flat, 1.5 * size)) return true;
      for (int s = 1; s <= extrusion.surfaces; ++s) {
        const double dz =
            extrusion.height(s, plan.patch[t], q) - extrusion.height(s, plan.patch[t], p);
        const double length = std::isfinite(dz) ? std::hypot(flat, dz) : flat;
        if (check(length, 1.5 * std::min(size_on(s, a), size_on(s, b)))) return true;
        if (beyond_bound(s, dz, length)) return true;
      }
    }
    return false;
  };
  const auto too_long = [&](int t) {
    return each_length(t, [](double length, double limit) { return length > limit; });
  };
  const auto film_departs = [&](int t) {
    const std::array<int, 3>& c = plan.triangles[t];
    const auto beyond = [](double departure, double limit) { return departure > limit; };
    for (int k = 0; k < 3; ++k)
      if (each_departure(t, c[k], c[(k + 1) % 3], beyond)) return true;
    return each_departure(t, c[0], c[0], beyond);
  };
  // The points added where a film departs from linear.
  std::vector<int> for_films;
  // The segment of triangle t along which a film departs most beyond its limit, and the point
  // where it departs most: its kink, found to a millionth of the segment by a golden-section
  // search about the sampled step. Cut there, the thickness is linear on both halves, so that the
  // plan follows a kink with points on it and stays coarse along it; cut at its middle, a segment
  // across a kink leaves a half across it, and the triangles shrink about the kink in every
  // direction. Unset where no segment departs beyond its limit, or the kink lies within a quarter
  // of the segment from an end, which the halves then bring nearer their middles; or on a curved
  // plan edge or a periodic pair.
  const auto film_kink = [&](int t) -> std::optional<std::pair<Segment, DPoint3>> {
    if (!extrusion.film_thickness) return std::nullopt;
    const std::array<int, 3>& c = plan.triangles[t];
    const int patch = plan.patch[t];
    double worst = 1;
    Segment cut{-1, -1};
    int layer_of = 0;
    for (int layer = 1; layer < extrusion.surfaces; ++layer) {
      const double most = extrusion.film_thickness(layer, patch);
      if (!(most > 0)) continue;
      for (int k = 0; k < 3; ++k) {
        const Segment s = key(c[k], c[(k + 1) % 3]);
        if (const double ratio = film_departure(s, layer, patch) / (most / 20); ratio > worst) {
          worst = ratio;
          cut = s;
          layer_of = layer;
        }
      }
    }
    if (!layer_of || partner.contains(cut)) return std::nullopt;
    const DPoint3 &p = plan.points[cut.first], &q = plan.points[cut.second];
    const auto on_edge = edges.find(cut);
    if (on_edge != edges.end() && plan.halfway && plan.halfway(on_edge->second, p, q))
      return std::nullopt;
    const double from = film_thickness_at(layer_of, patch, p),
                 to = film_thickness_at(layer_of, patch, q);
    const auto off = [&](double u) {
      const double v =
          std::abs(film_thickness_at(layer_of, patch, p + (q - p) * u) - std::lerp(from, to, u));
      return std::isfinite(v) ? v : 0.0;
    };
    const int step = sampled_departure(cut, layer_of, patch).step;
    const double golden = (std::sqrt(5.0) - 1) / 2;
    double lo = (step - 1) / double(kSteps), hi = (step + 1) / double(kSteps);
    double u1 = hi - golden * (hi - lo), u2 = lo + golden * (hi - lo);
    double f1 = off(u1), f2 = off(u2);
    while (hi - lo > 1e-6) {
      if (f1 < f2) {
        lo = u1;
        u1 = u2;
        f1 = f2;
        u2 = lo + golden * (hi - lo);
        f2 = off(u2);
      } else {
        hi = u2;
        u2 = u1;
        f2 = f1;
        u1 = hi - golden * (hi - lo);
        f1 = off(u1);
      }
    }
    const double u = (lo + hi) / 2;
    if (u < 0.25 || u > 0.75) return std::nullopt;
    return std::pair{cut, p + (q - p) * u};
  };
  // The largest ratio of a segment's length to its limit; above 1 for a triangle too long.
  const auto excess = [&](int t) {
    double most = 0;
    each_length(t, [&](double length, double limit) {
      most = std::max(most, length / limit);
      return false;
    });
    return most;
  };
  // The least shape of a plan triangle lifted onto the surfaces that have heights over its
  // patch; 0 where none has.
  const auto lifted_shape = [&](int patch, const DPoint3& a, const DPoint3& b, const DPoint3& c) {
    double least = INFINITY;
    for (int s = 1; s <= extrusion.surfaces; ++s) {
      const double za = extrusion.height(s, patch, a), zb = extrusion.height(s, patch, b),
                   zc = extrusion.height(s, patch, c);
      if (std::isfinite(za + zb + zc))
        least = std::min(least, triangle_shape({a.x, a.y, za}, {b.x, b.y, zb}, {c.x, c.y, zc}));
    }
    return std::isfinite(least) ? least : 0;
  };
  // The same, but the plan's own shape where no surface has heights.
  const auto surface_shape = [&](int patch, const DPoint3& a, const DPoint3& b, const DPoint3& c) {
    const double on = lifted_shape(patch, a, b, c);
    return on > 0 ? on : plan_shape(a, b, c);
  };
  // Whether cutting a segment leaves a triangle thinner than kThinnest: in plan when it is
  // halved; when it is cut at a bend, both in plan and on the surfaces. On bends, a triangle
  // thinner on the surfaces than the one it comes from, and thinner than kThinnest there, is a
  // sliver too, however it is cut: a triangle small in plan that straddles a steep band stands
  // on the surface as a needle, and halving such needles only makes more of them, on which the
  // front fails.
  const auto leaves_sliver = [&](const Segment& cut, const std::optional<DPoint3>& cut_at,
                                 double thinnest = kThinnest) {
    double shape = 1;
    const DPoint3 middle =
        cut_at.value_or((plan.points[cut.first] + plan.points[cut.second]) * 0.5);
    for (const int u : at[cut]) {
      const std::array<int, 3>& c = plan.triangles[u];
      int k = 0;
      while (key(c[k], c[(k + 1) % 3]) != cut) ++k;
      const DPoint3 &from = plan.points[c[k]], &to = plan.points[c[(k + 1) % 3]],
                    &apex = plan.points[c[(k + 2) % 3]];
      const bool by_surfaces = order == PlanOrder::on_surfaces && !cut_at;
      const double before = order == PlanOrder::on_bends || by_surfaces
                                ? surface_shape(plan.patch[u], from, to, apex)
                                : 0;
      for (const auto& [p, q] : {std::pair{&from, &middle}, std::pair{&middle, &to}}) {
        if (by_surfaces) {
          if (surface_shape(plan.patch[u], *p, *q, apex) < std::min(thinnest, before) / 2)
            return true;
          continue;
        }
        double own = plan_shape(*p, *q, apex);
        if (cut_at || order == PlanOrder::on_bends) {
          const double lifted = lifted_shape(plan.patch[u], *p, *q, apex);
          if (lifted < std::min(kThinnest, before)) return true;
          if (cut_at) own = std::max(own, lifted);
        }
        shape = std::min(shape, own);
      }
    }
    return shape < thinnest;
  };
  // The point of a segment where the lift onto the surface that lifts it longest departs
  // furthest from its chord, at least a twentieth of the segment from either end; unset where
  // that is less than a twentieth of the lift, or the segment follows a curved plan edge. Across
  // a band where a surface rises far more steeply than the plan's triangles can follow, cuts
  // there put the points on the two rims of the band, where the surface bends.
  const auto bend_of = [&](const Segment& cut) -> std::optional<DPoint3> {
    const DPoint3 &p = plan.points[cut.first], &q = plan.points[cut.second];
    const auto on_edge = edges.find(cut);
    if (on_edge != edges.end() && plan.halfway && plan.halfway(on_edge->second, p, q))
      return std::nullopt;
    const int patch = plan.patch[at[cut].front()];
    constexpr int kSteps = 64;
    const double step = std::hypot(q.x - p.x, q.y - p.y) / kSteps;
    std::array<double, kSteps + 1> z{}, steepest{};
    double longest = 0;
    for (int s = 1; s <= extrusion.surfaces; ++s) {
      double lift = 0;
      for (int k = 0; k <= kSteps; ++k) {
        z[k] = extrusion.height(s, patch, p + (q - p) * (k / double(kSteps)));
        if (k) lift += std::hypot(step, z[k] - z[k - 1]);
      }
      if (std::isfinite(lift) && lift > longest) {
        longest = lift;
        steepest = z;
      }
    }
    double most = 0;
    int bend = 0;
    for (int k = kSteps / 20 + 1; k < kSteps - kSteps / 20; ++k) {
      const double off =
          std::abs(steepest[k] - std::lerp(steepest[0], steepest[kSteps], k / double(kSteps)));
      if (off > most) {
        most = off;
        bend = k;
      }
    }
    if (!bend || !(most >= longest / 20) || 2 * bend == kSteps) return std::nullopt;
    return p + (q - p) * (bend / double(kSteps));
  };
  const auto blocked = [&](const Segment& cut) {
    if (leaves_sliver(cut, std::nullopt)) return true;
    const auto mate = partner.find(cut);
    return mate != partner.end() &&
           leaves_sliver(key(mate->second.first, mate->second.second), std::nullopt);
  };
  // Where to cut a segment: unset for its middle. False when neither cut may be made. A
  // segment of a periodic pair is halved, as its partner is.
  std::optional<DPoint3> cut_at;
  const auto may_cut = [&](const Segment& cut) {
    cut_at.reset();
    if (order == PlanOrder::on_bends && !partner.contains(cut)) {
      cut_at = bend_of(cut);
      if (cut_at && !leaves_sliver(cut, cut_at)) return true;
      cut_at.reset();
    }
    return !blocked(cut);
  };
  std::vector<int> queue;
  // The largest excess on top, of two equal ones the later triangle. An entry is stale when its
  // triangle has been cut since; it is then weighed again.
  std::priority_queue<std::pair<double, int>> worst;
  const auto push = [&](int t) {
    if (!worst_first) {
      queue.push_back(t);
    } else if (const double weight = excess(t); weight > 1) {
      worst.push({weight, t});
    }
  };
  for (std::size_t t = 0; t < plan.triangles.size(); ++t) push(static_cast<int>(t));
  // Past a triangle that cannot be cut, the cuts on bends go on in rounds, each of as many cuts as
  // there were triangles too long when it began, while every round leaves fewer of them. About a
  // steep band the plan then closes in on the band; where the surfaces ask for more than the cuts
  // about stuck triangles can give, it would only grow, into shells that no front fills sooner.
  std::vector<char> is_long;
  std::size_t longs = 0, round_start = 0, round_left = 0;
  const auto weigh = [&](int u) {
    if (is_long.size() <= static_cast<std::size_t>(u)) is_long.resize(u + 1, 0);
    const char now = too_long(u);
    longs += now;
    longs -= is_long[u];
    is_long[u] = now;
  };
  const bool in_rounds = order == PlanOrder::on_bends || order == PlanOrder::on_surfaces;
  if (in_rounds)
    for (std::size_t t = 0; t < plan.triangles.size(); ++t) weigh(static_cast<int>(t));
  while (plan.points.size() < cap) {
    int t = -1;
    if (worst_first) {
      if (worst.empty()) break;
      const auto [weight, u] = worst.top();
      worst.pop();
      if (const double now = excess(u); now != weight) {
        if (now > 1) worst.push({now, u});
        continue;
      }
      t = u;
    } else {
      if (queue.empty()) break;
      t = queue.back();
      queue.pop_back();
      if (!too_long(t)) continue;
    }
    // Longest-edge bisection: the cut runs across the longest segment of a triangle and of its
    // neighbour there. Where that segment is not the neighbour's longest, the neighbour is cut
    // first, further along the chain. Cutting a shorter segment would leave the long one to
    // ever thinner triangles.
    int at_end = t;
    Segment cut = longest_of(t).second;
    const auto kink = film_kink(t);
    if (kink && !leaves_sliver(kink->first, kink->second, kKinkThinnest)) {
      cut = kink->first;
      cut_at = kink->second;
    } else {
      for (int steps = 0; steps < 64; ++steps) {
        const std::vector<int>& sharing = at[cut];
        int other = -1;
        for (int u : sharing)
          if (u != at_end) other = u;
        if (other < 0) break;
        const auto [length, its_longest] = longest_of(other);
        if (its_longest == cut) break;
        at_end = other;
        cut = its_longest;
      }
      // No cut leaves a thin triangle in plan. Across a curved contour of a steep surface the
      // halves of a chord rise above it and lift longer than the chord, so that cutting on there
      // thinned the triangles until their points coincided.
      if (!may_cut(cut)) {
        // The triangle itself may still be cut across its longest segment, a shorter one of the
        // neighbour there; only when that too leaves a sliver does it stay as it is.
        if (at_end != t) {
          cut = longest_of(t).second;
          at_end = t;
        }
        if (!may_cut(cut)) {
          // No cut elsewhere shortens what is longest now, and halving about it only thins the
          // plan into strips of slivers. Cuts on bends that keep the triangles' shapes on the
          // surfaces go on elsewhere, and may yet open a way here.
          if (order == PlanOrder::worst_until_stuck) break;
          if (!round_left) round_start = round_left = longs;
          continue;
        }
      }
    }
    const auto mate = partner.find(cut);
    const int first_new = static_cast<int>(plan.points.size());
    const bool for_film = film_departs(t);
    std::vector<int> touched = bisect(cut.first, cut.second, cut_at);
    if (mate != partner.end()) {
      const auto [c, d] = mate->second;
      partner.erase(mate);
      partner.erase(key(c, d));
      const int m = static_cast<int>(plan.points.size()) - 1;
      const std::vector<int> across = bisect(c, d, std::nullopt);
      const int n = static_cast<int>(plan.points.size()) - 1;
      pair_up(cut.first, m, c, n);
      pair_up(m, cut.second, n, d);
      touched.insert(touched.end(), across.begin(), across.end());
    }
    if (for_film)
      for (int p = first_new; p < static_cast<int>(plan.points.size()); ++p) for_films.push_back(p);
    for (int u : touched) push(u);
    if (at_end != t) push(t);
    if (!in_rounds) continue;
    for (int u : touched) weigh(u);
    if (round_left && !--round_left) {
      if (longs >= round_start) break;
      round_start = round_left = longs;
    }
  }
  // A film's triangles are smaller than the sizes at their corners, which the cells beside the
  // film would take: needles on the film's small triangles. Its points take at most three times
  // their longest segment, in space, as their size.
  if (!for_films.empty()) {
    std::vector<double> longest(plan.points.size(), 0);
    for (std::size_t t = 0; t < plan.triangles.size(); ++t)
      for (int k = 0; k < 3; ++k) {
        const int a = plan.triangles[t][k], b = plan.triangles[t][(k + 1) % 3];
        const double length = lifted(a, b, plan.patch[t]);
        longest[a] = std::max(longest[a], length);
        longest[b] = std::max(longest[b], length);
      }
    for (int p : for_films) plan.scale[p] = std::min(plan.scale[p], 3 * longest[p]);
  }
  plan.edge_of = [edges, key](int a, int b) {
    const auto found = edges.find(key(a, b));
    return found == edges.end() ? 0 : found->second;
  };
  if (plan.points.size() >= cap) return PlanEnd::capped;
  // The limit of a segment is 1.5 sizes.
  const auto far_too_long = [](double length, double limit) {
    return length > kFarTooLong / 1.5 * limit;
  };
  for (std::size_t t = 0; t < plan.triangles.size(); ++t)
    if (each_length(static_cast<int>(t), far_too_long)) return PlanEnd::stuck;
  return PlanEnd::refined;
}

}  // namespace

bool refine_steep_plan(PlanTriangulation& plan, const ExtrusionView& extrusion, SteepCuts cuts) {
  const PlanTriangulation unrefined = plan;
  const auto refined = [&] { return plan.points.size() > unrefined.points.size(); };
  if (cuts != SteepCuts::halves) {
    refine_plan(plan, extrusion,
                cuts == SteepCuts::bends ? PlanOrder::on_bends : PlanOrder::on_surfaces);
    return refined();
  }
  // A stack takes the triangles of a region one after another. Where the points run out, as
  // about the tip of a cone, whose curvature asks for ever smaller sizes, it has spent them on the
  // region it met first and left the rest as long as it found them.
  const PlanEnd end = refine_plan(plan, extrusion, PlanOrder::stack);
  if (end == PlanEnd::refined) return refined();
  // Where a stack has cut on about triangles whose cuts would leave slivers, as across a steep
  // ramp that runs aslant the plan, it leaves them far too long in strips of thin triangles,
  // small on the surfaces that are flat there and needles on the ramp, on which no front closes.
  // Worst first, the points go where the lifted segments are longest against their sizes, and the
  // refinement ends before it cuts about a triangle that it cannot cut, also where the points run
  // out: about a step too steep for them, cuts past that point thin the plan beside the step into
  // strips of slivers, on which the front fails where it closed without them.
  plan = unrefined;
  refine_plan(plan, extrusion, PlanOrder::worst_until_stuck);
  return refined();
}

bool mesh_layers(const MeshingContext& context, const PlanTriangulation& plan,
                 const ExtrusionView& extrusion, double max_spacing, bool fill, CompMesh& target,
                 LayeredMeshing& result, SliverWalls sliver_walls) {
  LayeredShells shells = build_layered_shells(plan, extrusion, target, &context, sliver_walls);
  result.sliver_walls = shells.sliver_walls;
  if (shells.unfinished) return false;
  result.faces = shells.faces;
  result.surface_nodes = shells.surface_nodes;
  result.triangle_faces = shells.triangle_faces;
  result.pinched = shells.pinched;
  result.verticals = std::move(shells.verticals);
  result.sides.assign(shells.faces.size(), {});
  for (CompartmentShell& shell : shells.shells) {
    result.compartments.push_back(shell.region);
    for (const ShellFace& face : shell.faces) {
      LayeredFaceSides& sides = result.sides[face.tag - 1];
      if (face.sheet == SheetSide::lower)
        sides.above = shell.region;
      else if (face.sheet == SheetSide::upper)
        sides.below = shell.region;
      else if (!sides.below)
        sides.below = shell.region;
      else if (sides.below != shell.region)
        sides.above = shell.region;
      for (int n : face.nodes)
        if (!target.NBDID[n]) target.NBDID[n] = face.tag;
    }
  }
  // A wall inside one compartment has it on its left and on its right.
  for (int tag : shells.twin_walls) result.sides[tag - 1].above = result.sides[tag - 1].below;
  for (const auto& [ends, point] : shells.curved_legs) {
    result.curved_leg_ends.push(ends.first);
    result.curved_leg_ends.push(ends.second);
    result.curved_leg_points.push_back(point);
  }
  if (!fill) return true;
  for (CompartmentShell& shell : shells.shells) {
    shell.max_spacing = max_spacing;
    if (extrusion.prepare_shell) extrusion.prepare_shell(shell, target);
    const int regions = std::max(extrusion.regions, 1);
    context.job.debug_print("MESH GENERATION LAYER %d REGION %d\n",
                            (shell.region - 1) / regions + 1, (shell.region - 1) % regions + 1);
    if (!fill_compartment(context, target, shell)) return false;
  }
  return true;
}

}  // namespace quorvex
