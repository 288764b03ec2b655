#include <gtest/gtest.h>

#include <numeric>

#include "engine/mesh/core_refine.h"
#include "engine/mesh/edge_ring.h"
#include "tests/engine/mesh/lattice_mesh.h"
#include "tests/support/captured_log.h"
#include "tests/support/drawn_plan.h"

namespace quorvex {
namespace {

constexpr double kPi = std::numbers::pi;

double quadratic(const DPoint3& p) { return 1 + p.x * (p.x - 2 * p.y) + 3 * p.z * p.y; }
double cubic(const DPoint3& p) { return quadratic(p) * (p.x + 2 * p.y - p.z); }

class EveryDimension : public testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Mesh, EveryDimension, testing::Values(1, 2, 3));

TEST_P(EveryDimension, FieldsSurviveAChangeOfOrderAndCompression) {
  const int dimension = GetParam();
  CompMesh mesh;
  DVector values;
  mesh.linked_values = {&values};
  fill_lattice(mesh, dimension, 4);
  list_entities(mesh, 2);
  mesh.build_coefficients();
  interpolate(mesh, quadratic, values);
  mesh.set_basis(dimension, 3, 1);
  mesh.convert_coefficients();
  EXPECT_EQ(mesh.coefficients(), std::pow(13, dimension));
  EXPECT_LT(field_error(mesh, quadratic, values), 1e-12);

  interpolate(mesh, cubic, values);
  mesh.build_coefficients();
  for (int cell = 1; cell <= mesh.cells(); ++cell)
    if (mesh.cell_point(cell).x < 0.25) mesh.delete_cell(cell);
  mesh.check_mesh("DELETED", kCheckAll);
  LVector watched{1, mesh.nodes()};
  const auto watch = mesh.watch_nodes(watched);
  mesh.mesh_compress();
  mesh.check_mesh("COMPRESSED", kCheckAll);
  EXPECT_EQ(watched, (LVector{0, mesh.nodes()}));
  EXPECT_EQ(values.size(), 10 * std::pow(13, dimension - 1));
  EXPECT_LT(field_error(mesh, cubic, values), 1e-12);

  const int node = mesh.new_node({2, 0, 0});
  EXPECT_EQ(mesh.NODECOF[node], values.size());
  EXPECT_EQ(values.back(), 0);
}

TEST_P(EveryDimension, LinearizingGivesTheFinerLattice) {
  for (int order : {2, 3}) {
    const int dimension = GetParam();
    CompMesh mesh;
    fill_lattice(mesh, dimension, 2);
    list_entities(mesh, order);
    for (int cell = 1; cell <= mesh.cells(); ++cell)
      for (int k = 1; k <= mesh.corners(); ++k)
        if (!mesh.NABOR[cell][k]) mesh.set_cell_side_bdid(cell, k, 7);
    const int cells = mesh.cells();
    const auto outer_sides = std::ranges::count(mesh.SBDID, 7);
    CompMesh bare;
    bare.copy_mesh(mesh);
    mesh.linearize(*mesh.basis);
    mesh.check_mesh("LINEAR", kCheckAll);
    // Without links the same cells and nodes, and nothing else.
    bare.linearize(*bare.basis, false);
    EXPECT_EQ(bare.NODIX, mesh.NODIX);
    EXPECT_EQ(bare.POS, mesh.POS);
    EXPECT_EQ(bare.NODEKIND, mesh.NODEKIND);
    EXPECT_EQ(bare.NBDID, mesh.NBDID);
    EXPECT_EQ(bare.NODECELLS, mesh.NODECELLS);
    EXPECT_EQ(bare.sides() + bare.legs(), 0);
    EXPECT_FALSE(bare.sides_valid || bare.legs_valid);
    EXPECT_EQ(mesh.cells(), cells * std::pow(order, dimension));
    EXPECT_EQ(mesh.nodes(), std::pow(2 * order + 1, dimension));
    EXPECT_NEAR(total_measure(mesh), 1, 1e-12);
    EXPECT_EQ(std::ranges::count(mesh.SBDID, 7), outer_sides * std::pow(order, dimension - 1));
    for (int side = 1; side <= mesh.sides(); ++side)
      EXPECT_EQ(mesh.SBDID[side], mesh.SIDECELLS[side][2] ? 0 : 7);
  }
}

/// Whether the links of a linearized mesh are those that searching its node lists gives.
void expect_searched_links(CompMesh& mesh) {
  const auto linked = mesh.NABOR;
  for (int cell = 1; cell <= mesh.cells(); ++cell)
    if (mesh.cell_live(cell)) mesh.NABOR[cell] = {};
  mesh.resolve_nabors();
  EXPECT_EQ(mesh.NABOR, linked);
}

TEST_P(EveryDimension, LinearizedCellsAreLinkedAsTheNodeListsLinkThem) {
  for (int order : {2, 3}) {
    CompMesh mesh;
    fill_lattice(mesh, GetParam(), 3);
    mesh.delete_cell(2);  // in 1D the lattice has three cells
    list_entities(mesh, order);
    mesh.linearize(*mesh.basis);
    expect_searched_links(mesh);
  }
}

TEST(Mesh, LinearizedSidesOfThreeTrianglesAreLinkedAsTheNodeListsLinkThem) {
  // Three triangles in space hinged on one side.
  CompMesh mesh;
  mesh.set_basis(2, 1, 1);
  const int a = mesh.new_node({0, 0, 0}), b = mesh.new_node({1, 0, 0});
  mesh.new_cell2(a, b, mesh.new_node({0.5, 1, 0}), 1);
  mesh.new_cell2(b, a, mesh.new_node({0.5, -1, 0}), 1);
  mesh.new_cell2(b, a, mesh.new_node({0.5, 0.3, 1}), 1);
  mesh.resolve_nabors();
  list_entities(mesh, 2);
  mesh.linearize(*mesh.basis);
  expect_searched_links(mesh);
  // Each half of the hinge is a side of three cells, so the pairing alone cannot link it.
  const auto middle = std::ranges::find(mesh.POS, DPoint3{0.5, 0, 0}) - mesh.POS.begin() + 1;
  EXPECT_EQ(std::ranges::count_if(mesh.NODECELLS[a],
                                  [&](int cell) { return mesh.NODIX[cell].find(middle) > 0; }),
            3);
}

TEST(Mesh, LinearizedSidesOfManyCellsAreLinkedAsTheNodeListsLinkThem) {
  // Cells as corner numbers, some of whose sides three or more cells share, or two copies of one
  // cell; the nodes are numbered at random, and each cell is deleted in turn.
  const std::vector<std::pair<int, std::vector<Row<4>>>> meshes = {
      {1, {{{1, 2}}, {{1, 3}}, {{4, 1}}, {{4, 5}}}},
      {1, {{{1, 2}}, {{2, 1}}}},
      {2, {{{1, 2, 3}}, {{2, 1, 4}}, {{1, 2, 5}}, {{2, 1, 6}}}},
      {2, {{{1, 2, 3}}, {{1, 2, 3}}, {{2, 1, 3}}}},
      {2, {{{1, 2, 3}}, {{3, 2, 4}}, {{3, 4, 1}}, {{2, 1, 4}}}},
      {3, {{{1, 2, 3, 4}}, {{2, 1, 3, 5}}, {{1, 2, 3, 6}}, {{1, 2, 4, 7}}}},
      {3, {{{1, 2, 3, 4}}, {{1, 2, 3, 4}}, {{2, 1, 3, 5}}}},
  };
  std::mt19937 random{5};
  for (const auto& [dimension, corners] : meshes)
    for (int order : {2, 3})
      for (int deleted = 0; deleted <= std::ssize(corners); ++deleted) {
        CompMesh mesh;
        mesh.set_basis(dimension, 1, 1);
        std::vector<int> numbers(8);
        std::iota(numbers.begin(), numbers.end(), 1);
        std::ranges::shuffle(numbers, random);
        std::uniform_real_distribution<double> coordinate(-1, 1);
        for (int node = 1; node <= 8; ++node)
          mesh.new_node({coordinate(random), coordinate(random), coordinate(random)});
        for (const Row<4>& cell : corners) {
          const int cell_number = mesh.new_cell(1);
          for (int k = 1; k <= dimension + 1; ++k) {
            mesh.NODIX[cell_number][k] = numbers[cell[k] - 1];
            mesh.new_nodecell(numbers[cell[k] - 1], cell_number);
          }
        }
        mesh.resolve_nabors();
        list_entities(mesh, order);
        if (deleted) mesh.delete_cell(deleted);
        mesh.linearize(*mesh.basis);
        SCOPED_TRACE(testing::Message()
                     << dimension << "D, order " << order << ", cell " << deleted << " deleted");
        expect_searched_links(mesh);
      }
}

TEST_P(EveryDimension, PointsAreFoundInTheirCells) {
  CompMesh mesh;
  fill_lattice(mesh, GetParam(), 5);
  Element element;
  const DPoint3 point{0.71, GetParam() > 1 ? 0.13 : 0, GetParam() > 2 ? 0.46 : 0};
  const int cell = mesh.finder.find_cell(element, point, false, 1e-6);
  ASSERT_GT(cell, 0);
  EXPECT_GT(element.locator.min_coord(GetParam()), 0);
  EXPECT_NEAR(norm(mesh.cell_point(cell, element.locator) - point), 0, 1e-14);
  EXPECT_EQ(mesh.walk_locate(point, 1, element, 1e-6), cell);
  EXPECT_EQ(mesh.finder.find_cell(element, point * 9, false, 1e-6), 0);
  EXPECT_LT(mesh.finder.find_cell(element, point * 9, true, 1e-6), 0);
  mesh.delete_cell(cell);
  EXPECT_LT(mesh.walk_locate(point, 1, element, 1e-6), 0);
}

TEST(Mesh, TheCheckNoticesEachKindOfDamage) {
  const std::function<void(CompMesh&)> damage[] = {
      [](CompMesh& m) { m.NODIX[5][2] = 1000; },
      [](CompMesh& m) { *std::ranges::max_element(m.NABOR[5]) = 0; },
      [](CompMesh& m) { m.NODECELLS[3].pop(); }, [](CompMesh& m) { m.LEGCELLS[3].pop(); },
      [](CompMesh& m) { m.kill_side(4); }, [](CompMesh& m) { m.new_node({}); },
      [](CompMesh& m) {
        m.POS[1] = {5, 5, 5};
      },
      [](CompMesh& m) { m.LREFNODE[1] = m.nodes(); },
      [](CompMesh& m) { m.LEGCOF[2] = m.LEGCOF[1]; },
      // A cell that names one of its legs twice, the leg it lost no longer listing the cell: a
      // damaged record of a saved mesh reads as this.
      [](CompMesh& m) {
        const int lost = m.LEGIX[5][2];
        m.LEGIX[5][2] = m.LEGIX[5][1];
        LVector others;
        for (int cell : m.LEGCELLS[lost])
          if (cell != 5) others.push(cell);
        m.LEGCELLS[lost] = others;
      }};
  const testing_support::CapturedLog quiet;
  CompMesh sound;
  fill_lattice(sound, 3, 2);
  list_entities(sound, 3);
  sound.build_coefficients();
  for (const auto& harm : damage) {
    CompMesh mesh;
    mesh.copy_mesh(sound);
    mesh.check_mesh("SOUND", kCheckAll);
    harm(mesh);
    EXPECT_THROW(mesh.check_mesh("DAMAGED", kCheckAll), RTException) << &harm - damage;
  }
}

TEST(Mesh, ArraysGrowGeometricallyAndNewEntriesStartEmpty) {
  CompMesh mesh;
  mesh.set_basis(3, 1, 1);
  constexpr int kCount = 20000;
  int node_moves = 0, cell_moves = 0;
  for (int i = 1; i <= kCount; ++i) {
    const int nodes = mesh.POS.capacity(), scales = mesh.SCALE.capacity();
    const int cells = mesh.NODIX.capacity(), measures = mesh.MEASURE.capacity();
    const int node = mesh.new_node({double(i), 0, 0});
    mesh.SCALE[node] = 1;
    mesh.new_cell(1);
    node_moves += mesh.POS.capacity() != nodes || mesh.SCALE.capacity() != scales;
    cell_moves += mesh.NODIX.capacity() != cells || mesh.MEASURE.capacity() != measures;
  }
  // A quarter more each time: about log(20000) / log(1.25) capacities, not one per entity.
  EXPECT_LT(node_moves, 60);
  EXPECT_LT(cell_moves, 60);

  // Slots kept from a longer mesh come back zeroed.
  mesh.resize_nodes(10);
  mesh.resize_cells(10);
  const int node = mesh.new_node({});
  const int cell = mesh.new_cell(2);
  EXPECT_EQ(mesh.SCALE[node], 0);
  EXPECT_EQ(mesh.NODECELLS[node].size(), 0);
  EXPECT_EQ(mesh.NODIX[cell], Row<4>{});
  EXPECT_EQ(mesh.CELLREG[cell], 2);
}

TEST(Mesh, RingsAndFlips) {
  CompMesh mesh;
  fill_lattice(mesh, 2, 2);
  list_entities(mesh, 3);
  mesh.build_coefficients();
  const int centre = mesh.node_at({0.5, 0.5, 0}, 0, 1e-9), rim = mesh.node_at({0.5, 0, 0}, 0, 1e-9);
  LVector ring;
  ASSERT_EQ(mesh.order_nodecells(rim), 3);
  mesh.node_link_edges(ring, rim);
  EXPECT_EQ(mesh.POS[ring[1]], (DPoint3{1, 0, 0}));
  EXPECT_EQ(mesh.POS[ring[4]], (DPoint3{0, 0, 0}));
  ASSERT_EQ(mesh.order_nodecells(centre), 6);
  mesh.node_link_edges(ring, centre);
  EXPECT_EQ(EdgeRing{}.best_fill(mesh, ring), 4);

  const int k = mesh.side_of_nodes(1, 1, centre);
  CoreMesh2d::flip_diagonal(mesh, 1, k, mesh.NABOR[1][k], mesh.facing_side(1, k));
  mesh.check_mesh("FLIPPED", kCheckAll);
  EXPECT_EQ(mesh.shared_cell(1, centre), 0);

  mesh.order_nodecells(centre);
  const LVector around = mesh.NODECELLS[centre];
  for (int i : {1, 3}) mesh.clear_cell(around[i]);
  EXPECT_EQ(mesh.order_nodecells(centre), -1);
  EXPECT_EQ(mesh.NODECELLS[centre].size(), 3);
}

void fill_annulus(CompMesh& mesh, int n, double outer) {
  fill_lattice(mesh, 2, n, [=](const DPoint3& p) {
    return DPoint3{std::cos(2 * kPi * p.y), std::sin(2 * kPi * p.y), 0} * std::lerp(1, outer, p.x);
  });
  tie_to_plan(mesh);
  list_entities(mesh, 2, 2);
  mesh.curve_cells();
  mesh.check_mesh("ANNULUS", kCheckAll);
}

TEST(CurvedMesh, FollowsItsCirclesAndIsSearchedAcrossItsHole) {
  DrawnPlan plan;
  plan.region().circle(0, 0, 9).circle(0, 0, 1).build();
  CompMesh mesh{&plan};
  fill_annulus(mesh, 32, 9);
  // Each side adds a parabolic segment to its sector's triangle.
  const double half = kPi / 32;
  const double sector = std::sin(half) * (std::cos(half) + 4 * (1 - std::cos(half)) / 3);
  EXPECT_NEAR(total_measure(mesh), 80 * 32 * sector, 1e-9);
  const Vector<LVector> chains = mesh.edge_nodes;
  mesh.build_enodelist();
  EXPECT_TRUE(mesh.edge_nodes == chains);

  Element element;
  for (int i = 0; i < 10000; ++i) {
    const double radius = std::array{0.999, 1.001, 8.999, 9.001, 1.1 + i * 7e-4}[i % 5];
    const DPoint3 point = DPoint3{std::cos(i), std::sin(i), 0} * radius;
    const int cell = mesh.finder.find_cell(element, point, false, 1e-9);
    ASSERT_EQ(cell > 0, radius > 1 && radius < 9) << i;
    if (!cell) continue;
    ASSERT_NEAR(norm(mesh.cell_point(cell, element.locator) - point), 0, 1e-6);
    ASSERT_EQ(mesh.walk_locate(point, 1, element, 1e-9), cell) << i;
  }
}

TEST(CurvedMesh, ThinCellsAreFlattenedUntilTheirJacobianIsSafe) {
  DrawnPlan plan;
  plan.region().circle(0, 0, 5).circle(0, 0, 1).build();
  CompMesh mesh{&plan};
  fill_annulus(mesh, 12, 5);
  Element element;
  double inner_bulge = 0;
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    mesh.load_cell(element, cell);
    for (const LocalCoord& at : mesh.xbasis->nodal) {
      element.locator.move_to(at);
      EXPECT_GE(element.locator.measure, 0.1 * element.straight_measure());
    }
    if (norm(mesh.cell_point(cell)) < 2)
      for (int side : mesh.SIDIX[cell]) inner_bulge = std::max(inner_bulge, norm(mesh.BULGE[side]));
  }
  EXPECT_GT(inner_bulge, 0);
}

/// A field that is periodic in space must have equal coefficients on images; returns how many
/// coefficients remain independent.
int independent_coefficients(CompMesh& mesh) {
  DVector values;
  mesh.linked_values = {&values};
  mesh.check_mesh("IMAGES", kCheckAll);
  mesh.check_periodics();
  mesh.build_coefficients();
  const auto wave = [](const DPoint3& p) { return std::sin(2 * kPi * (p.x + 2 * p.y - p.z) + 1); };
  interpolate(mesh, wave, values);
  FromToPairs pairs, all;
  for (int side = 1; side <= mesh.sides(); ++side) {
    if (!mesh.sideimage[side]) continue;
    mesh.find_images(pairs, side, mesh.sideimage[side]);
    all.append(pairs);
  }
  for (const FromTo& pair : all) EXPECT_NEAR(values[pair.from], values[pair.to], 1e-12);
  all.reduce();
  return mesh.coefficients() - all.size();
}

TEST(Images, ACrackInADoublyPeriodicSquareKeepsItsTip) {
  DrawnPlan plan;
  plan.region().start(0, 0).shifted(0, 1).line(1, 0).mapped({}).line(1, 1).line(0, 1);
  plan.shifted(1).close().mapped({});
  plan.feature().condition(BcKind::jump).start(0, 0.5).line(0.75, 0.5).build();
  CompMesh mesh{&plan};
  fill_lattice(mesh, 2, 4);
  tie_to_plan(mesh);
  list_entities(mesh, 3);
  mesh.map_periodics();
  mesh.split_jumps();
  EXPECT_EQ(mesh.nodes(), 25 + 3);
  EXPECT_EQ(std::ranges::count(mesh.sideimage, 0), mesh.sides() - 16 - 6);
  EXPECT_EQ(independent_coefficients(mesh), 12 * 12);
}

TEST(Images, AContactPointDoublesItsNode) {
  DrawnPlan plan;
  plan.dimension = 1;
  plan.region().start(0).line(0.5).line(1).joints[2].tag = plan.tag_of(BcKind::jump);
  CompMesh mesh{&plan.build()};
  fill_lattice(mesh, 1, 4);
  tie_to_plan(mesh);
  list_entities(mesh, 3);
  mesh.split_jumps();
  EXPECT_EQ(mesh.nodes(), 6);
  EXPECT_EQ(independent_coefficients(mesh), 13);
}

TEST(Images, ATriplyPeriodicCubeWithAContactPlane) {
  DrawnPlan cube;
  cube.dimension = 3;
  cube.fuzz = 1e-9;
  cube.new_region(RegionKind::includereg);
  for (int axis = 1; axis <= 3; ++axis) {
    const int map = cube.new_periodic(), low = cube.new_face(FaceShape::named);
    const int high = cube.new_face(FaceShape::named);
    cube.maps[map].forward.offset[axis] = 1;
    cube.maps[map].inverse = cube.maps[map].forward.inverted();
    cube.maps[map].tolerance = cube.fuzz;
    static_cast<BoundaryRecord&>(cube.faces[low]) = {0, {}, true, map, high};
    static_cast<BoundaryRecord&>(cube.faces[high]) = {0, {}, false, map, low};
  }
  const int contact = cube.new_face(FaceShape::named);
  cube.faces[contact].tag = cube.tag_of(BcKind::jump);

  CompMesh mesh{&cube};
  fill_lattice(mesh, 3, 2);
  for (int cell = 1; cell <= mesh.cells(); ++cell)
    for (int k = 1; k <= 4; ++k) {
      const DPoint3 centre = mesh.cell_point(cell, face_centroids[k]);
      for (int axis = 1; axis <= 3; ++axis)
        if (std::abs(centre[axis] - 0.5) > 0.49)
          mesh.FACETAGS[cell][k] = 2 * axis - (centre[axis] < 0.5);
      if (std::abs(centre.z - 0.5) < 0.01) mesh.FACETAGS[cell][k] = contact;
    }
  list_entities(mesh, 3);
  mesh.supply_references();
  // Against the grain, so that images start out with references that do not correspond.
  for (int leg = 1; leg <= mesh.legs(); ++leg) mesh.LREFNODE[leg] = mesh.leg_end_nodes(leg).first;
  mesh.map_periodics();
  mesh.split_jumps();
  EXPECT_EQ(mesh.nodes(), 27 + 9);
  EXPECT_EQ(independent_coefficients(mesh), 6 * 6 * 6);
  EXPECT_EQ(mesh.coefficients(), 7 * 7 * 8);
}

// Splitting either end segment of [0, 1] and merging it back must leave the end's side, with its
// condition, to the segment that survives, and drop the side between the halves.
TEST(Segments, AMergeKeepsTheFarSideAndItsCondition) {
  for (int end : {1, 2}) {
    SCOPED_TRACE(end);
    CompMesh mesh;
    fill_lattice(mesh, 1, 2);
    list_entities(mesh, 1);
    const int end_node = mesh.node_at({end == 1 ? 0.0 : 1.0, 0, 0}, 0, 1e-9);
    const int end_cell = mesh.NODECELLS[end_node][1];
    const int end_side = mesh.SIDIX[end_cell][mesh.NODIX[end_cell][1] == end_node ? 2 : 1];
    mesh.SBDID[end_side] = 7;
    const int sides = mesh.sides();
    const int middle = CoreRefine::split_cell1(mesh, end_cell);
    mesh.check_mesh("SPLIT", kCheckAll);
    ASSERT_EQ(mesh.sides(), sides + 1);
    CoreRefine::merge_cell1(mesh, middle);
    mesh.check_mesh("MERGED", kCheckAll);
    EXPECT_EQ(mesh.live_cells(), 2);
    EXPECT_FALSE(mesh.node_live(middle));
    EXPECT_FALSE(mesh.side_live(sides + 1));
    ASSERT_TRUE(mesh.side_live(end_side));
    EXPECT_EQ(mesh.SBDID[end_side], 7);
    const int holder = mesh.SIDECELLS[end_side][1];
    ASSERT_TRUE(mesh.cell_live(holder));
    EXPECT_EQ(mesh.NODECELLS[end_node], LVector{holder});
    EXPECT_GT(mesh.side_position(holder, end_side), 0);
    EXPECT_NEAR(mesh.straight_measure(holder), 0.5, 1e-15);
  }
}

}  // namespace
}  // namespace quorvex
