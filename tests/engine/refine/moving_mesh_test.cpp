#include <gtest/gtest.h>

#include "engine/refine/moving_mesh.h"
#include "tests/engine/mesh/lattice_mesh.h"

namespace quorvex {
namespace {

double quadratic(const DPoint3& p) { return 1 + p.x * (p.x - 2 * p.y) + 0.5 * p.y; }

double worst_ratio(const CompMesh& mesh) {
  double worst = 0;
  for (int cell = 1; cell <= mesh.cells(); ++cell)
    if (mesh.cell_live(cell))
      worst = std::max(
          worst,
          CircleRecord{mesh.corner(cell, 1), mesh.corner(cell, 2), mesh.corner(cell, 3)}.ratio);
  return worst;
}

/// A lattice of the unit square with a quadratic field, and the node nearest the point.
struct MovedLattice {
  explicit MovedLattice(const DPoint3& near) {
    mesh.linked_values = {&values};
    fill_lattice(mesh, 2, 4);
    list_entities(mesh, 2);
    mesh.supply_references();
    mesh.build_coefficients();
    for (int n = 1; n <= mesh.nodes(); ++n)
      if (std::min({mesh.POS[n].x, mesh.POS[n].y, 1 - mesh.POS[n].x, 1 - mesh.POS[n].y}) < 1e-9)
        mesh.NODEKIND[n] = NodeKind::edge;
    for (int n = 1; n <= mesh.nodes(); ++n)
      if (norm(mesh.POS[n] - near) < norm(mesh.POS[node] - near)) node = n;
  }
  CompMesh mesh;
  DVector values, still;
  int node = 1;
};

TEST(MovingMesh, SwapsTheSideOfAFlattenedPairOnlyWhileRegridding) {
  for (const bool regrid : {false, true}) {
    MovedLattice lattice{{0.75, 0.5, 0}};
    CompMesh& mesh = lattice.mesh;
    // Pushing a node almost onto the diagonal of its box flattens the triangle on that diagonal.
    mesh.POS[lattice.node] += DPoint3{-0.11, 0.1, 0};
    interpolate(mesh, quadratic, lattice.values);
    MovingMesh2d moving{mesh};
    lattice.still.create(mesh.coefficients());
    moving.set_velocity(lattice.still, lattice.still);
    moving.regrid = regrid;
    moving.update_cell_areas(0.1);
    const double before = worst_ratio(mesh);
    const int swaps = moving.swap_links_2d(0, 2);
    EXPECT_EQ(swaps > 0, regrid);
    EXPECT_NEAR(total_measure(mesh), 1, 1e-12);
    EXPECT_LT(field_error(mesh, quadratic, lattice.values), 1e-10);
    if (regrid) {
      EXPECT_LT(worst_ratio(mesh), before / 2);
    }
    // Each swapped cell is touched once in a step.
    EXPECT_EQ(moving.swap_links_2d(0, 2), 0);
  }
}

TEST(MovingMesh, TheAreaRateFollowsTheVelocity) {
  MovedLattice lattice{{0.5, 0.5, 0}};
  CompMesh& mesh = lattice.mesh;
  // Stretching along x by a rate 1 makes every area grow at its own size.
  DVector vx(mesh.coefficients()), vy(mesh.coefficients());
  for (int n = 1; n <= mesh.nodes(); ++n) vx[mesh.NODECOF[n]] = mesh.POS[n].x;
  MovingMesh2d moving{mesh};
  moving.set_velocity(vx, vy);
  moving.update_cell_areas(0.5);
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    EXPECT_NEAR(moving.area_rate[cell], 2 * mesh.straight_measure(cell), 1e-12);
    EXPECT_NEAR(mesh.AREAGROWTH[cell], mesh.straight_measure(cell), 1e-12);
  }
}

TEST(MovingMesh, PurgesAShrunkenQuietNodeButNeitherABoundaryNorABusyOne) {
  MovedLattice lattice{{0.5, 0.5, 0}};
  CompMesh& mesh = lattice.mesh;
  interpolate(mesh, quadratic, lattice.values);
  lattice.still.create(mesh.coefficients());
  MovingMesh2d moving{mesh};
  moving.set_velocity(lattice.still, lattice.still);
  moving.update_cell_areas(0.1);
  // The cells around the middle node and a boundary node have lost ten times their area; the
  // trigger leaves out the nodes that share only some of those cells.
  int corner = 1;
  for (int n = 1; n <= mesh.nodes(); ++n)
    if (norm(mesh.POS[n]) < 1e-9) corner = n;
  mesh.MEASURE.create(mesh.cells());
  for (int node : {lattice.node, corner})
    for (int cell : mesh.NODECELLS[node]) mesh.AREAGROWTH[cell] = -10 * mesh.straight_measure(cell);

  // Too much error around the node keeps it.
  for (int cell : mesh.NODECELLS[lattice.node]) mesh.MEASURE[cell] = 1;
  EXPECT_EQ(moving.purge_nodes_2d(0.01, 20), 0);

  mesh.MEASURE.fill(0);
  const int cells = mesh.live_cells();
  EXPECT_EQ(moving.purge_nodes_2d(0.01, 20), 1);
  EXPECT_FALSE(mesh.node_live(lattice.node));
  EXPECT_TRUE(mesh.node_live(corner));
  EXPECT_EQ(mesh.live_cells(), cells - 2);
  mesh.check_mesh("PURGED", kCheckAll);
  mesh.mesh_compress();
  EXPECT_NEAR(total_measure(mesh), 1, 1e-12);
  EXPECT_LT(field_error(mesh, quadratic, lattice.values), 1e-10);
}

}  // namespace
}  // namespace quorvex
