#include "engine/meshgen/extrusion/layered_shells.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "baselib/geometry/cell_quality.h"
#include "baselib/geometry/planes.h"
#include "baselib/runtime/errors.h"
#include "engine/domain/implicit_surface.h"
#include "engine/meshgen/node_front2d.h"
#include "engine/meshgen/smoothing2d.h"

namespace quorvex {
namespace {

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
