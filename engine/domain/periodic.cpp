#include "engine/domain/periodic.h"

#include "baselib/runtime/errors.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/planar_graph.h"

namespace quorvex {
namespace {

/// The affine map that agrees with `image` around the domain, if there is an invertible one.
template <class Image>
std::optional<AffineMap> fit_affine(const domain& plan, Image image) {
  const double size = plan.size();
  const auto within_dimension = [&](const DPoint3& p) {
    return DPoint3{p.x, plan.dimension > 1 ? p.y : 0, plan.dimension > 2 ? p.z : 0};
  };
  const auto place = [&](const DPoint3& share) {
    return within_dimension(plan.bounds.centre + share * size);
  };
  const DPoint3 origin = place({-0.237, -0.291, -0.173}), base = within_dimension(image(origin));
  AffineMap map;
  for (int axis = 1; axis <= plan.dimension; ++axis) {
    DPoint3 point = origin;
    point[axis] += size / 2;
    map.columns[axis - 1] = (within_dimension(image(point)) - base) / (point[axis] - origin[axis]);
    // A translation should not pick up the rounding of its samples.
    for (int row = 1; row <= 3; ++row)
      if (double& entry = map.columns[axis - 1][row]; std::abs(entry - std::round(entry)) < 1e-13)
        entry = std::round(entry);
  }
  map.offset = base - map.linear(origin);
  for (const DPoint3& share :
       {DPoint3{0.413, 0.377, 0.219}, {-0.461, 0.113, 0.439}, {0.149, -0.487, -0.353}}) {
    const DPoint3 point = place(share);
    if (!(norm(map(point) - within_dimension(image(point))) <= 1e-9 * (size + norm(base))))
      return {};
  }
  if (!(std::abs(map.determinant()) > 1e-9)) return {};
  return map;
}

/// The signed edge that has its cells on its left; 0 unless it has them on one side only.
int with_cells_on_left(const domain& plan, int number) {
  const edge& e = plan.edges[number];
  return !e.left == !e.right ? 0 : e.left ? number : -number;
}

/// The boundary edge that is the image of this one and runs against it, as the sides of two
/// neighbouring cells do.
int find_image(const domain& plan, int number, const periodic& map) {
  const int own = with_cells_on_left(plan, number);
  const DPoint3 middle = map.forward(plan.edges[number].curve.point(plan.edges[number].length / 2));
  const auto maps_to = [&](int joint, int other) {
    return map.image_match(plan.joints[joint].position, plan.joints[other].position, 0);
  };
  int found = 0;
  plan.layout.steps.tree().search(box_around(middle, plan.fuzz), [&](int id) {
    const int candidate = plan.layout.steps[id].edge, other = with_cells_on_left(plan, candidate);
    if (own && other && candidate != number && maps_to(plan.start_of(own), plan.end_of(other)) &&
        maps_to(plan.end_of(own), plan.start_of(other)) &&
        plan.edges[candidate].curve.distance(middle) <= plan.fuzz)
      found = candidate;
    return !found;
  });
  return found;
}

}  // namespace

AffineMap AffineMap::inverted() const {
  AffineMap result;
  for (int i = 0; i < 3; ++i) {
    const DPoint3 row = cross(columns[(i + 1) % 3], columns[(i + 2) % 3]) / determinant();
    for (int j = 0; j < 3; ++j) result.columns[j][i + 1] = row[j + 1];
  }
  result.offset = -result.linear(offset);
  return result;
}

LVector FromToPairs::reduce() {
  int highest = 0;
  for (const FromTo& pair : *this) highest = std::max({highest, pair.from, pair.to});
  // Each number's parent (0 for a root), negated where the two differ in sign.
  LVector parent(highest), contradicted;
  const auto signed_root = [&parent](int n) {
    int root = n;
    while (const int up = parent[std::abs(root)]) root = root > 0 ? up : -up;
    if (root != n) parent[n] = root;
    return root;
  };
  for (const FromTo& pair : *this) {
    if (pair.from < 1 || pair.to < 1) continue;
    const int a = signed_root(pair.from) * pair.sign, b = signed_root(pair.to);
    const auto [low, high] = std::minmax({std::abs(a), std::abs(b)});
    if (low != high) parent[high] = (a > 0) == (b > 0) ? low : -low;
    if (a == -b) contradicted.push(low);
  }
  clear();
  for (int n = 1; n <= highest; ++n)
    if (const int root = signed_root(n); root != n) add(std::abs(root), n, root > 0 ? 1 : -1);
  for (int& n : contradicted) n = std::abs(signed_root(n));
  std::ranges::sort(contradicted);
  contradicted.resize(static_cast<int>(std::unique(contradicted.begin(), contradicted.end()) -
                                       contradicted.begin()));
  return contradicted;
}

LVector domain::reduce_periodic_pairs() {
  FromToPairs all;
  for (periodic& map : maps)
    for (const FromTo& pair : std::exchange(map.pairs, {})) all.add(pair.from, pair.to, map.sign);
  LVector zeroed = all.reduce();
  if (!maps.empty()) maps[1].pairs = std::move(all);
  return zeroed;
}

void domain::get_transforms(const DomainContext& context) {
  TraceScope trace{"domain::get_transforms"};
  check_bounds();
  for (int number = 1; number <= maps.size(); ++number) {
    periodic& map = maps[number];
    const TextLoc& span =
        map.transformation ? map.declared_at(map.transformation->location) : map.span;
    if (map.point_map && dimension != 1) Parse_Error(span, "POINT PERIODIC is allowed only in 1D");
    map.tolerance = fuzz;
    if (!map.transformation) continue;
    const auto fitted =
        fit_affine(*this, [&](const DPoint3& point) { return context.map_point(number, point); });
    if (!fitted) Parse_Error(span, "Periodic map must be linear and invertible");
    map.forward = *fitted;
    map.inverse = fitted->inverted();
  }
}

void domain::periodic_edges() {
  TraceScope trace{"domain::periodic_edges"};
  for (int number = 1; number <= edges.size(); ++number) {
    edge& own = edges[number];
    if (!own.live()) continue;
    for (int map : own.maps) {
      const int image = find_image(*this, number, maps[map]);
      if (image && own.image == image) continue;
      if (!image || own.image || edges[image].image)
        planar_graph::fault_at(maps[map].declared_at(own.span),
                               "Periodic boundary has no matching image at (%g,%g)",
                               own.curve.point(own.length / 2));
      edge& other = edges[image];
      own.periodic = true;
      own.map = other.map = map;
      own.image = image;
      other.image = number;
      own.tag = other.tag = 0;
    }
  }
}

}  // namespace quorvex
