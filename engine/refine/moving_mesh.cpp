#include "engine/refine/moving_mesh.h"

#include <algorithm>
#include <cmath>

#include "baselib/geometry/planes.h"
#include "baselib/geometry/segments.h"
#include "baselib/runtime/text_ref.h"
#include "baselib/runtime/trace.h"

namespace quorvex {
namespace {

/// What a remade triangle refits: its nodes stay as they were.
constexpr unsigned kSidesAndInterior =
    EntityMask::side(1) | EntityMask::side(2) | EntityMask::side(3) | EntityMask::interior;

/// The corners of a triangle from corner k.
Row<3> rotation(int k) { return {{k, next_corner(k), prior_corner(k)}}; }

CircleRecord circle_of(const CompMesh& mesh, int cell) {
  return {mesh.corner(cell, 1), mesh.corner(cell, 2), mesh.corner(cell, 3)};
}

/// The pair across an interior side: f with the side opposite its corner A, e opposite h.
struct SidePair {
  int f = 0, e = 0, g = 0, ke = 0;
  int A = 0, t = 0, u = 0, h = 0;
};

SidePair side_pair(const CompMesh& mesh, int side) {
  SidePair pair{mesh.SIDECELLS[side][1], mesh.SIDECELLS[side][2]};
  if (pair.f <= 0 || pair.e <= 0) return {};
  pair.g = mesh.nabor_position(pair.f, pair.e);
  pair.ke = mesh.nabor_position(pair.e, pair.f);
  if (pair.g == 0 || pair.ke == 0) return {};
  const Row<3> row = rotation(pair.g);
  pair.A = mesh.NODIX[pair.f][row[1]];
  pair.t = mesh.NODIX[pair.f][row[2]];
  pair.u = mesh.NODIX[pair.f][row[3]];
  pair.h = mesh.NODIX[pair.e][pair.ke];
  return pair;
}

double squared(const DPoint3& v) { return dot(v, v); }

}  // namespace

DPoint MovingMesh2d::velocity(int node) const {
  const int coefficient = mesh_.NODECOF[node];
  if (!velocity_x_ || !velocity_y_ || coefficient < 1 || coefficient > velocity_x_->size() ||
      coefficient > velocity_y_->size())
    return {};
  return {(*velocity_x_)[coefficient], (*velocity_y_)[coefficient]};
}

void MovingMesh2d::size_records() {
  resize_zeroed(mesh_.cells(), area_rate, circles);
  if (moved_cells.size() < mesh_.cells()) moved_cells.resize(mesh_.cells());
  resize_zeroed(mesh_.cells(), mesh_.AREAGROWTH);
}

void MovingMesh2d::update_cell_area_rate(int cell) {
  size_records();
  circles[cell] = circle_of(mesh_, cell);
  const DPoint3 &p1 = mesh_.corner(cell, 1), &p2 = mesh_.corner(cell, 2),
                &p3 = mesh_.corner(cell, 3);
  const DPoint v1 = velocity(mesh_.NODIX[cell][1]), v2 = velocity(mesh_.NODIX[cell][2]),
               v3 = velocity(mesh_.NODIX[cell][3]);
  area_rate[cell] = (p2.x - p1.x) * (v3.y - v1.y) + (v2.x - v1.x) * (p3.y - p1.y) -
                    (p3.x - p1.x) * (v2.y - v1.y) - (v3.x - v1.x) * (p2.y - p1.y);
}

void MovingMesh2d::update_cell_areas(double time_step) {
  size_records();
  moved_cells.create(mesh_.cells());
  for (int cell = 1; cell <= mesh_.cells(); ++cell) {
    if (!mesh_.cell_live(cell)) continue;
    update_cell_area_rate(cell);
    mesh_.AREAGROWTH[cell] += area_rate[cell] * time_step;
  }
}

int MovingMesh2d::swap_links_2d(int region, double threshold) {
  TraceScope trace{"CompRefine2d::swap_links_2d"};
  size_records();
  if (individual_didcell) moved_cells.clear();
  DVector metrics;
  LVector candidates, order;
  Vector<DPoint3> crossings;
  const auto eligible = [&](int cell) {
    return cell > 0 && !moved_cells[cell] && (region == 0 || mesh_.CELLREG[cell] == region);
  };
  for (int side = 1; side <= mesh_.sides(); ++side) {
    if (!mesh_.side_live(side) || mesh_.SBDID[side] > 0) continue;
    const SidePair pair = side_pair(mesh_, side);
    if (!eligible(pair.f) || !eligible(pair.e)) continue;
    const DPoint3 &A = mesh_.POS[pair.A], &h = mesh_.POS[pair.h], &t = mesh_.POS[pair.t],
                  &u = mesh_.POS[pair.u];
    DPoint3 X{};
    if (!segment_intersection(A, h, t, u, X, 1e-3)) continue;
    const double K = squared(t - X) / squared(u - X), F = squared(A - X) / squared(h - X);
    const double metric = squared(t - u) / squared(A - h) * std::min(K, 1 / K) *
                          std::max(F, 1 / F) * (circles[pair.f].ratio / 2) *
                          (circles[pair.e].ratio / 2);
    if (std::isnan(metric) || metric < threshold) continue;
    metrics.push(metric);
    candidates.push(side);
    crossings.push(X);
  }
  metrics.sort_index(order);

  int swaps = 0;
  for (int i = order.size(); regrid && i >= 1; --i) {
    const int side = candidates[order[i]];
    const SidePair pair = side_pair(mesh_, side);
    if (pair.f <= 0 || moved_cells[pair.f] || moved_cells[pair.e]) continue;
    const DPoint3 &A = mesh_.POS[pair.A], &h = mesh_.POS[pair.h], &t = mesh_.POS[pair.t],
                  &u = mesh_.POS[pair.u], &X = crossings[order[i]];
    const CircleRecord first{A, h, u}, second{A, t, h};
    if (first.normal_z < 0 || second.normal_z < 0) continue;
    if (threshold * first.ratio * second.ratio > circles[pair.f].ratio * circles[pair.e].ratio)
      continue;

    const double f0 = mesh_.AREAGROWTH[pair.f], e0 = mesh_.AREAGROWTH[pair.e];
    const double f_area = triangle_area3(A, t, u), e_area = triangle_area3(u, t, h);
    mesh_.hold_cells({pair.f, pair.e});
    CoreMesh2d::flip_diagonal(mesh_, pair.f, pair.g, pair.e, pair.ke);
    for (int cell : {pair.f, pair.e}) {
      mesh_.refill_cell(cell, kSidesAndInterior);
      moved_cells.set(cell);
      // A swapped cell can no longer be merged back.
      mesh_.SPLITNODE[cell].clear();
    }
    // The area change follows the pieces that the crossing cuts from the old pair.
    const double f_share = f_area != 0 ? f0 / f_area : 0, e_share = e_area != 0 ? e0 / e_area : 0;
    mesh_.AREAGROWTH[pair.f] =
        triangle_area3(u, A, X) * f_share + triangle_area3(h, u, X) * e_share;
    mesh_.AREAGROWTH[pair.e] =
        triangle_area3(A, t, X) * f_share + triangle_area3(t, h, X) * e_share;
    update_cell_area_rate(pair.f);
    update_cell_area_rate(pair.e);
    ++swaps;
  }
  mesh_.check_mesh(format_text("REHOOKED %d 2D_CELLS", swaps), kCheckAll);
  return swaps;
}

int MovingMesh2d::insert_nodes_2d(double /*growth_trigger*/, double ratio_trigger) {
  size_records();
  if (individual_didcell) moved_cells.clear();
  DVector values;
  LVector candidates, order;
  for (int cell = 1; cell <= mesh_.cells(); ++cell) {
    if (!mesh_.cell_live(cell) || moved_cells[cell]) continue;
    const CircleRecord& circle = circles[cell];
    if (circle.area == 0 || area_rate[cell] < 0) continue;
    const double shortest = mesh_.side_length(cell, circle.shortest);
    if (shortest <= 0) continue;
    const double measure = circle.ratio * mesh_.side_length(cell, circle.longest) / shortest;
    if (measure <= ratio_trigger) continue;
    values.push(measure);
    candidates.push(cell);
  }
  values.sort_index(order);
  int cavities = 0;
  for (int i = order.size(); i >= 1; --i) {
    const int g = candidates[order[i]];
    if (moved_cells[g]) continue;
    // The two neighbours at the corner opposite the shortest side close the cavity.
    const Row<3> row = rotation(circles[g].shortest);
    const int o = mesh_.NABOR[g][row[2]], v = mesh_.NABOR[g][row[3]];
    if (o > 0 && v > 0 && mesh_.CELLREG[o] == mesh_.CELLREG[g] &&
        mesh_.CELLREG[v] == mesh_.CELLREG[g])
      ++cavities;
  }
  return cavities;
}

int MovingMesh2d::purge_nodes_2d(double merge_threshold, double purge_trigger) {
  TraceScope trace{"CompRefine2d::purge_nodes_2d"};
  size_records();
  if (individual_didcell) moved_cells.clear();
  DVector purge(mesh_.cells());
  for (int cell = 1; cell <= mesh_.cells(); ++cell) {
    const double area = circles[cell].area;
    if (mesh_.cell_live(cell) && area != 0 && area_rate[cell] <= 0)
      purge[cell] = std::abs(mesh_.AREAGROWTH[cell] / area) * circles[cell].ratio;
  }

  DVector strengths;
  LVector nodes, order;
  for (int node = 1; node <= mesh_.nodes(); ++node) {
    if (!mesh_.node_live(node) || mesh_.NODEKIND[node] != NodeKind::interior) continue;
    const LVector& around = mesh_.NODECELLS[node];
    if (around.empty()) continue;
    double errors = 0, shrinkage = 0;
    bool untouched = true;
    for (int cell : around) {
      untouched &= !moved_cells[cell];
      errors += mesh_.MEASURE[cell] * mesh_.MEASURE[cell];
      shrinkage += purge[cell] * purge[cell];
    }
    const double rms_error = std::sqrt(errors / around.size());
    const double rms_purge = std::sqrt(shrinkage / around.size());
    if (!untouched || rms_error > merge_threshold * rms_purge) continue;
    strengths.push(rms_purge);
    nodes.push(node);
  }
  strengths.sort_index(order);

  EdgeRing ring;
  LVector link;
  int removed = 0;
  for (int i = order.size(); i >= 1 && strengths[order[i]] >= purge_trigger; --i) {
    const int node = nodes[order[i]];
    if (!mesh_.node_live(node)) continue;
    if (mesh_.order_nodecells(node) < 0) continue;
    mesh_.node_link_edges(link, node);
    if (link.size() <= 2 || link.size() > EdgeRing::kMaxCorners) continue;
    if (ring.best_fill(mesh_, link) == 0) continue;
    remove_node_2d(node, ring, link);
    ++removed;
  }
  return removed;
}

void MovingMesh2d::remove_node_2d(int node, const EdgeRing& ring, const LVector& link) {
  const LVector old_cells = mesh_.NODECELLS[node];
  const int region = mesh_.CELLREG[old_cells[1]], material = mesh_.CELLMAT[old_cells[1]];
  // The outer sides of the hole, with what lies beyond them, by their two corners.
  struct Outer {
    int a, b, side, beyond, old_cell;
  };
  std::vector<Outer> outers;
  for (int cell : old_cells) {
    const int k = mesh_.node_position(cell, node);
    outers.push_back({mesh_.NODIX[cell][next_corner(k)], mesh_.NODIX[cell][prior_corner(k)],
                      mesh_.sides_valid ? mesh_.SIDIX[cell][k] : 0, mesh_.NABOR[cell][k], cell});
  }
  LVector spokes;
  if (mesh_.sides_valid) mesh_.spoke_sides(spokes, node, link);
  mesh_.hold_cells(old_cells);

  struct Inner {
    int a, b, side, cell, k;
  };
  std::vector<Inner> inners;
  LVector made;
  for (const Row<3>& corners : ring.triangles) {
    const int cell = mesh_.new_cell(region);
    made.push(cell);
    mesh_.CELLMAT[cell] = material;
    mesh_.NODIX[cell] = {{corners[1], corners[2], corners[3], 0}};
    for (int k = 1; k <= 3; ++k) {
      const int a = corners[next_corner(k)], b = corners[prior_corner(k)];
      const auto outer = std::ranges::find_if(
          outers, [&](const Outer& o) { return (o.a == a && o.b == b) || (o.a == b && o.b == a); });
      if (outer != outers.end()) {
        mesh_.NABOR[cell][k] = outer->beyond;
        mesh_.patch_nabor(outer->beyond, outer->old_cell, cell);
        if (!outer->side) continue;
        mesh_.SIDIX[cell][k] = outer->side;
        mesh_.replace_sidecell(outer->side, outer->old_cell, cell);
        if (mesh_.SIDEKIND[outer->side] == 2) mesh_.CELLFLAGS[cell] |= CellFlag::boundary;
        if (mesh_.SIDEFLAGS[outer->side] & SideFlag::curved)
          mesh_.CELLFLAGS[cell] |= CellFlag::curved;
        continue;
      }
      const auto inner =
          std::ranges::find_if(inners, [&](const Inner& in) { return in.a == b && in.b == a; });
      if (inner != inners.end()) {
        mesh_.NABOR[cell][k] = inner->cell;
        mesh_.NABOR[inner->cell][inner->k] = cell;
        if (inner->side) {
          mesh_.SIDIX[cell][k] = inner->side;
          mesh_.add_sidecell(inner->side, cell);
        }
        continue;
      }
      int side = 0;
      if (mesh_.sides_valid) {
        side = mesh_.SIDIX[cell][k] = mesh_.new_side(cell);
        if (mesh_.side_refs_valid) mesh_.SREFNODE[side] = a;
      }
      inners.push_back({a, b, side, cell, k});
    }
  }

  for (int cell : old_cells) {
    for (int k = 1; k <= 3; ++k)
      if (const int corner = mesh_.NODIX[cell][k]; corner != node)
        mesh_.remove_nodecell(corner, cell);
    mesh_.NABOR[cell] = {};
  }
  for (int cell : made) {
    for (int corner : mesh_.NODIX[cell])
      if (corner) mesh_.new_nodecell(corner, cell);
    mesh_.refill_cell(cell, kSidesAndInterior);
    update_cell_area_rate(cell);
    moved_cells.set(cell);
  }
  for (int cell : old_cells) mesh_.clear_cell(cell);
  for (int side : spokes) mesh_.kill_side(side);
  mesh_.NODECELLS[node].clear();
  mesh_.kill_node(node);
}

namespace CompRefine2d {

int maintain_moving_mesh(MovingMesh2d& moving, CompMesh& mesh, const Controls& controls,
                         double time_step, double merge_threshold) {
  if (!controls.regrid_in_force || mesh.dimension != 2 || !mesh.moving || controls.reconnect <= 0)
    return 0;
  moving.individual_didcell = controls.individual_didcell;
  moving.regrid = controls.regrid_in_force;
  moving.update_cell_areas(time_step);
  int changes = 0;
  if (controls.meshswap) changes += moving.swap_links_2d(0, controls.reconnect);
  if (controls.meshinsert)
    changes += moving.insert_nodes_2d(controls.growthtrigger, controls.ratiotrigger);
  if (controls.meshpurge) {
    const int purged = moving.purge_nodes_2d(merge_threshold, controls.purgetrigger);
    if (purged > 0) mesh.mesh_compress();
    changes += purged;
  }
  return changes;
}

}  // namespace CompRefine2d
}  // namespace quorvex
