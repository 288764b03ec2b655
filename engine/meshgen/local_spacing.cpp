#include "engine/meshgen/local_spacing.h"

#include <numbers>

namespace quorvex {
namespace {

constexpr double kFarAway = 1e37;
constexpr int kMostWalkSteps = 1000;

bool is_curved(const Region& region) {
  const TreeNode* second = region.surface_aux.get();
  if (region.curvature_off || !region.surface_gradient || !second) return false;
  for (int k = 1; k <= second->nleaf; ++k)
    if (second->leaf(k)->op != Op::realzero) return true;
  return false;
}

}  // namespace

LocalSpacing::LocalSpacing(const MeshingContext& context, double max_spacing, ScalarField limit)
    : max_spacing_(max_spacing), growth_(context.controls.grow2), limit_(std::move(limit)) {}

LocalSpacing::LocalSpacing(const MeshingContext& context, double max_spacing, const Region& region)
    : LocalSpacing(context, max_spacing) {
  surface_ = ImplicitSurface(region, context.evaluator);
  if (!surface_.absent() && is_curved(region))
    curvature_angle_ = context.controls.curvature * std::numbers::pi / 180;
  std::vector<int> varying;
  for (int control : region.spacings) {
    if (context.spacing_varies(control))
      varying.push_back(control);
    else
      max_spacing_ = std::min(max_spacing_, context.spacing(control, region.base, {}));
  }
  if (varying.empty()) return;
  limit_ = [&context, varying, base = region.base](const DPoint3& point) {
    double least = kFarAway;
    for (int control : varying) least = std::min(least, context.spacing(control, base, point));
    return least;
  };
}

void LocalSpacing::set_boundary(const CompMesh& mesh, const LVector& nodes) {
  std::vector<BoxTree::Item> items;
  for (int node : nodes) items.push_back({box_around(mesh.POS[node]), node, mesh.SCALE[node]});
  sizes_ = BoxTree(items);
  if (curvature_angle_ <= 0) return;
  for (BoxTree::Item& item : items) item.weight = 0;
  places_ = BoxTree(std::move(items));
}

double LocalSpacing::graded(const DPoint3& point, double bound) const {
  return sizes_
      .minimise(point, growth_, bound,
                [&](const BoxTree::Item& item) {
                  return item.weight + growth_ * box_distance(item.box, point);
                })
      .value;
}

double LocalSpacing::clearance(const DPoint3& point) const {
  const auto nearest = [&](int except) {
    return places_.minimise(point, 1, kFarAway, [&](const BoxTree::Item& item) {
      return item.id == except ? kFarAway : box_distance(item.box, point);
    });
  };
  const BoxTree::Best first = nearest(0);
  return (first.value + nearest(first.id).value) / 2;
}

double LocalSpacing::bspace_feature(const DPoint3& point) const {
  double size = graded(point, max_spacing_);
  if (curvature_angle_ > 0 && clearance(point) > 0.55 * size) {
    // The floor keeps a crease, whose curvature has no bound, from drawing the size to nothing.
    const double curvature = surface_.curvature(point, 0.01 * size);
    if (curvature * size > curvature_angle_)
      size = std::max(curvature_angle_ / curvature, 0.01 * size);
  }
  return limit_ ? std::min(size, limit_(point)) : size;
}

DPoint3 LocalSpacing::integrate_scale(const DPoint3& start, const DPoint3& direction,
                                      double start_size) const {
  // Far enough from the boundary the size is the bound all the way.
  const double clear = max_spacing_ * (1 + 1.1 * growth_);
  const bool uniform = !limit_ && surface_.absent() && graded(start, clear) >= clear;
  DPoint3 point = start;
  double size = start_size, covered = 0;
  for (int step = 0; covered < 1 - 1e-9 && step < kMostWalkSteps; ++step) {
    DPoint3 next = point + 0.05 * size * direction;
    const double next_size = uniform ? max_spacing_ : bspace_feature(next);
    surface_.push_to_zero(next, next_size);
    covered += 2 * (surface_.absent() ? 0.05 * size : norm(next - point)) / (size + next_size);
    point = next;
    size = next_size;
  }
  return point;
}

}  // namespace quorvex
