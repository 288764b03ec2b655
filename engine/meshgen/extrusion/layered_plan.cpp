// The refinement of a plan under steep surfaces.
#include "engine/meshgen/extrusion/layered_plan.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <queue>
#include <set>

#include "baselib/geometry/cell_quality.h"
#include "baselib/geometry/planes.h"

namespace quorvex {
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

}  // namespace quorvex
