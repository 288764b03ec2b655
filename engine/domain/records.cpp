#include "engine/domain/records.h"

#include <algorithm>

#include "baselib/runtime/errors.h"
#include "engine/domain/point_index.h"

namespace quorvex {
namespace {

void add_map(LVector& maps, int map, int most, const TextLoc& span) {
  if (maps.push_unique(map) > most) Parse_Error(span, "Too Many Periodic Images");
}

}  // namespace

int Joint::has_edge(int edge) const { return edges.find(edge) ? edge : 0; }

bool Joint::near_point(const DPoint3& point, const DPoint3& box) const {
  return PointIndex::within_box(position, point, box);
}

void Joint::add_image(int number) { add_map(maps, number, 3, span); }

void Joint::print(std::FILE* file, int number) const {
  if (!file) return;
  std::fprintf(file, "JOINT %d (%g,%g,%g) flags=%x tag=%d edges:", number, position.x, position.y,
               position.z, flags, tag);
  for (int edge : edges) std::fprintf(file, " %d", edge);
  std::fputc('\n', file);
}

void edge::set_curve(Curve new_curve) {
  curve = std::move(new_curve);
  length = curve.length();
}

DPoint3 edge::move_dist(double distance) const {
  DPoint3 point = curve.point(distance);
  if (heights.size() < 2) return point;
  const double steps = static_cast<double>(heights.size() - 1);
  const double place = length > 0 ? std::clamp(distance / length, 0.0, 1.0) * steps : 0;
  const auto step = static_cast<std::size_t>(std::min(place, steps - 1));
  point.z = std::lerp(heights[step], heights[step + 1], place - static_cast<double>(step));
  return point;
}

double edge::locate(const DPoint3& p) const {
  if (kind != EdgeKind::vertical) return curve.nearest(p);
  return length *
         std::clamp((p.z - heights.front()) / (heights.back() - heights.front()), 0.0, 1.0);
}

double edge::edge_distance(const DPoint3& p, DPoint3* nearest) const {
  const DPoint3 point = move_dist(locate(p)), gap = point - p;
  if (nearest) *nearest = point;
  return norm(kind == EdgeKind::vertical ? gap : in_plan(gap));
}

void edge::push_to_bdry(DPoint3& p) const {
  const DPoint3 point = move_dist(locate(p));
  p = {point.x, point.y, kind == EdgeKind::vertical ? point.z : p.z};
}

std::vector<DPoint3> edge::polyline() const {
  const std::size_t count = std::max(curve.table().size(), heights.size());
  std::vector<DPoint3> points;
  for (std::size_t i = 0; i < count; ++i)
    points.push_back(
        move_dist(count > curve.table().size() || kind == EdgeKind::vertical
                      ? length * static_cast<double>(i) / static_cast<double>(count - 1)
                      : curve.table()[i].s));
  return points;
}

void edge::add_image(int number) { add_map(maps, number, 2, span); }

bool Face::add_region(int region) {
  if (below == region || above == region) return true;
  if (below && above) return false;
  (below ? above : below) = region;
  return true;
}

bool Region::is_active(int variable) const { return !inactive.find(variable); }

}  // namespace quorvex
