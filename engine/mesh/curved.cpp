// Curved cells: the bulges that make sides and legs follow the boundary.
#include "baselib/runtime/trace.h"
#include "engine/mesh/comp_mesh.h"

namespace quorvex {
namespace {

/// A curved cell's Jacobian may fall to this share of the straight cell's.
constexpr double kLeastJacobian = 0.1;
constexpr int kMaxHalvings = 4;

bool is_distorted(const CompMesh& mesh, Element& element, int cell) {
  mesh.load_cell(element, cell);
  const double least = kLeastJacobian * mesh.straight_measure(cell);
  const auto too_small = [&](const LocalCoord& at) {
    element.locator.move_to(at);
    return element.locator.measure < least;
  };
  return too_small(centroid_points[mesh.dimension]) ||
         std::ranges::any_of(mesh.xbasis->nodal, too_small);
}

/// Halves the bulges of distorted cells until none is left. Images must keep the same shape, so
/// they are halved together, and so are the tied bulges.
void flatten_distorted(CompMesh& mesh, const FromToPairs& images, const FromToPairs& ties) {
  const int count = mesh.BULGE.size();
  LVector root(count), halvings(count), last_round(count);
  for (int n = 1; n <= count; ++n) root[n] = n;
  for (const FromTo& pair : images) root[pair.to] = pair.from;
  if (!ties.empty()) {
    FromToPairs classes = ties;
    for (int n = 1; n <= count; ++n)
      if (root[n] != n) classes.add(root[n], n);
    classes.reduce();
    for (const FromTo& pair : classes) root[pair.to] = pair.from;
  }
  bool changed = true;
  for (int round = 1; changed; ++round) {
    for (int cell = 1; cell <= mesh.cells(); ++cell) {
      if (!mesh.cell_curved(cell) || !is_distorted(mesh, mesh.work_element, cell)) continue;
      for (int k = 1; k <= 3 * (mesh.dimension - 1); ++k)
        last_round[root[mesh.dimension == 2 ? mesh.SIDIX[cell][k] : mesh.LEGIX[cell][k]]] = round;
    }
    changed = false;
    for (int n = 1; n <= count; ++n) {
      if (last_round[root[n]] != round || mesh.BULGE[n] == DPoint3{}) continue;
      mesh.BULGE[n] *= ++halvings[n] > kMaxHalvings ? 0 : 0.5;
      changed = true;
    }
  }
}

void flag_curved(CompMesh& mesh) {
  const auto set = [](MeshFlags& flags, bool curved) {
    flags = curved ? flags | SideFlag::curved : flags & ~SideFlag::curved;
  };
  Vector<MeshFlags>& flags = mesh.dimension == 2 ? mesh.SIDEFLAGS : mesh.LEGFLAGS;
  for (int n = 1; n <= flags.size(); ++n)
    set(flags[n], mesh.CURVEALL || mesh.BULGE[n] != DPoint3{});
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (!mesh.cell_live(cell)) continue;
    for (int k = 1; mesh.dimension == 3 && k <= 4; ++k) {
      const auto [a, b, c] = kFaceCorners[k];
      const Row<6>& legs = mesh.LEGIX[cell];
      const MeshFlags any = flags[legs[kLegOfCorners[a][b]]] | flags[legs[kLegOfCorners[b][c]]] |
                            flags[legs[kLegOfCorners[c][a]]];
      set(mesh.SIDEFLAGS[mesh.SIDIX[cell][k]], any & LegFlag::curved);
    }
    mesh.refresh_cell_flags(cell);
  }
}

}  // namespace

void CompMesh::curve_cells() {
  TraceScope trace{"CompMesh::curve_cells"};
  if (geometry_order() < 2) return;
  for (int side = 1; dimension == 2 && side <= sides(); ++side) {
    if (!side_live(side) || SBDID[side] < 1 || !domain->edges[SBDID[side]].curved()) continue;
    const Curve& curve = domain->edges[SBDID[side]].curve;
    const auto [a, b] = side_end_nodes(side);
    const DPoint3 halfway = curve.point((curve.nearest(POS[a]) + curve.nearest(POS[b])) / 2);
    BULGE[side] = halfway - in_plan(POS[a] + POS[b]) / 2;
  }
  finish_bulges();
}

void CompMesh::finish_bulges(const FromToPairs& ties) {
  if (geometry_order() < 2 || dimension < 2) return;
  for (int n = 1; n <= BULGE.size(); ++n) {
    const auto [a, b] = dimension == 2 ? side_end_nodes(n) : leg_end_nodes(n);
    if (!a || norm(BULGE[n]) < BULGEMIN * norm(POS[b] - POS[a])) BULGE[n] = {};
  }
  flag_curved(*this);
  map_periodics();
  flatten_distorted(*this, image_edges(), ties);
  flag_curved(*this);
  ++revision;
}

}  // namespace quorvex
