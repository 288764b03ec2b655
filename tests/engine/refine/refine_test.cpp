#include <gtest/gtest.h>

#include <random>

#include "engine/mesh/core_refine.h"
#include "engine/refine/comp_refine.h"
#include "tests/engine/mesh/lattice_mesh.h"
#include "tests/support/drawn_plan.h"

namespace quorvex {
namespace {

/// A polynomial of each order, which a basis of that order holds exactly.
double polynomial(int order, const DPoint3& p) {
  const double linear = 1 + p.x - 2 * p.y + 0.5 * p.z;
  if (order == 1) return linear;
  const double quadratic = linear + p.x * (p.x - 2 * p.y) + 3 * p.z * p.y;
  return order == 2 ? quadratic : quadratic * (p.x + 2 * p.y - p.z) + p.y * p.y * p.y;
}

int split(CompMesh& mesh, int cell) {
  return mesh.dimension == 1   ? CoreRefine::split_cell1(mesh, cell)
         : mesh.dimension == 2 ? CoreRefine2d::subdivide2(mesh, cell, true)
                               : CoreRefine3d::subdivide3(mesh, cell, true);
}

/// Merges quiet cells until nothing more merges.
void merge_everything(CompMesh& mesh) {
  for (int round = 0; round < 100; ++round) {
    mesh.MEASURE.create(mesh.cells());
    if (CompRefine::refine(mesh, 1 << 30, true, 1, 0.5) == 0) return;
    mesh.check_mesh("MERGING", kCheckAll);
    if (mesh.domain) mesh.check_periodics();
  }
}

struct Case {
  int dimension, order, lattice, splits;
};
class RandomSplits : public testing::TestWithParam<Case> {};
INSTANTIATE_TEST_SUITE_P(Refine, RandomSplits,
                         testing::Values(Case{1, 1, 4, 30}, Case{1, 3, 4, 30}, Case{2, 1, 3, 40},
                                         Case{2, 2, 3, 40}, Case{2, 3, 3, 40}, Case{3, 1, 2, 25},
                                         Case{3, 2, 2, 25}, Case{3, 3, 2, 25}));

TEST_P(RandomSplits, KeepTheMeshTheMeasureAndAPolynomialThenMergeBack) {
  const auto [dimension, order, lattice, splits] = GetParam();
  CompMesh mesh;
  DVector values;
  mesh.linked_values = {&values};
  mesh.split_recording = true;
  fill_lattice(mesh, dimension, lattice);
  list_entities(mesh, order);
  mesh.build_coefficients();
  const auto f = [order](const DPoint3& p) { return polynomial(order, p); };
  interpolate(mesh, f, values);
  const int cells = mesh.live_cells(), nodes = mesh.live_nodes(), sides = mesh.sides();
  const int legs = mesh.legs();

  std::mt19937 random{7};
  for (int i = 0; i < splits; ++i) {
    int cell;
    do cell = std::uniform_int_distribution<int>{1, mesh.cells()}(random);
    while (!mesh.cell_live(cell));
    EXPECT_GT(split(mesh, cell), 0);
    mesh.check_mesh("SPLIT", kCheckAll);
  }
  EXPECT_GE(mesh.live_cells(), cells + splits);
  EXPECT_NEAR(total_measure(mesh), 1, 1e-12);
  EXPECT_LT(field_error(mesh, f, values), 1e-10);

  merge_everything(mesh);
  mesh.check_mesh("MERGED", kCheckAll);
  EXPECT_EQ(mesh.live_cells(), cells);
  EXPECT_EQ(mesh.live_nodes(), nodes);
  EXPECT_EQ(mesh.sides(), sides);
  EXPECT_EQ(mesh.legs(), legs);
  EXPECT_NEAR(total_measure(mesh), 1, 1e-12);
  EXPECT_LT(field_error(mesh, f, values), 1e-10);
}

TEST(Refine, SegmentsFarAboveTheLimitAreBisectedThreeTimes) {
  for (int n : {1, 5}) {
    CompMesh mesh;
    fill_lattice(mesh, 1, n);
    mesh.MEASURE.create(mesh.cells());
    mesh.MEASURE.fill(100);
    EXPECT_EQ(CompRefine::refine(mesh, 1 << 30, true, 1, 0), 7 * n);
    EXPECT_EQ(mesh.live_cells(), 8 * n);
    mesh.check_mesh("SPLIT", kCheckAll);
  }
}

TEST(Refine, TheCellLimitAndTheThresholdsAreHonoured) {
  CompMesh mesh;
  fill_lattice(mesh, 2, 4);
  list_entities(mesh, 1);
  mesh.MEASURE.create(mesh.cells());
  // Nothing above the limit: nothing changes but the capped measures.
  mesh.MEASURE.fill(1);
  EXPECT_EQ(CompRefine::count_splits(mesh, 1, 0), 0);
  EXPECT_EQ(CompRefine::refine(mesh, 1000, false, 1, 0), 0);
  EXPECT_EQ(mesh.live_cells(), 32);

  mesh.MEASURE.fill(50);
  EXPECT_EQ(CompRefine::count_splits(mesh, 1, 0), 32);
  EXPECT_GT(CompRefine::refine(mesh, 40, false, 1, 0), 0);
  EXPECT_GT(mesh.live_cells(), 40);
  EXPECT_LT(mesh.live_cells(), 64);
  mesh.check_mesh("LIMITED", kCheckAll);
}

/// The largest difference between f and its piecewise linear interpolant at the cells' centroids,
/// written to each cell's measure.
double measure_interpolation(CompMesh& mesh, const ScalarField& f, const DVector& values) {
  Element element;
  double worst = 0;
  mesh.MEASURE.create(mesh.cells());
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (!mesh.cell_live(cell)) continue;
    mesh.load_cell(element, cell);
    element.gather_values(values);
    element.locator.move_to_centroid();
    mesh.MEASURE[cell] =
        std::abs(element.locator.interpolate(element.coefs) - f(element.locator.point));
    worst = std::max(worst, mesh.MEASURE[cell]);
  }
  return worst;
}

TEST(Refine, AdaptingToACornerPeakLowersTheError) {
  CompMesh mesh;
  DVector values;
  mesh.linked_values = {&values};
  fill_lattice(mesh, 2, 4);
  list_entities(mesh, 1);
  mesh.build_coefficients();
  const auto peak = [](const DPoint3& p) { return std::exp(-20 * (p.x * p.x + p.y * p.y)); };
  interpolate(mesh, peak, values);
  const double before = field_error(mesh, peak, values);
  const int cells = mesh.live_cells();
  measure_interpolation(mesh, peak, values);
  for (int pass = 0; pass < 6; ++pass) {
    CompRefine::refine(mesh, 5000, true, 1e-3, 1e-5);
    interpolate(mesh, peak, values);
    measure_interpolation(mesh, peak, values);
  }
  mesh.check_mesh("ADAPTED", kCheckAll);
  const double after = field_error(mesh, peak, values);
  EXPECT_LT(after, before / 10);
  // Far from the peak the mesh stays coarse.
  EXPECT_LT(mesh.live_cells(), 40 * cells);
}

TEST(Refine, PeriodicSplitsKeepImagesMutualAndACubicWhole) {
  DrawnPlan plan;
  plan.region().start(0, 0).shifted(0, 1).line(1, 0).mapped({}).line(1, 1).line(0, 1);
  plan.shifted(1).close().mapped({});
  plan.build();
  CompMesh mesh{&plan};
  DVector values;
  mesh.linked_values = {&values};
  mesh.split_recording = true;
  fill_lattice(mesh, 2, 4);
  tie_to_plan(mesh);
  list_entities(mesh, 3);
  mesh.map_periodics();
  mesh.build_coefficients();
  const auto f = [](const DPoint3& p) { return p.y * p.y * p.y - p.y + 2; };
  interpolate(mesh, f, values);
  const int cells = mesh.live_cells();

  // Cells along the seam, so that images split too.
  std::mt19937 random{11};
  for (int i = 0; i < 30; ++i) {
    int cell;
    do cell = std::uniform_int_distribution<int>{1, mesh.cells()}(random);
    while (!mesh.cell_live(cell) || !(mesh.CELLFLAGS[cell] & CellFlag::boundary));
    split(mesh, cell);
    mesh.check_mesh("PERIODIC SPLIT", kCheckAll);
    mesh.check_periodics();
  }
  EXPECT_LT(field_error(mesh, f, values), 1e-10);
  merge_everything(mesh);
  mesh.check_mesh("PERIODIC MERGE", kCheckAll);
  mesh.check_periodics();
  EXPECT_EQ(mesh.live_cells(), cells);
  EXPECT_LT(field_error(mesh, f, values), 1e-10);
}

class PeriodicBox : public testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Refine, PeriodicBox, testing::Values(1, 2, 3));

TEST_P(PeriodicBox, KeepsItsImagesThroughSplitsAndMerges) {
  const int periodic_axes = GetParam();
  DrawnPlan box;
  box.dimension = 3;
  box.fuzz = 1e-9;
  box.new_region(RegionKind::includereg);
  int low[4] = {}, high[4] = {};
  for (int axis = 1; axis <= 3; ++axis) {
    low[axis] = box.new_face(FaceShape::named);
    high[axis] = box.new_face(FaceShape::named);
    if (axis > periodic_axes) continue;
    const int map = box.new_periodic();
    box.maps[map].forward.offset[axis] = 1;
    box.maps[map].inverse = box.maps[map].forward.inverted();
    box.maps[map].tolerance = box.fuzz;
    static_cast<BoundaryRecord&>(box.faces[low[axis]]) = {0, {}, true, map, high[axis]};
    static_cast<BoundaryRecord&>(box.faces[high[axis]]) = {0, {}, false, map, low[axis]};
  }

  CompMesh mesh{&box};
  DVector values;
  mesh.linked_values = {&values};
  mesh.split_recording = true;
  fill_lattice(mesh, 3, 2);
  for (int cell = 1; cell <= mesh.cells(); ++cell)
    for (int k = 1; k <= 4; ++k) {
      const DPoint3 centre = mesh.cell_point(cell, face_centroids[k]);
      for (int axis = 1; axis <= 3; ++axis)
        if (std::abs(centre[axis] - 0.5) > 0.49)
          mesh.FACETAGS[cell][k] = centre[axis] < 0.5 ? low[axis] : high[axis];
    }
  list_entities(mesh, 3);
  mesh.supply_references();
  mesh.map_periodics();
  mesh.build_coefficients();
  // A cubic in the coordinates that are not periodic; a constant when all are.
  const auto f = [periodic_axes](const DPoint3& p) {
    const double y = periodic_axes < 2 ? p.y : 0, z = periodic_axes < 3 ? p.z : 0;
    return y * y * z - 2 * z * z * z + y + 1;
  };
  interpolate(mesh, f, values);
  const int cells = mesh.live_cells();

  std::mt19937 random{5};
  for (int i = 0; i < 40; ++i) {
    int cell;
    do cell = std::uniform_int_distribution<int>{1, mesh.cells()}(random);
    while (!mesh.cell_live(cell) ||
           std::ranges::none_of(mesh.NABOR[cell], [](int n) { return n < 0; }));
    EXPECT_GT(split(mesh, cell), 0);
    mesh.check_mesh("PERIODIC SPLIT", kCheckAll);
    mesh.check_periodics();
  }
  EXPECT_NEAR(total_measure(mesh), 1, 1e-12);
  EXPECT_LT(field_error(mesh, f, values), 1e-10);
  merge_everything(mesh);
  mesh.check_mesh("PERIODIC MERGE", kCheckAll);
  mesh.check_periodics();
  EXPECT_EQ(mesh.live_cells(), cells);
  EXPECT_LT(field_error(mesh, f, values), 1e-10);
}

TEST(Refine, TetrahedraCutInFourAboutAnInnerNodeStayLinked) {
  CompMesh mesh;
  fill_lattice(mesh, 3, 2);
  const int cells = mesh.cells();
  for (int cell = 1; cell <= cells; ++cell)
    CoreRefine3d::split_tet4(mesh, cell, mesh.new_node(mesh.cell_point(cell)));
  EXPECT_EQ(mesh.live_cells(), 4 * cells);
  mesh.check_mesh("QUARTERED", kCheckAll);
  EXPECT_NEAR(total_measure(mesh), 1, 1e-12);
  // Each new neighbour row is what a fresh search finds.
  const Vector<Row<4>> linked = mesh.NABOR;
  mesh.resolve_nabors();
  EXPECT_EQ(mesh.NABOR, linked);
}

TEST(Refine, ACurvedLegIsHalvedAlongItsParabolaAndRejoined) {
  CompMesh mesh;
  DVector values;
  mesh.linked_values = {&values};
  mesh.split_recording = true;
  fill_lattice(mesh, 3, 2);
  list_entities(mesh, 2, 2);
  mesh.build_coefficients();
  // A leg on the face x = 1 bows outwards, and so do the faces and cells that hold it.
  int leg = 1;
  while (mesh.POS[mesh.leg_end_nodes(leg).first].x < 1 ||
         mesh.POS[mesh.leg_end_nodes(leg).second].x < 1)
    ++leg;
  const DPoint3 bulge{0.05, 0, 0};
  mesh.BULGE[leg] = bulge;
  mesh.LEGFLAGS[leg] |= LegFlag::curved;
  for (int cell : mesh.LEGCELLS[leg]) {
    mesh.CELLFLAGS[cell] |= CellFlag::curved;
    for (int side : mesh.SIDIX[cell]) {
      const Row<3> nodes = mesh.side_node_list(side);
      const auto [a, b] = mesh.leg_end_nodes(leg);
      if (nodes.find(a) && nodes.find(b)) mesh.SIDEFLAGS[side] |= SideFlag::curved;
    }
  }
  // Linear in space is quadratic in the local coordinates of a curved cell.
  const auto f = [](const DPoint3& p) { return 1 + p.x - 2 * p.y + 3 * p.z; };
  const double volume = total_measure(mesh);
  const auto [n1, n2] = mesh.leg_end_nodes(leg);
  const DPoint3 middle = (mesh.POS[n1] + mesh.POS[n2]) / 2;

  const int m = CoreRefine3d::split_leg3(mesh, n1, n2);
  mesh.check_mesh("CURVED SPLIT", kCheckAll);
  EXPECT_LT(norm(mesh.POS[m] - middle - bulge), 1e-15);
  EXPECT_LT(norm(mesh.BULGE[leg] - bulge / 4), 1e-15);
  // A parabola's halves are parabolas, so the volume stays.
  EXPECT_NEAR(total_measure(mesh), volume, 1e-14);

  mesh.MEASURE.create(mesh.cells());
  interpolate(mesh, f, values);
  merge_everything(mesh);
  mesh.check_mesh("CURVED MERGE", kCheckAll);
  // The merge may also have compacted the nodes away.
  EXPECT_TRUE(m > mesh.nodes() || !mesh.node_live(m));
  EXPECT_NEAR(total_measure(mesh), volume, 1e-14);
  EXPECT_LT(field_error(mesh, f, values), 1e-10);
}

TEST_P(RandomSplits, RandomMeasuresSplitAndMergeInTurnAndKeepThePolynomial) {
  const auto [dimension, order, lattice, splits] = GetParam();
  CompMesh mesh;
  DVector values;
  mesh.linked_values = {&values};
  mesh.split_recording = true;
  fill_lattice(mesh, dimension, lattice);
  list_entities(mesh, order);
  mesh.build_coefficients();
  const auto f = [order](const DPoint3& p) { return polynomial(order, p); };
  interpolate(mesh, f, values);
  std::mt19937 random{13};
  int changes = 0;
  for (int round = 0; round < 12; ++round) {
    mesh.MEASURE.create(mesh.cells());
    for (double& measure : mesh.MEASURE) measure = std::uniform_real_distribution<>{0, 2}(random);
    changes += CompRefine::refine(mesh, 20 * splits, true, 1, 0.3);
    mesh.check_mesh("ADAPTED", kCheckAll);
  }
  EXPECT_GT(changes, splits);
  EXPECT_NEAR(total_measure(mesh), 1, 1e-12);
  EXPECT_LT(field_error(mesh, f, values), 1e-10);
}

}  // namespace
}  // namespace quorvex
