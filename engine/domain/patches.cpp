// The faces of a plan's planar graph, and which regions lie over each.
#include <map>
#include <numbers>

#include "baselib/runtime/errors.h"
#include "engine/domain/planar_graph.h"

namespace quorvex {
namespace {

/// The values that occur an odd number of times, ascending.
LVector odd_ones(LVector values) {
  std::ranges::sort(values);
  LVector odd;
  for (int value : values) !odd.empty() && odd.back() == value ? odd.pop() : odd.push(value);
  return odd;
}

/// For each edge the regions and excludes whose inside begins or ends at it.
Vector<LVector> bounded_regions(const domain& plan) {
  Vector<LVector> bounded(plan.edges.size());
  for (const Region& region : plan.regions) {
    if (region.kind == RegionKind::featurereg) continue;
    LVector used, ends;
    for (int loop : region.loops)
      for (int sense : plan.loops[loop].edges) used.push(std::abs(sense));
    for (int number : odd_ones(used)) {
      bounded[number].push(region.number);
      ends.push2(plan.edges[number].joint1, plan.edges[number].joint2);
    }
    for (int loose : odd_ones(ends)) {
      const Joint& joint = plan.joints[loose];
      Parse_Error(
          region.span.located() ? region.span : joint.span,
          format_text("Region %d boundary is not closed at (%g,%g)",
                      region.tag ? region.tag : region.number, joint.position.x, joint.position.y));
    }
  }
  return bounded;
}

/// The direction in which a signed edge leaves its start, as an angle, looked at `distance` along
/// it so that curves leaving with one tangent are told apart.
double leaving_angle(const domain& plan, int sense, double distance) {
  const edge& record = plan.edges[std::abs(sense)];
  const DPoint3 from = plan.joints[plan.start_of(sense)].position;
  const DPoint3 way = record.curve.point(sense > 0 ? distance : record.length - distance) - from;
  return std::atan2(way.y, way.x);
}

/// Refuses the region at its statement, or else where the path is drawn.
[[noreturn]] void refuse_crossing(const Region& region, const DPoint3& at, const TextLoc& drawn) {
  Parse_Error(region.span.located() ? region.span : drawn,
              format_text("%s %d boundary crosses itself at (%g,%g)\n"
                          "Paths may meet at their corners but not cross: draw the outline of "
                          "each piece as a path of its own.",
                          region.kind == RegionKind::excludereg ? "EXCLUDE" : "Region",
                          region.tag ? region.tag : region.number, at.x, at.y));
}

/// Refuses a region whose paths cross each other or themselves: the parity of the crossings
/// would then decide its inside. Paths that touch at a joint are left alone, and so are those
/// that run together there: where two such paths cross, the ground they enclose shows it.
void refuse_crossed_boundaries(const domain& plan) {
  for (const Region& region : plan.regions) {
    if (region.kind == RegionKind::featurereg) continue;
    // Each pass of a path through a joint: the edge that arrives and the one that leaves.
    std::map<int, std::vector<std::pair<int, int>>> passes;
    for (int loop : region.loops) {
      const LVector& path = plan.loops[loop].edges;
      for (int k = 1; k <= path.size(); ++k) {
        const int in = path[k], out = path[k % path.size() + 1];
        if (path.size() > 1 && plan.end_of(in) == plan.start_of(out))
          passes[plan.end_of(in)].emplace_back(in, out);
      }
    }
    for (const auto& [joint, through] : passes)
      for (std::size_t i = 0; i < through.size(); ++i)
        for (std::size_t j = i + 1; j < through.size(); ++j) {
          const int four[] = {-through[i].first, through[i].second, -through[j].first,
                              through[j].second};
          bool shared = false;
          double distance = INFINITY;
          for (int a = 0; a < 4; ++a) {
            for (int b = a + 1; b < 4; ++b)
              shared = shared || std::abs(four[a]) == std::abs(four[b]);
            const edge& record = plan.edges[std::abs(four[a])];
            distance = std::min(
                distance, norm(record.curve.point(record.length) - record.curve.point(0)) / 4);
          }
          if (shared) continue;
          // The second pass crosses the first when one of its edges lies in the turn of the
          // first from its arrival to its departure, and the other outside it.
          const double arrival = leaving_angle(plan, four[0], distance);
          const auto turn = [&](int sense) {
            constexpr double kTurn = 2 * std::numbers::pi;
            return std::fmod(leaving_angle(plan, sense, distance) - arrival + 2 * kTurn, kTurn);
          };
          const double departure = turn(four[1]), in = turn(four[2]), out = turn(four[3]);
          if ((in < departure) == (out < departure)) continue;
          refuse_crossing(region, plan.joints[joint].position, plan.edges[std::abs(four[0])].span);
        }
  }
}

/// A number for each direction of each edge.
class HalfEdgeTable {
 public:
  explicit HalfEdgeTable(int edges) : middle_(edges), values_(2 * edges + 1) {}
  int& operator[](int sense) { return values_[middle_ + sense]; }

 private:
  int middle_;
  std::vector<int> values_;
};

/// For each signed edge the one that follows it around the ground on its left.
HalfEdgeTable successors(const domain& plan) {
  HalfEdgeTable next{plan.edges.size()};
  for (int number = 1; number <= plan.joints.size(); ++number) {
    const Joint& joint = plan.joints[number];
    // Looking a common distance along the curves also orders those that leave with one tangent.
    double distance = INFINITY;
    for (int e : joint.edges) {
      const edge& record = plan.edges[e];
      distance =
          std::min(distance, norm(record.curve.point(record.length) - record.curve.point(0)) / 4);
    }
    std::vector<std::pair<double, int>> fan;
    for (int e : joint.edges) {
      const edge& record = plan.edges[e];
      const bool leaves = record.joint1 == number;
      const DPoint3 way =
          record.curve.point(leaves ? distance : record.length - distance) - joint.position;
      fan.emplace_back(std::atan2(way.y, way.x), leaves ? e : -e);
    }
    std::ranges::sort(fan);
    for (std::size_t i = 0; i < fan.size(); ++i)
      next[-fan[(i + 1) % fan.size()].second] = fan[i].second;
  }
  return next;
}

/// For each joint the lowest joint that edges connect it with.
LVector connected_pieces(const domain& plan) {
  LVector piece(plan.joints.size()), open;
  for (int first = 1; first <= piece.size(); ++first) {
    if (!piece[first]) open.push(piece[first] = first);
    while (!open.empty())
      for (int number : plan.joints[open.pop()].edges)
        for (int joint : {plan.edges[number].joint1, plan.edges[number].joint2})
          if (!piece[joint]) piece[joint] = first, open.push(joint);
  }
  return piece;
}

struct Cycle {
  LVector edges;
  double area = 0;
  int piece = 0;
  int patch = 0;
};

void trace_patches(domain& plan) {
  HalfEdgeTable next = successors(plan), cycle_of{plan.edges.size()};
  const LVector piece = connected_pieces(plan);
  Vector<Cycle> cycles;
  // The outline of a connected piece runs clockwise: it is the cycle with the least area.
  std::map<int, int> outlines;
  for (int number = 1; number <= plan.edges.size(); ++number)
    for (int first : {number, -number}) {
      if (!plan.edges[number].live() || cycle_of[first]) continue;
      Cycle cycle;
      cycle.piece = piece[plan.start_of(first)];
      const DPoint3& origin = plan.joints[plan.start_of(first)].position;
      for (int sense = first; !cycle_of[sense]; sense = next[sense]) {
        cycle_of[sense] = cycles.size() + 1;
        cycle.edges.push(sense);
        cycle.area += plan.edges[std::abs(sense)].curve.swept_area(origin) * (sense > 0 ? 1 : -1);
      }
      int& outline = outlines[cycle.piece];
      if (!outline || cycle.area < cycles[outline].area) outline = cycles.size() + 1;
      cycles.push(std::move(cycle));
    }

  Vector<Patch>& patches = plan.layout.patches;
  patches.release();
  for (int n = 1; n <= cycles.size(); ++n)
    if (outlines[cycles[n].piece] != n)
      cycles[n].patch = patches.push({cycles[n].edges, {}, cycles[n].area, 0});
  for (const auto& [own_piece, outline] : outlines) {
    // It is a hole in the smallest patch of another piece that a ray from it leaves for good.
    const DPoint3& from = plan.joints[own_piece].position;
    LVector crossed;
    for (const auto& [x, number] : plan.layout.crossings(plan.edges, from.y, from.x))
      crossed.push2(cycle_of[number], cycle_of[-number]);
    int& host = cycles[outline].patch;
    for (int n : odd_ones(crossed))
      if (cycles[n].piece != own_piece && outlines[cycles[n].piece] != n &&
          (!host || cycles[n].area < patches[host].outline_area))
        host = cycles[n].patch;
    if (host) patches[host].edges.append(cycles[outline].edges);
  }
  for (const Cycle& cycle : cycles)
    for (int sense : cycle.edges)
      (sense > 0 ? plan.edges[sense].left_patch : plan.edges[-sense].right_patch) = cycle.patch;
}

/// Reaches every patch once, breadth first from the outside (patch 0) across the edges between
/// patches, and calls `enter` (edge, from, to) as it first crosses into patch `to`.
template <class Enter>
void walk_from_outside(const domain& plan, Enter enter) {
  const Vector<Patch>& patches = plan.layout.patches;
  std::vector<bool> seen(patches.size() + 1);
  seen[0] = true;
  LVector queue;
  const auto cross = [&](int number, int from) {
    const edge& e = plan.edges[number];
    const int to = e.left_patch == from ? e.right_patch : e.left_patch;
    if (seen[to]) return;
    seen[to] = true;
    enter(number, from, to);
    queue.push(to);
  };
  for (int number = 1; number <= plan.edges.size(); ++number)
    if (!plan.edges[number].left_patch || !plan.edges[number].right_patch) cross(number, 0);
  for (int i = 1; i <= queue.size(); ++i)
    for (int sense : patches[queue[i]].edges) cross(std::abs(sense), queue[i]);
}

/// For each patch what lies over it, flooded from the outside: crossing an edge enters or leaves
/// what `bounded` lists for it.
Vector<LVector> flood(const domain& plan, const Vector<LVector>& bounded) {
  Vector<LVector> over(plan.layout.patches.size());
  walk_from_outside(plan, [&](int number, int from, int to) {
    LVector toggled = from ? over[from] : LVector{};
    toggled.append(bounded[number]);
    over[to] = odd_ones(toggled);
  });
  return over;
}

void flood_regions(domain& plan, const Vector<LVector>& bounded) {
  Vector<LVector> over = flood(plan, bounded);
  for (int n = 1; n <= over.size(); ++n) plan.layout.patches[n].regions = std::move(over[n]);
}

/// Refuses a region two of whose paths overlap without one holding the other: each encloses
/// ground that the other does not, and some that both do. Paths that cross where they run
/// together along shared sides are found so, which the joints alone do not show.
void refuse_overlapping_paths(const domain& plan) {
  std::vector<int> owner(plan.loops.size() + 1);
  Vector<LVector> bounded(plan.edges.size());
  for (const Region& region : plan.regions) {
    if (region.kind == RegionKind::featurereg) continue;
    for (int loop : region.loops) {
      owner[loop] = region.number;
      LVector used;
      for (int sense : plan.loops[loop].edges) used.push(std::abs(sense));
      for (int number : odd_ones(used)) bounded[number].push(loop);
    }
  }
  const Vector<LVector> inside = flood(plan, bounded);
  // How many patches each path encloses, and each pair of paths of one region together.
  struct Shared {
    int patches = 0;
    int first = 0;  ///< a patch that both enclose
  };
  std::map<int, int> alone;
  std::map<std::pair<int, int>, Shared> together;
  for (int patch = 1; patch <= inside.size(); ++patch) {
    const LVector& loops = inside[patch];
    for (int a = 1; a <= loops.size(); ++a) {
      ++alone[loops[a]];
      for (int b = a + 1; b <= loops.size(); ++b)
        if (owner[loops[a]] == owner[loops[b]]) {
          Shared& shared = together[{loops[a], loops[b]}];
          if (!shared.patches++) shared.first = patch;
        }
    }
  }
  for (const auto& [pair, shared] : together) {
    const auto [first, second] = pair;
    if (alone[first] == shared.patches || alone[second] == shared.patches) continue;
    // A joint of both paths around ground that both enclose is where they cross.
    LVector joints_of_first;
    for (int sense : plan.loops[first].edges) joints_of_first.push(plan.start_of(sense));
    int at = plan.start_of(plan.loops[second].edges[1]);
    for (int sense : plan.layout.patches[shared.first].edges)
      if (joints_of_first.find(plan.start_of(sense)) &&
          std::ranges::any_of(plan.loops[second].edges, [&](int other) {
            return plan.start_of(other) == plan.start_of(sense);
          })) {
        at = plan.start_of(sense);
        break;
      }
    refuse_crossing(plan.regions[owner[first]], plan.joints[at].position, plan.joints[at].span);
  }
}

/// Refuses a region one of whose paths winds round some ground the other way from the rest, or
/// twice: the path then crosses itself, though perhaps only where it runs twice along a stretch,
/// which its joints do not show. A path that only touches itself winds once, one way, round all
/// the ground it encloses.
void refuse_twisted_paths(const domain& plan) {
  // For each edge, the paths along it and how many more times each runs forward than back.
  std::vector<std::vector<std::pair<int, int>>> runs(plan.edges.size() + 1);
  std::vector<int> owner(plan.loops.size() + 1);
  for (const Region& region : plan.regions) {
    if (region.kind == RegionKind::featurereg) continue;
    for (int loop : region.loops) {
      owner[loop] = region.number;
      std::map<int, int> net;
      for (int sense : plan.loops[loop].edges) net[std::abs(sense)] += sense > 0 ? 1 : -1;
      for (const auto& [number, times] : net)
        if (times) runs[number].emplace_back(loop, times);
    }
  }
  std::vector<std::map<int, int>> winding(plan.layout.patches.size() + 1);
  walk_from_outside(plan, [&](int number, int from, int to) {
    // A path winds once more round the ground on the left of the way it runs.
    winding[to] = winding[from];
    const bool left = to == plan.edges[number].left_patch;
    for (const auto& [loop, times] : runs[number])
      if ((winding[to][loop] += left ? times : -times) == 0) winding[to].erase(loop);
  });

  std::map<int, int> way;
  for (const auto& turns : winding)
    for (const auto& [loop, times] : turns) {
      int& first = way[loop];
      if (!first) first = times;
      if (std::abs(times) == 1 && times == first) continue;
      // Where the path passes twice, it crosses.
      const LVector& path = plan.loops[loop].edges;
      int at = plan.start_of(path[1]);
      std::map<int, int> passes;
      for (int sense : path)
        if (++passes[plan.start_of(sense)] == 2) {
          at = plan.start_of(sense);
          break;
        }
      refuse_crossing(plan.regions[owner[loop]], plan.joints[at].position, plan.joints[at].span);
    }
}

}  // namespace

void planar_graph::find_patches(domain& plan) {
  const Vector<LVector> bounded = bounded_regions(plan);
  refuse_crossed_boundaries(plan);
  trace_patches(plan);
  refuse_overlapping_paths(plan);
  refuse_twisted_paths(plan);
  flood_regions(plan, bounded);
}

std::vector<std::pair<double, int>> Layout::crossings(const EdgeVector& edges, double y,
                                                      double x_limit) const {
  std::vector<std::pair<double, int>> found;
  steps.tree().search({-INFINITY, y, 0, x_limit, y, 0}, [&](int id) {
    const Curve& curve = edges[steps[id].edge].curve;
    Curve::Sample low = curve.table()[steps[id].index], high = curve.table()[steps[id].index + 1];
    if (low.point.y > high.point.y) std::swap(low, high);
    // Half open, so that a line through a joint crosses as one just above it does.
    if (y >= high.point.y) return true;
    for (int i = 0; i < 20 && !curve.straight(); ++i) {
      const double s = (low.s + high.s) / 2;
      const DPoint3 point = curve.point(s);
      (point.y <= y ? low : high) = {0, s, point};
    }
    const double x =
        std::lerp(low.point.x, high.point.x, (y - low.point.y) / (high.point.y - low.point.y));
    if (x <= x_limit) found.emplace_back(x, steps[id].edge);
    return true;
  });
  std::ranges::sort(found);
  return found;
}

int Layout::find_patch(const EdgeVector& edges, const DPoint3& point) const {
  LVector crossed;
  for (const auto& [x, number] : crossings(edges, point.y, point.x))
    crossed.push2(edges[number].left_patch, edges[number].right_patch);
  const LVector odd = odd_ones(crossed);
  return odd.empty() ? 0 : odd.back();
}

}  // namespace quorvex
