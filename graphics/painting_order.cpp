#include <algorithm>
#include <cmath>
#include <numeric>

#include "baselib/geometry/segments.h"
#include "baselib/runtime/trace.h"
#include "graphics/projected_face.h"

namespace quorvex {
namespace {

/// Depths are in box sizes; faces that differ by less touch rather than cover each other.
constexpr double kSameDepth = 1e-7;

double depth_of(const Transform4& projection, const DPoint3& p) {
  DPoint seen;
  return projection.project(seen, p);
}

/// How far behind the face the first corner of the other lies that it covers; 0 for none.
double corner_behind(const ProjectedFace& face, const ProjectedFace& other,
                     const Transform4& projection) {
  for (int k = 0; k < 3; ++k) {
    if (std::ranges::count(face.corner, other.corner[k])) continue;
    if (const auto weights = face.inside(other.seen_corner[k])) {
      // Weights in the picture and in space differ by the perspective.
      DPoint3 l = *weights;
      if (!face.curved() && projection.viewer_distance > 0) {
        l = {l.x / face.depth[0], l.y / face.depth[1], l.z / face.depth[2]};
        l /= l.x + l.y + l.z;
      }
      const double gap = other.depth[k] - depth_of(projection, face.face_point(l));
      if (std::fabs(gap) > kSameDepth) return gap;
    }
  }
  return 0;
}

/// Positive when a is in front of b, negative when it is behind, 0 when they do not overlap.
double lead_over(const ProjectedFace& a, const ProjectedFace& b, const Transform4& projection) {
  if (const double gap = corner_behind(a, b, projection)) return gap;
  if (const double gap = corner_behind(b, a, projection)) return -gap;
  const auto depth_along = [](const ProjectedFace& face, int k, DPoint point) {
    const int next = (k + 1) % 3;
    return std::lerp(face.depth[k], face.depth[next],
                     segment_parameter(point, face.seen_corner[k], face.seen_corner[next]));
  };
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (DPoint at; segment_intersection(a.seen_corner[i], a.seen_corner[(i + 1) % 3],
                                          b.seen_corner[j], b.seen_corner[(j + 1) % 3], at, 0.01))
        return depth_along(b, j, at) - depth_along(a, i, at);
  return 0;
}

/// Calls visit once for each pair of faces whose boxes overlap. The picture is halved until few
/// faces share a cell, and a pair belongs to the cell with the lower left corner of its overlap.
template <class Visit>
void for_each_overlap(std::span<const ProjectedFace> faces, const std::vector<int>& members,
                      const DRect& cell, int levels_left, std::int64_t& compared,
                      const Visit& visit) {
  if (members.size() > 32 && levels_left > 0) {
    const bool wide = cell.xmax - cell.xmin > cell.ymax - cell.ymin;
    const auto low = wide ? &DRect::xmin : &DRect::ymin, high = wide ? &DRect::xmax : &DRect::ymax;
    DRect first = cell, second = cell;
    first.*high = second.*low = (cell.*low + cell.*high) / 2;
    std::vector<int> in_first, in_second;
    for (int f : members) {
      if (faces[f].box.*low < first.*high) in_first.push_back(f);
      if (faces[f].box.*high >= first.*high) in_second.push_back(f);
    }
    // Once most faces straddle the cut, the cell is no larger than they are.
    if (2 * (in_first.size() + in_second.size()) < 3 * members.size()) {
      for_each_overlap(faces, in_first, first, levels_left - 1, compared, visit);
      for_each_overlap(faces, in_second, second, levels_left - 1, compared, visit);
      return;
    }
  }
  const auto n = static_cast<std::int64_t>(members.size());
  compared += n * (n - 1) / 2;
  for (auto i = members.begin(); i != members.end(); ++i)
    for (auto j = members.begin(); j != i; ++j) {
      const DRect &a = faces[*i].box, &b = faces[*j].box;
      const double x = std::max(a.xmin, b.xmin), y = std::max(a.ymin, b.ymin);
      if (x < std::min(a.xmax, b.xmax) && y < std::min(a.ymax, b.ymax) && x >= cell.xmin &&
          x < cell.xmax && y >= cell.ymin && y < cell.ymax)
        visit(*i, *j);
    }
}

}  // namespace

std::vector<int> painting_order(std::span<const ProjectedFace> faces, const Transform4& projection,
                                std::int64_t* pairs_compared) {
  TraceScope trace{"SurfacePlot::resolve_sort"};
  std::vector<int> by_depth(faces.size());
  if (faces.empty()) return by_depth;
  std::iota(by_depth.begin(), by_depth.end(), 0);
  std::ranges::stable_sort(by_depth, std::greater{}, [faces](int f) {
    return faces[f].depth[0] + faces[f].depth[1] + faces[f].depth[2];
  });

  DRect picture = faces[0].box;
  for (const ProjectedFace& face : faces) picture.merge(face.box);
  std::vector<std::vector<int>> covered(faces.size());
  std::int64_t compared = 0;
  for_each_overlap(faces, by_depth, picture, 48, compared, [&](int a, int b) {
    const double lead = lead_over(faces[a], faces[b], projection);
    if (lead > kSameDepth) covered[a].push_back(b);
    if (lead < -kSameDepth) covered[b].push_back(a);
  });
  if (pairs_compared) *pairs_compared += compared;

  // Farthest first, but each face waits for all that it covers. A cycle is cut where it closes.
  std::vector<int> order, waiting;
  std::vector<bool> met(faces.size());
  const auto meet = [&](int f) {
    if (!met[f]) waiting.push_back(f);
    met[f] = true;
  };
  for (int start : by_depth)
    for (meet(start); !waiting.empty();) {
      std::vector<int>& behind = covered[waiting.back()];
      if (behind.empty()) {
        order.push_back(waiting.back());
        waiting.pop_back();
      } else {
        meet(behind.back());
        behind.pop_back();
      }
    }
  return order;
}

}  // namespace quorvex
