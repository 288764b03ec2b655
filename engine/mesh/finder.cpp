// Locating points: by the tree of cell boxes, and by walking from cell to cell.
#include "engine/mesh/finder.h"

#include "baselib/runtime/trace.h"
#include "engine/mesh/core_mesh.h"

namespace quorvex {
namespace {

constexpr int kMaxWalk = 100;

DRect3 cell_box(const CoreMesh& mesh, int cell) {
  DRect3 box = kEmptyBox;
  for (int k = 1; k <= mesh.corners(); ++k) box.extend(mesh.corner(cell, k));
  // With the control points of its edges, the hull of a quadratic cell.
  for (int k = 1; mesh.cell_curved(cell) && k <= 3 * (mesh.dimension - 1); ++k) {
    const auto [a, b] = mesh.side_nodes2(cell, k);
    const int number = mesh.dimension == 2 ? mesh.SIDIX[cell][k] : mesh.LEGIX[cell][k];
    if (number) box.extend((mesh.POS[a] + mesh.POS[b]) / 2 + mesh.BULGE[number] * 2);
  }
  return padded(box, 0.1 * largest_extent(box));
}

/// Sets the point's local coordinates in a cell and returns the smallest. The element is used
/// only for a curved cell that the point is close to.
double depth_in(const CoreMesh& mesh, Element& element, int cell, const DPoint3& point,
                LocalCoord& at) {
  const auto corner = [&](int k) -> const DPoint3& { return mesh.corner(cell, k); };
  const double depth = mesh.dimension == 1 ? at.line_inside(corner(2), corner(1), point)
                       : mesh.dimension == 2
                           ? mesh.triangle_inside(cell, point, at)
                           : at.tetra_inside(corner(1), corner(2), corner(3), corner(4), point);
  if (!mesh.cell_curved(cell) || depth < -2) return depth;
  mesh.load_cell(element, cell);
  element.locator.localize(point);
  at = element.locator.coords();
  return at.min_coord(mesh.dimension);
}

void settle(const CoreMesh& mesh, Element& element, int cell, const DPoint3& point) {
  mesh.load_cell(element, cell);
  element.locator.localize(point);
}

}  // namespace

void finder::build_finder() const {
  if (built_for_.load(std::memory_order_acquire) == mesh_.revision) return;
  TraceScope trace{"finder::build_finder"};
  const std::lock_guard lock{building_};
  if (built_for_ == mesh_.revision) return;
  std::vector<BoxTree::Item> items;
  items.reserve(mesh_.cells());
  for (int cell = 1; cell <= mesh_.cells(); ++cell)
    if (mesh_.cell_live(cell)) items.push_back({cell_box(mesh_, cell), cell});
  tree_ = BoxTree{std::move(items)};
  built_for_.store(mesh_.revision, std::memory_order_release);
}

int finder::find_cell(Element& element, const DPoint3& point, bool nearest,
                      double tolerance) const {
  build_finder();
  const DPoint3 target = point;  // the argument may be the element's own point
  const DPoint3 probe{point.x, mesh_.space_dimension > 1 ? point.y : 0,
                      mesh_.space_dimension > 2 ? point.z : 0};
  int best = 0;
  double best_depth = -INFINITY;
  tree_.search(box_around(probe), [&](int cell) {
    LocalCoord at;
    const double depth = depth_in(mesh_, element, cell, probe, at);
    if (depth > best_depth) best_depth = depth, best = cell;
    return !(depth >= 0);
  });
  const bool inside = best_depth >= 0 || best_depth > -tolerance;
  if (!inside && !nearest) return 0;
  if (!best) {
    const auto gap = [&](const BoxTree::Item& item) { return box_distance(item.box, probe); };
    best = tree_.minimise(probe, 1, INFINITY, gap).id;
    if (best < 1) return 0;
  }
  settle(mesh_, element, best, target);
  return inside ? best : -best;
}

int CoreMesh::walk_locate(const DPoint3& point, int start_cell, Element& element,
                          double tolerance) const {
  const DPoint3 target = point;
  int cell = start_cell >= 1 && start_cell <= cells() && cell_live(start_cell) ? start_cell : 0;
  for (int step = 0; cell && step < kMaxWalk; ++step) {
    LocalCoord at;
    const double depth = depth_in(*this, element, cell, target, at);
    if (depth >= 0 || depth > -tolerance) {
      settle(*this, element, cell, target);
      return cell;
    }
    int exit = 1;
    for (int k = 2; k <= corners(); ++k)
      if (at[k] < at[exit]) exit = k;
    if (NABOR[cell][exit] <= 0) break;
    cell = NABOR[cell][exit];
  }
  if (const int found = finder.find_cell(element, target, !cell, tolerance)) return found;
  if (cell) settle(*this, element, cell, target);
  return -cell;
}

}  // namespace quorvex
