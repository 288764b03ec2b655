#include "engine/meshgen/volume/volume_mesher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <numbers>
#include <numeric>
#include <random>
#include <set>
#include <sstream>

#include "baselib/runtime/debug_levels.h"
#include "engine/meshgen/extrusion/layered_shells.h"
#include "engine/meshgen/smoothing2d.h"
#include "engine/meshgen/volume/node_front3d.h"
#include "tests/engine/meshgen/shell_fixture.h"
#include "tests/support/captured_log.h"
#include "tests/support/recording_front_end.h"
#include "tests/support/scratch_folder.h"

namespace quorvex {
namespace {

TEST(VolumeMesher, SolidAngleAndFoldAtCubeCornersEdgesAndFaces) {
  Fixture f;
  f.cube(2);
  NodeFront3D front(f.context, f.mesh, f.shell, 1, true);
  front.activate();
  front.prepare();
  const auto solid_at = [&](const DPoint3& p) {
    for (int n = 1; n <= f.mesh.nodes(); ++n)
      if (norm(f.mesh.POS[n] - p) < 1e-12) return front.vertex(front.node_of_target(n)).solid;
    return -1.0;
  };
  EXPECT_NEAR(solid_at({0, 0, 0}), 0.125, 1e-9);
  EXPECT_NEAR(solid_at({0.5, 0, 0}), 0.25, 1e-9);
  EXPECT_NEAR(solid_at({0.5, 0.5, 0}), 0.5, 1e-9);
  // Every side of a face on the bottom lies either in the plane or on an edge of the cube.
  for (int face = 1; face <= front.face_count(); ++face)
    for (int k = 1; k <= 3; ++k) {
      const double angle = front.taco_angle(face, k);
      EXPECT_TRUE(std::abs(angle - std::numbers::pi) < 1e-9 ||
                  std::abs(angle - std::numbers::pi / 2) < 1e-9)
          << face << " " << k << " " << angle;
    }
}

// The test is the same at any scale, and a flat cell, 0.001 thick, claims no point beside it.
TEST(VolumeMesher, TheLinkCheckFindsPointsInsideACell) {
  const std::array<DPoint3, 4> unit{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const struct {
    DPoint3 point;
    bool inside;
  } cases[] = {{{0.2, 0.2, 0.2}, true},
               {{0.5, 0.5, 0.5}, false},
               {{-0.1, 0.2, 0.2}, false},
               {{0.3, 0.3, 0}, true},
               {{0.3, 0.3, -1e-5}, true},
               {{0.3, 0.3, -1e-2}, false},
               {{1.0 / 3, 1.0 / 3, 1.0 / 3}, true}};
  for (const double scale : {1.0, 1e-6, 1e6})
    for (const auto& c : cases) {
      std::array<DPoint3, 4> cell = unit;
      for (DPoint3& p : cell) p = scale * p;
      std::array<double, 4> distances;
      EXPECT_EQ(point_in_cell(scale * c.point, cell, distances), c.inside)
          << scale << ": " << c.point.x << " " << c.point.y << " " << c.point.z;
      // The distance from the face opposite the origin, x + y + z = 1.
      EXPECT_NEAR(distances[0] / scale, (1 - c.point.x - c.point.y - c.point.z) / std::sqrt(3.0),
                  1e-12);
    }
  const std::array<DPoint3, 4> flat{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.2, 0.2, 0.001}}};
  std::array<double, 4> distances;
  EXPECT_TRUE(point_in_cell({0.2, 0.2, 0.0005}, flat, distances));
  EXPECT_FALSE(point_in_cell({1, 1, 0.0005}, flat, distances));
  EXPECT_FALSE(point_in_cell({-0.5, 0.2, 0.001}, flat, distances));
}

TEST(VolumeMesher, UnitCubesCloseExactly) {
  for (int n : {3, 4, 6, 8, 10, 12}) {
    Fixture f;
    f.cube(n);
    expect_filled(f, 1, ("cube " + std::to_string(n)).c_str());
  }
  // Links much longer than the size are cut as they are made: a regular tetrahedron of edge h
  // has the volume h^3 / 8.5, and a front leaves about 6 cells per h^3.
  Fixture f;
  f.controls.relax = false;
  f.cube(10);
  const FillResult result = fill_compartment(f.context, f.mesh, f.shell);
  EXPECT_GE(result.cells, 5000);
  EXPECT_LE(result.cells, 8000);
}

TEST(VolumeMesher, AFrontThatPassesCellLimitStops) {
  // A cube of 10 cells per edge needs about 6,000 cells: with CELL_LIMIT 1,000 the front stops
  // with the script error before it closes, holding at most the limit and short of it by no
  // more than the cells of one step.
  Fixture f;
  f.controls.cell_limit = 1000;
  f.cube(10);
  const testing_support::CapturedLog quiet;
  const RTException stopped =
      testing_support::raised_by([&] { fill_compartment(f.context, f.mesh, f.shell); });
  EXPECT_EQ(stopped.message, "Mesh needs more than CELL_LIMIT cells");
  EXPECT_LE(f.mesh.live_cells(), 1000);
  EXPECT_GT(f.mesh.live_cells(), 1000 - 30);
  // A limit of exactly the cells that the front makes is enough.
  int needed = 0;
  for (int limit : {40000000, 0}) {
    Fixture g;
    g.controls.relax = false;
    g.controls.cell_limit = limit ? limit : needed;
    g.cube(4);
    const FillResult result = fill_compartment(g.context, g.mesh, g.shell);
    ASSERT_TRUE(result);
    EXPECT_EQ(result.closure, Closure::front);
    if (limit) needed = g.mesh.live_cells();
    EXPECT_EQ(g.mesh.live_cells(), needed);
  }
}

TEST(VolumeMesher, TheFaceTreeHoldsEveryLiveFaceAsTheFrontChanges) {
  // Advances move nodes after their faces are entered, and tacos, splits and pinch-outs replace
  // faces; a face left in either tree where it was would hide its crossings from the searches,
  // or from an advance the ray that hits it and its closeness to the new node.
  Fixture f;
  f.cube(4);
  NodeFront3D front(f.context, f.mesh, f.shell, 1, true);
  front.activate();
  EXPECT_EQ(front.faces_lost(), front.live_faces());
  front.prepare();
  int advanced = 0, lost = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (int t = 1; t <= f.mesh.nodes(); ++t)
      if (const int n = front.node_of_target(t)) {
        front.vertex(n);
        advanced += front.try_advance(n);
        lost += front.faces_lost();
      }
  EXPECT_GT(advanced, 10);
  EXPECT_EQ(lost, 0);
  // Stopped by the cell limit, half grown.
  Fixture g;
  g.controls.cell_limit = 1000;
  g.cube(10);
  NodeFront3D half(g.context, g.mesh, g.shell, 1, true);
  half.activate();
  const testing_support::CapturedLog quiet;
  testing_support::raised_by([&] { half.growfront3(nullptr); });
  EXPECT_GT(half.live_faces(), 0);
  EXPECT_EQ(half.faces_lost(), 0);
  // A thin wedge that the front leaves open, after merging its nodes and moving them apart.
  Fixture w;
  w.controls.sheetlinks = true;
  w.prism(wedge(10, 8.23 * std::numbers::pi / 180), 0.76, 3, 0.1);
  NodeFront3D open(w.context, w.mesh, w.shell, 1, true);
  open.activate();
  EXPECT_FALSE(open.growfront3(nullptr));
  EXPECT_GT(open.live_faces(), 0);
  EXPECT_EQ(open.faces_lost(), 0);
}

TEST(VolumeMesher, TheRingAboutANodeOfManyFacesRunsWithItsFaces) {
  // A double pyramid over a regular polygon: its tips have a face per side, listed in a shuffled
  // order. Past a few dozen faces the ring is found by sorting their links, and must be the same
  // walk: the rim, once each, in the order that the faces at the tip run.
  for (int sides : {40, 150}) {
    Fixture f;
    f.shell.max_spacing = 0.05;
    const int top = f.node({0, 0, 0.3}, 0.05), bottom = f.node({0, 0, -0.3}, 0.05);
    std::vector<int> rim;
    for (int k = 0; k < sides; ++k) {
      const double t = 2 * std::numbers::pi * k / sides;
      rim.push_back(f.node({std::cos(t), std::sin(t), 0}, 0.05));
    }
    std::vector<int> order(sides);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (int k : order) {
      const int a = rim[k], b = rim[(k + 1) % sides];
      f.shell.faces.push_back({{top, b, a}, 1});
      f.shell.faces.push_back({{bottom, a, b}, 2});
    }
    NodeFront3D front(f.context, f.mesh, f.shell, 1, true);
    front.activate();
    for (const auto& [tip, step] : {std::pair{top, -1}, std::pair{bottom, 1}}) {
      std::vector<int> around;
      front.ring(front.node_of_target(tip), around);
      ASSERT_EQ(static_cast<int>(around.size()), sides) << sides;
      std::vector<int> nodes;
      for (int r : rim) nodes.push_back(front.node_of_target(r));
      const auto first = std::ranges::find(nodes, around[0]) - nodes.begin();
      for (int k = 0; k < sides; ++k)
        EXPECT_EQ(around[k], nodes[((first + step * k) % sides + sides) % sides])
            << sides << " " << k;
    }
  }
}

TEST(VolumeMesher, AFrontPaysForItsAdvancesWithTheCellsItMakes) {
  // The fronts over a shell from a file share a budget of advances, which must not end a large
  // front that would close: the passes, and with them the tries, grow with the mesh's depth in
  // cells. The cells that each pass makes earn its tries back, so a cube's front closes with no
  // budget beyond them, however fine.
  for (int n : {4, 8, 12}) {
    Fixture f;
    f.cube(n);
    NodeFront3D front(f.context, f.mesh, f.shell, 1, true);
    long long spent = 0, examined = 0;
    front.share_budget(spent, 0, &examined, 0);
    front.activate();
    EXPECT_TRUE(front.growfront3(nullptr)) << n;
    EXPECT_EQ(front.live_faces(), 0) << n;
    EXPECT_LT(spent, 0) << n;
    // The faces that its ray searches look at are paid for by its cells too.
    EXPECT_LT(examined, 0) << n;
  }
}

TEST(VolumeMesher, AFrontWhoseSearchesSpendTheirBudgetStopsWithinAPass) {
  // Over walls of needle triangles each ray search looks at most of the shell, and one pass of
  // advances can take minutes: the searches' budget ends it without waiting for the pass to end,
  // where the budget of advances is looked at.
  const auto grown = [](bool searches_spent) {
    Fixture f;
    f.cube(30);
    NodeFront3D front(f.context, f.mesh, f.shell, 1, true);
    long long spent = 0, examined = 0;
    if (searches_spent)
      front.share_budget(spent, 1000000000, &examined, -1000000000);
    else
      front.share_budget(spent, -1000000000, &examined, 1000000000);
    front.activate();
    EXPECT_FALSE(front.growfront3(nullptr)) << searches_spent;
    EXPECT_TRUE(front.out_of_budget()) << searches_spent;
    EXPECT_GT(front.live_faces(), 0) << searches_spent;
    return front.cells().size();
  };
  const size_t one_pass = grown(false), stopped = grown(true);
  EXPECT_LT(stopped, one_pass / 2);
}

TEST(VolumeMesher, TheFacesThatItsSearchesLookAtCountAgainstAFront) {
  // Between the sides of a slab far thinner than its triangles the cells come from tacos, not from
  // advances, so nothing pays for the faces that the advances' searches look at. A front that is
  // given no faces beyond what its cells earn stops, open and out of budget; it closes without.
  for (const long long limit : {0LL, 1000000000LL}) {
    Fixture f;
    f.shell.max_spacing = 0.1;
    f.prism(squares(1, 1, 10, [](int, int) { return true; }), 0.002, 1, 0.1);
    NodeFront3D front(f.context, f.mesh, f.shell, 1, false);
    long long spent = 0, examined = 0;
    front.share_budget(spent, 1000000000, &examined, limit);
    front.activate();
    EXPECT_EQ(front.growfront3(nullptr), limit > 0) << limit;
    EXPECT_EQ(front.out_of_budget(), limit == 0) << limit;
    EXPECT_GT(examined, 0) << limit;
  }
}

TEST(VolumeMesher, PreparingAgainBeforeGrowthChangesNothing) {
  // Growth buckets the nodes anew; a node that kept its box number from the earlier grid must
  // still be found by the searches of the new one.
  const auto grown = [](const std::function<void(Fixture&)>& shape, bool prepared) {
    Fixture f;
    f.controls.sheetlinks = true;
    shape(f);
    NodeFront3D front(f.context, f.mesh, f.shell, 1, true);
    front.activate();
    if (prepared) front.prepare();
    const testing_support::CapturedLog quiet;
    front.growfront3(nullptr);
    std::vector<std::array<int, 4>> cells;
    for (int cell : front.cells()) {
      const auto& c = f.mesh.NODIX[cell];
      cells.push_back({c[1], c[2], c[3], c[4]});
    }
    return std::pair{cells, std::vector<DPoint3>(&f.mesh.POS[1], &f.mesh.POS[1] + f.mesh.nodes())};
  };
  const std::function<void(Fixture&)> shapes[] = {
      [](Fixture& f) { f.cube(6); },
      [](Fixture& f) { f.prism(wedge(10, 8.23 * std::numbers::pi / 180), 0.76, 3, 0.1); },
  };
  for (int k = 0; k < 2; ++k) {
    const auto once = grown(shapes[k], false), twice = grown(shapes[k], true);
    EXPECT_GT(once.first.size(), 10u) << k;
    // The same cells on the same nodes, bit for bit.
    EXPECT_TRUE(once == twice) << k;
  }
}

TEST(VolumeMesher, ImprovingTheCellsKeepsToCellLimit) {
  // Flips, splits and removed legs may each add cells; at a limit of the cells that the front
  // made, improvement may still rework the mesh but leaves no more cells than that.
  for (int n : {4, 6, 8, 10}) {
    int made = 0, improved = 0;
    for (bool relax : {false, true}) {
      Fixture f;
      f.controls.relax = relax;
      if (relax) f.controls.cell_limit = made;
      f.cube(n);
      ASSERT_TRUE(fill_compartment(f.context, f.mesh, f.shell)) << n;
      (relax ? improved : made) = f.mesh.live_cells();
      const Topology t = topology(f.mesh, f.shell);
      EXPECT_NEAR(t.volume, 1, 1e-12) << n;
      EXPECT_GT(t.least_volume, 0) << n;
      EXPECT_EQ(t.euler, 1) << n;
      EXPECT_TRUE(t.faces_paired) << n;
    }
    EXPECT_LE(improved, made) << n;
  }
}

TEST(VolumeMesher, ATallColumnIsSearchedAsLocallyAsAShortOne) {
  // The boxes of the searches fit the cells, not the length of the shell: a column 48 times as
  // tall as it is wide looks at about as many faces per ray as one of 3.
  const auto candidates = [](double height) {
    Fixture f;
    f.shell.max_spacing = 0.25;
    f.prism(squares(1, 1, 4, [](int, int) { return true; }), height, static_cast<int>(4 * height),
            0.25);
    NodeFront3D front(f.context, f.mesh, f.shell, 1, true);
    front.activate();
    EXPECT_TRUE(front.growfront3(nullptr));
    EXPECT_EQ(front.live_faces(), 0);
    double volume = 0;
    for (int cell : front.cells()) volume += f.mesh.straight_measure(cell);
    EXPECT_NEAR(volume, height, 1e-12 * height);
    return front.mean_hit_candidates();
  };
  const double short_column = candidates(3), tall_column = candidates(48);
  EXPECT_GT(short_column, 0);
  EXPECT_LT(tall_column, 1.5 * short_column) << short_column << " " << tall_column;
}

TEST(VolumeMesher, AnAdvanceAtAFineEndLooksOnlyAtTheFacesAboutItsWay) {
  // A bar whose faces are all small, but whose sizes are coarse beyond its first unit: they grow
  // along it from the fine end and set the boxes of the searches to hold much of the bar. The
  // advances at the fine end still look at about as many faces in a bar twice as long.
  const auto candidates = [](int length) {
    Fixture f;
    f.shell.max_spacing = 4;
    f.prism(squares(length, 1, 8, [](int, int) { return true; }), 1, 8, 0.125);
    const int shell_nodes = f.mesh.nodes();
    for (int n = 1; n <= shell_nodes; ++n)
      if (f.mesh.POS[n].x > 1) f.mesh.SCALE[n] = length;
    NodeFront3D front(f.context, f.mesh, f.shell, 1, true);
    front.activate();
    front.prepare();
    int advanced = 0;
    for (int t = 1; t <= shell_nodes; ++t)
      if (const int n = front.node_of_target(t); n && f.mesh.POS[t].x < 0.5) {
        front.vertex(n);
        advanced += front.try_advance(n);
      }
    EXPECT_GT(advanced, 10) << length;
    return front.mean_hit_candidates();
  };
  const double short_bar = candidates(8), long_bar = candidates(16);
  EXPECT_GT(short_bar, 0);
  EXPECT_LT(long_bar, 1.2 * short_bar) << short_bar << " " << long_bar;
}

TEST(VolumeMesher, AFaceBesideTheWayOfAnAdvanceStopsIt) {
  // A node in the middle of the floor of a box of cells 0.25 advances straight up. A slit wall
  // standing beside its way runs parallel to it, so the ray never hits the wall; only when the
  // wall is within 0.7 advance distances of where the node would go may it not go there.
  for (const auto& [slit, advances] : {std::pair{0.6, 0}, {0.8, 1}}) {
    Fixture f;
    f.shell.max_spacing = 0.25;
    Plane2 plane;
    const std::vector<double> us{0, 0.25, 0.5, 0.6, 0.8, 1};
    const int columns = static_cast<int>(us.size());
    for (int j = 0; j <= 4; ++j)
      for (double u : us) plane.point(u, j / 4.0);
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i + 1 < columns; ++i) {
        const int a = j * columns + i, b = a + 1, c = b + columns, d = a + columns;
        plane.triangle(a, b, c);
        plane.triangle(a, c, d);
      }
    f.prism(plane, 1, 4, 0.25);
    f.add_slit(slit, 0.75);
    NodeFront3D front(f.context, f.mesh, f.shell, 1, true);
    front.activate();
    front.prepare();
    int middle = 0;
    for (int n = 1; n <= f.mesh.nodes(); ++n)
      if (norm(f.mesh.POS[n] - DPoint3{0.5, 0.5, 0}) < 1e-12) middle = front.node_of_target(n);
    ASSERT_TRUE(middle);
    const auto& way = front.vertex(middle);
    EXPECT_NEAR(way.dir.z, 1, 1e-12);
    EXPECT_GT(0.7 * way.advance, 0.6 - 0.5);
    EXPECT_LT(0.7 * way.advance, 0.8 - 0.5);
    EXPECT_EQ(front.try_advance(middle), advances) << slit;
    EXPECT_EQ(front.close_rejects(), 1 - advances) << slit;
  }
}

TEST(VolumeMesher, SizesGrowFromTheNearestBorderNodes) {
  // A cube fine on its bottom: each node's size is the least over all border nodes of GROW3
  // times the distance plus that node's size, three times over, within the largest size.
  Fixture f;
  f.shell.max_spacing = 0.3;
  f.prism(squares(1, 1, 8, [](int, int) { return true; }), 1, 4, 0.25);
  std::set<int> on_shell;
  for (const ShellFace& face : f.shell.faces) on_shell.insert(face.nodes.begin(), face.nodes.end());
  std::vector<double> sizes;
  std::vector<int> border;
  for (int n : on_shell) {
    if (f.mesh.POS[n].z == 0) f.mesh.SCALE[n] = 0.01 + 0.02 * f.mesh.POS[n].x;
    border.push_back(n);
    sizes.push_back(f.mesh.SCALE[n]);
  }
  for (int pass = 0; pass < 3; ++pass)
    for (size_t i = 0; i < border.size(); ++i) {
      double s = f.shell.max_spacing;
      for (size_t j = 0; j < border.size(); ++j)
        s = std::min(s, 0.25 * norm(f.mesh.POS[border[i]] - f.mesh.POS[border[j]]) + sizes[j]);
      sizes[i] = s;
    }
  NodeFront3D front(f.context, f.mesh, f.shell, 1, true);
  front.activate();
  front.prepare();
  for (size_t i = 0; i < border.size(); ++i)
    EXPECT_DOUBLE_EQ(front.size_at(front.node_of_target(border[i])), sizes[i])
        << f.mesh.POS[border[i]].x << " " << f.mesh.POS[border[i]].y << " "
        << f.mesh.POS[border[i]].z;
}

TEST(VolumeMesher, SizesSpanningManyOrdersAreThoseOfTheLoopOverAllBorderNodesToTheBit) {
  // Sizes from 1e-4 to 1e3 under a spacing control that drops far below all of them near one
  // wall: each pass lowers sizes in place, later nodes see the sizes lowered before them, and
  // those lowered below the pass's smallest must still reach every node they can set.
  std::mt19937 random(3);
  std::uniform_real_distribution<double> exponent(-0.3, 0);
  Fixture f;
  f.shell.max_spacing = 500;
  f.shell.size_limit = [](const DPoint3& p) { return p.x > 0.9 ? 1e-7 : HUGE_VAL; };
  f.prism(squares(1, 1, 8, [](int, int) { return true; }), 1, 4, 0.25);
  // The border nodes in the order in which the front meets them, which the passes follow.
  std::vector<int> border;
  std::set<int> seen;
  for (const ShellFace& face : f.shell.faces)
    for (int n : face.nodes)
      if (seen.insert(n).second) border.push_back(n);
  std::vector<double> sizes;
  // Coarse towards the wall under the control, so that the boxes there start with large sizes.
  for (int n : border)
    sizes.push_back(f.mesh.SCALE[n] = std::pow(10.0, -4 + 7 * f.mesh.POS[n].x + exponent(random)));
  const double g = f.controls.grow3;
  const auto plain = [&](const DPoint3& p) {
    double s = f.shell.max_spacing;
    for (size_t j = 0; j < border.size(); ++j)
      s = std::min(s, g * norm(p - f.mesh.POS[border[j]]) + sizes[j]);
    return std::min(s, f.shell.size_limit(p));
  };
  for (int pass = 0; pass < 3; ++pass)
    for (size_t i = 0; i < border.size(); ++i) sizes[i] = plain(f.mesh.POS[border[i]]);
  NodeFront3D front(f.context, f.mesh, f.shell, 1, true);
  front.activate();
  front.prepare();
  int wrong = 0;
  for (size_t i = 0; i < border.size(); ++i)
    wrong += front.size_at(front.node_of_target(border[i])) != sizes[i];
  EXPECT_EQ(wrong, 0);
}

TEST(VolumeMesher, BorderSizesAreTheLeastOverAllBorderNodes) {
  // Random sizes, between a fiftieth of the largest and the largest, which sets the boxes: a
  // node two boxes away from a point's box may be just over one box size away from the point.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> size(0.005, 0.25);
  for (int trial = 0; trial < 20; ++trial) {
    Fixture f;
    f.shell.max_spacing = 0.3;
    f.prism(squares(1, 1, 8, [](int, int) { return true; }), 1, 4, 0.25);
    std::set<int> on_shell;
    for (const ShellFace& face : f.shell.faces)
      on_shell.insert(face.nodes.begin(), face.nodes.end());
    const std::vector<int> border(on_shell.begin(), on_shell.end());
    std::vector<double> sizes;
    for (int n : border) sizes.push_back(f.mesh.SCALE[n] = size(random));
    NodeFront3D front(f.context, f.mesh, f.shell, 1, true);
    front.activate();
    front.prepare();
    int wrong = 0;
    for (size_t i = 0; i < border.size(); ++i) {
      double least = f.shell.max_spacing;
      for (size_t j = 0; j < border.size(); ++j)
        least =
            std::min(least, 0.25 * norm(f.mesh.POS[border[i]] - f.mesh.POS[border[j]]) + sizes[j]);
      wrong += std::abs(front.size_at(front.node_of_target(border[i])) - least) > 1e-12 * least;
    }
    EXPECT_EQ(wrong, 0) << "trial " << trial;
  }
}

TEST(VolumeMesher, TheSizeAnywhereIsTheLeastOverAllBorderNodes) {
  // A cube very fine on one corner of its bottom and coarse elsewhere, looked up at points
  // inside it, on its faces and just outside it, against the loop over all border nodes.
  Fixture f;
  f.shell.max_spacing = 0.3;
  f.prism(squares(1, 1, 8, [](int, int) { return true; }), 1, 8, 0.25);
  std::set<int> on_shell;
  for (const ShellFace& face : f.shell.faces) on_shell.insert(face.nodes.begin(), face.nodes.end());
  const std::vector<int> border(on_shell.begin(), on_shell.end());
  std::vector<double> sizes;
  for (int n : border) {
    const DPoint3& p = f.mesh.POS[n];
    if (p.z == 0 && p.x < 0.4 && p.y < 0.4) f.mesh.SCALE[n] = 0.001;
    sizes.push_back(f.mesh.SCALE[n]);
  }
  // The border sizes no longer change after one pass: the fine nodes are far apart for GROW3.
  for (size_t i = 0; i < border.size(); ++i)
    for (size_t j = 0; j < border.size(); ++j)
      sizes[i] =
          std::min(sizes[i], 0.25 * norm(f.mesh.POS[border[i]] - f.mesh.POS[border[j]]) + sizes[j]);
  NodeFront3D front(f.context, f.mesh, f.shell, 1, true);
  front.activate();
  front.prepare();
  std::mt19937 random(5);
  std::uniform_real_distribution<double> coordinate(-0.05, 1.05);
  int wrong = 0;
  for (int q = 0; q < 4000; ++q) {
    DPoint3 p{coordinate(random), coordinate(random), coordinate(random)};
    if (q % 4 == 0) p.z = 0;
    double least = f.shell.max_spacing;
    for (size_t j = 0; j < border.size(); ++j)
      least = std::min(least, 0.25 * norm(p - f.mesh.POS[border[j]]) + sizes[j]);
    wrong += std::abs(front.size_at(p) - least) > 1e-12 * least;
  }
  EXPECT_EQ(wrong, 0);
}

TEST(VolumeMesher, ACubeFarFromTheOriginCloses) {
  // Volumes are summed about a node of the shell, not about the origin, where the terms would
  // be 10^12 times the cube's volume and cancel to nothing.
  for (double shift : {1e4, 1e6, 1e8}) {
    Fixture f;
    f.shell.max_spacing = 1.0 / 3;
    f.prism(squares(1, 1, 3, [](int, int) { return true; }), 1, 3, 1.0 / 3, shift);
    const double shifted = shell_volume(f.mesh, f.shell);
    EXPECT_NEAR(shifted, 1, 1e-9) << shift;
    const testing_support::CapturedLog quiet;
    const FillResult result = fill_compartment(f.context, f.mesh, f.shell);
    EXPECT_TRUE(result) << shift;
    double volume = 0;
    for (int c = 1; c <= f.mesh.cells(); ++c) volume += f.mesh.straight_measure(c);
    EXPECT_NEAR(volume, 1, 1e-9) << shift;
  }
}

TEST(VolumeMesher, NonConvexPrismsCloseExactly) {
  for (bool sheet_links : {true, false}) {
    {
      Fixture f;
      f.controls.sheetlinks = sheet_links;
      f.prism(squares(2, 2, 4, [](int i, int j) { return i == 0 || j == 0; }), 1, 4, 0.25);
      expect_filled(f, 3, "L-shape");
    }
    {
      // A wall inside the compartment, from the bottom of the plan to its middle.
      Fixture f;
      f.controls.sheetlinks = sheet_links;
      f.prism(squares(2, 1, 4, [](int, int) { return true; }), 0.5, 2, 0.25);
      f.add_slit(1, 0.5);
      expect_filled(f, 1, "slit");
    }
    {
      Fixture f;
      f.controls.sheetlinks = sheet_links;
      const double angle = 5 * std::numbers::pi / 180;
      f.prism(wedge(8, angle), 0.5, 4, 0.125);
      expect_filled(f, std::tan(angle) / 2 * 0.5, "wedge 5");
    }
  }
}

/// The legs of the cells that join two nodes of one tagged face of the shell without being an
/// edge of its triangles: such a leg lies across the face, or cuts through the shell.
int legs_across_a_face(const CompMesh& mesh, const CompartmentShell& shell) {
  std::map<int, std::set<int>> tags;
  std::set<std::pair<int, int>> edges;
  for (const ShellFace& face : shell.faces)
    for (int k = 0; k < 3; ++k) {
      tags[face.nodes[k]].insert(face.tag);
      edges.insert(std::minmax(face.nodes[k], face.nodes[(k + 1) % 3]));
    }
  std::set<std::pair<int, int>> across;
  for (int c = 1; c <= mesh.cells(); ++c) {
    if (!mesh.cell_live(c)) continue;
    for (int leg = 1; leg <= 6; ++leg) {
      const auto [u, v] = mesh.leg_nodes3(c, leg);
      if (!tags.contains(u) || !tags.contains(v) || edges.contains(std::minmax(u, v))) continue;
      for (int tag : tags[u])
        if (tags[v].contains(tag)) across.insert(std::minmax(u, v));
    }
  }
  return static_cast<int>(across.size());
}

TEST(VolumeMesher, NoTacoLinksTwoNodesOfOneFace) {
  // A wall bent by 5 degrees round the wedge's sharp edge is one face: a taco across the fold
  // would join two of its nodes through the cell, the nodes on the wedge's top and bottom
  // corners too, whose own number is that of the top or the bottom.
  const double angle = 5 * std::numbers::pi / 180;
  for (bool reject : {true, false}) {
    Fixture f;
    f.controls.reject_facelink = reject;
    f.controls.relax = false;
    f.prism(wedge(8, angle), 0.5, 4, 0.125);
    expect_filled(f, std::tan(angle) / 2 * 0.5, reject ? "wedge, no face links" : "wedge");
    if (reject) {
      EXPECT_EQ(legs_across_a_face(f.mesh, f.shell), 0);
    } else {
      EXPECT_GT(legs_across_a_face(f.mesh, f.shell), 0);
    }
  }
}

/// A ring of `count` points at each of the radii, counter-clockwise triangles between them.
Plane2 annulus(const std::vector<double>& radii, int count) {
  Plane2 plane;
  for (std::size_t ring = 0; ring < radii.size(); ++ring)
    for (int k = 0; k < count; ++k) {
      const double a = 2 * std::numbers::pi * (k + 0.5 * static_cast<double>(ring)) / count;
      plane.point(radii[ring] * std::cos(a), radii[ring] * std::sin(a));
    }
  for (int ring = 0; ring + 1 < static_cast<int>(radii.size()); ++ring)
    for (int k = 0; k < count; ++k) {
      const int a = ring * count + k, b = ring * count + (k + 1) % count;
      const int c = a + count, d = b + count;
      plane.triangle(a, b, c);
      plane.triangle(b, d, c);
    }
  return plane;
}

TEST(VolumeMesher, ARingAroundAHoleCloses) {
  // Two cells across: the front meets itself around the hole, and must separate along edges it
  // has already made.
  for (int count : {10, 16}) {
    Fixture f;
    f.shell.max_spacing = 0.67;
    const Plane2 plan = annulus({1, 1.5, 2}, count);
    f.prism(plan, 1, 2, 0.6);
    double area = 0;
    for (const auto& [a, b, c] : plan.triangles) {
      const DPoint &p = plan.points[a], &q = plan.points[b], &r = plan.points[c];
      area += ((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x)) / 2;
    }
    expect_filled(f, area, ("ring " + std::to_string(count)).c_str(), 0);
  }
}

/// The unit sphere as an icosahedron whose faces are cut in four `levels` times; the normals point
/// inwards.
void sphere(Fixture& f, int levels) {
  const double t = (1 + std::sqrt(5.0)) / 2;
  std::vector<DPoint3> points = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0},
                                 {0, -1, t}, {0, 1, t}, {0, -1, -t}, {0, 1, -t},
                                 {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
  std::vector<std::array<int, 3>> faces = {
      {0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
      {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
      {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
  for (DPoint3& p : points) p = p / norm(p);
  for (int level = 0; level < levels; ++level) {
    std::map<std::pair<int, int>, int> middle;
    const auto mid = [&](int a, int b) {
      auto [it, added] = middle.try_emplace(std::minmax(a, b), 0);
      if (added) {
        const DPoint3 m = points[a] + points[b];
        points.push_back(m / norm(m));
        it->second = static_cast<int>(points.size()) - 1;
      }
      return it->second;
    };
    std::vector<std::array<int, 3>> finer;
    for (const auto& [a, b, c] : faces) {
      const int ab = mid(a, b), bc = mid(b, c), ca = mid(c, a);
      finer.insert(finer.end(), {{a, ab, ca}, {b, bc, ab}, {c, ca, bc}, {ab, bc, ca}});
    }
    faces = std::move(finer);
  }
  const double size = norm(points[faces[0][0]] - points[faces[0][1]]);
  std::vector<int> nodes;
  for (const DPoint3& p : points) nodes.push_back(f.node(p, size));
  for (const auto& [a, b, c] : faces) f.shell.faces.push_back({{nodes[a], nodes[c], nodes[b]}, 1});
  f.shell.max_spacing = 5 * size;
}

TEST(VolumeMesher, AFinelyMeshedSphereClosesWithTheVolumeOfItsShell) {
  Fixture f;
  sphere(f, 3);
  double volume = 0;
  for (const ShellFace& face : f.shell.faces)
    volume -= dot(f.mesh.POS[face.nodes[0]],
                  cross(f.mesh.POS[face.nodes[1]], f.mesh.POS[face.nodes[2]])) /
              6;
  EXPECT_NEAR(volume, 4 * std::numbers::pi / 3, 0.05);
  expect_filled(f, volume, "sphere");
}

TEST(VolumeMesher, ImprovementRaisesTheQualityAndKeepsTheShell) {
  // Flips, removed and split legs, removed nodes and relaxation: the shell, its tags and the volume
  // stay as they were (expect_filled), and the worst and the mean cell get better. RELAX3 picks
  // the relaxation: the guarded smoothing alone, or energy minimisation first.
  struct Variant {
    bool relax;
    int relax3;
    const char* name;
  };
  const Variant variants[] = {{false, RelaxKind::minimise, "as grown"},
                              {true, RelaxKind::stretch, "smoothed"},
                              {true, RelaxKind::minimise, "minimised"}};
  FillResult result[3];
  for (int k = 0; k < 3; ++k) {
    Fixture f;
    f.controls.relax = variants[k].relax;
    f.controls.relax3 = variants[k].relax3;
    sphere(f, 3);
    double volume = 0;
    for (const ShellFace& face : f.shell.faces)
      volume -= dot(f.mesh.POS[face.nodes[0]],
                    cross(f.mesh.POS[face.nodes[1]], f.mesh.POS[face.nodes[2]])) /
                6;
    result[k] = expect_filled(f, volume, variants[k].name);
  }
  for (int k : {1, 2}) {
    EXPECT_GT(result[k].least_quality, 1.2 * result[0].least_quality) << variants[k].name;
    EXPECT_GT(result[k].mean_quality, result[0].mean_quality) << variants[k].name;
  }
  EXPECT_GT(result[2].mean_quality, result[1].mean_quality);
}

TEST(VolumeMesher, ImprovementLiftsTheWorstCellOfEachShape) {
  // About each flat cell the repairs weigh every leg removal, face flip and node removal, and
  // failing those split one of its legs: no cell of a cube, graded or not, or of an L-shaped prism
  // stays below a tenth of the regular one. Beside the 5-degree edge of the wedge the shell's own
  // triangles meet at that angle, and no cell there can be much rounder than the angle.
  struct Case {
    const char* name;
    double least, mean;
  };
  const Case cases[] = {
      {"cube", 0.1, 0.6}, {"graded cube", 0.1, 0.6}, {"L-shape", 0.1, 0.6}, {"wedge", 0.05, 0.2}};
  const double angle = 5 * std::numbers::pi / 180;
  for (const Case& c : cases) {
    Fixture f;
    double volume = 1;
    if (c.name == std::string("cube")) {
      f.cube(8);
    } else if (c.name == std::string("graded cube")) {
      f.cube(6);
      f.shell.max_spacing = 1;
    } else if (c.name == std::string("L-shape")) {
      f.prism(squares(2, 2, 4, [](int i, int j) { return i == 0 || j == 0; }), 1, 4, 0.25);
      volume = 3;
    } else {
      f.prism(wedge(8, angle), 0.5, 4, 0.125);
      volume = std::tan(angle) / 2 * 0.5;
    }
    const FillResult result = expect_filled(f, volume, c.name);
    EXPECT_GE(result.least_quality, c.least) << c.name;
    EXPECT_GE(result.mean_quality, c.mean) << c.name;
  }
}

TEST(VolumeMesher, ImprovedInnerNodesHaveTheSizeOfWhereTheyAre) {
  // Sizes grow inwards from the fine shell at GROW3, up to nothing less than the cube: the repairs
  // judge a leg by the sizes at its ends, so a node that relaxation moved must not keep the size
  // of where it was made. The last pass repairs nothing and moves nothing after the sizes are set.
  Fixture f;
  f.cube(6);
  f.shell.max_spacing = 1;
  const FillResult result = expect_filled(f, 1, "graded");
  ASSERT_TRUE(result);
  ASSERT_EQ(result.closure, Closure::front);
  std::vector<int> border;
  for (const ShellFace& face : f.shell.faces)
    border.insert(border.end(), face.nodes.begin(), face.nodes.end());
  int inner = 0;
  double worst = 0;
  for (int n = 1; n <= f.mesh.nodes(); ++n) {
    if (!f.mesh.node_live(n) || f.mesh.NODEKIND[n] != NodeKind::interior) continue;
    double size = f.shell.max_spacing;
    for (int b : border)
      size = std::min(size, f.controls.grow3 * norm(f.mesh.POS[n] - f.mesh.POS[b]) + 1.0 / 6);
    worst = std::max(worst, std::abs(f.mesh.SCALE[n] - size) / size);
    ++inner;
  }
  EXPECT_GT(inner, 20);
  EXPECT_LT(worst, 1e-12);
}

TEST(VolumeMesher, AThinLayerIsFilledPrismByPrism) {
  // Sheets a hundredth of the cell size apart. The prisms are filled in the order of their lower
  // faces, three cells each and no node between the sheets, wherever the walls and the prisms
  // filled before leave a prism's side diagonals free of a cycle: in the `acyclic` plans, all of
  // them. Each prism's side diagonals are shared with its neighbours', so in these plans a
  // careless choice leaves some prism with diagonals that run round it.
  const auto all = [](int, int) { return true; };
  const auto ell = [](int i, int j) { return i == 0 || j == 0; };
  const struct {
    const char* name;
    Plane2 plan;
    double area;
    bool acyclic;
  } plans[] = {{"square", squares(1, 1, 4, all), 1, true},
               {"square of 3", squares(1, 1, 3, all), 1, false},
               {"strip", squares(4, 1, 2, all), 4, true},
               {"L-shape", squares(2, 2, 2, ell), 3, true},
               {"L-shape of 3", squares(2, 2, 3, ell), 3, false}};
  for (const auto& [name, plan, area, acyclic] : plans) {
    for (bool sheet_links : {true, false}) {
      Fixture f;
      f.controls.sheetlinks = sheet_links;
      f.controls.relax = false;
      f.prism(plan, 0.0025, 1, 0.25);
      const int nodes = f.mesh.nodes();
      const std::string label = std::string(name) + (sheet_links ? ", linked" : "");
      const FillResult result = expect_filled(f, 0.0025 * area, label.c_str());
      if (!sheet_links || !result) continue;
      // The first prism is the one on the first triangle, whose nodes are its corners below and
      // above.
      const int points = static_cast<int>(plan.points.size());
      std::set<int> first;
      for (int p : plan.triangles[0]) first.insert({p + 1, p + 1 + points});
      for (int cell = 1; cell <= 3; ++cell)
        for (int x : f.mesh.NODIX[cell]) EXPECT_TRUE(first.contains(x)) << name << " " << cell;
      if (!acyclic) continue;
      EXPECT_EQ(result.cells, 3 * static_cast<int>(plan.triangles.size())) << name;
      EXPECT_EQ(f.mesh.nodes(), nodes) << name;
    }
  }
}

TEST(VolumeMesher, ScaledCubeWithAnInnerPointGivesTheSameCells) {
  int counts[3];
  int k = 0;
  for (double s : {1.0, 1024.0, 1.0 / 1024}) {
    Fixture f;
    f.cube(4);
    const int point = f.node({0.37, 0.41, 0.53}, 0.25);
    f.mesh.NODEKIND[point] = 1;
    f.shell.pending = {point};
    f.shell.max_spacing *= s;
    for (int n = 1; n <= f.mesh.nodes(); ++n) {
      f.mesh.POS[n] = s * f.mesh.POS[n];
      f.mesh.SCALE[n] *= s;
    }
    const FillResult result = fill_compartment(f.context, f.mesh, f.shell);
    ASSERT_TRUE(result) << s;
    const Topology t = topology(f.mesh, f.shell);
    EXPECT_NEAR(t.volume, s * s * s, 1e-12 * s * s * s);
    EXPECT_EQ(t.euler, 1);
    EXPECT_FALSE(f.mesh.NODECELLS[point].empty());
    EXPECT_EQ(f.mesh.POS[point], s * DPoint3(0.37, 0.41, 0.53));
    counts[k++] = result.cells;
  }
  EXPECT_EQ(counts[0], counts[1]);
  EXPECT_EQ(counts[0], counts[2]);
}

TEST(VolumeMesher, ANodeThatSnapsToAnInnerPointLooksForObstaclesOnItsWayThere) {
  // The node in the middle of the bottom advances straight up; the inner point lies off that line
  // but near enough to snap to. A small void on the way there, and off the way up, is in the way.
  for (const bool blocked : {false, true}) {
    Fixture f;
    f.cube(4);
    const DPoint3 e{0.5, 0.5, 0}, h{0.6, 0.5, 0.15};
    int bottom = 0;
    for (int n = 1; n <= f.mesh.nodes(); ++n)
      if (norm(f.mesh.POS[n] - e) < 1e-12) bottom = n;
    ASSERT_NE(bottom, 0);
    const int point = f.node(h, 0.25);
    f.mesh.NODEKIND[point] = 1;
    f.shell.pending = {point};
    if (blocked) f.add_void(e + 0.6 * (h - e), 0.01, 0.25);  // which leaves the sizes as they were
    NodeFront3D front(f.context, f.mesh, f.shell, 1, true);
    front.activate();
    front.prepare();
    const int node = front.node_of_target(bottom);
    ASSERT_NEAR(front.vertex(node).dir.z, 1, 1e-12);
    EXPECT_EQ(front.try_advance(node), blocked ? 0 : 1) << blocked;
    EXPECT_EQ(front.node_of_target(point), blocked ? 0 : node) << blocked;
  }
}

TEST(VolumeMesher, AnAdvanceBuildsNoCellAboutASmallVoidThatItsFacesDoNotCross) {
  // The node in the middle of the bottom advances straight up, about 0.2. A void far smaller
  // than the cells lies either inside one of the new cells, near the bottom and beside the way
  // up, or well above the new node: no edge of it crosses a new face either way.
  for (const auto& [centre, advances] :
       {std::pair{DPoint3{0.56, 0.53, 0.04}, 0}, {DPoint3{0.5, 0.5, 0.75}, 1}}) {
    Fixture f;
    f.cube(4);
    int bottom = 0;
    for (int n = 1; n <= f.mesh.nodes(); ++n)
      if (norm(f.mesh.POS[n] - DPoint3{0.5, 0.5, 0}) < 1e-12) bottom = n;
    ASSERT_NE(bottom, 0);
    f.add_void(centre, 0.005, 0.25);
    NodeFront3D front(f.context, f.mesh, f.shell, 1, true);
    front.activate();
    front.prepare();
    const int node = front.node_of_target(bottom);
    ASSERT_NEAR(front.vertex(node).dir.z, 1, 1e-12);
    EXPECT_EQ(front.try_advance(node), advances) << centre.z;
  }
}

TEST(VolumeMesher, InnerPointsOnTheFacesAndLegsOfTheCellsAreInserted) {
  // Symmetric points of symmetric cubes tend to lie where cells meet; the first front takes them
  // all the same.
  for (int n = 2; n <= 6; ++n) {
    Fixture f;
    f.cube(n);
    std::vector<int> points;
    for (const DPoint3& p : {DPoint3{0.5, 0.5, 0.5}, {0.5, 0.5, 0.25}, {0.25, 0.25, 0.25}}) {
      points.push_back(f.node(p, 1.0 / n));
      f.mesh.NODEKIND[points.back()] = 1;
    }
    f.shell.pending = points;
    const FillResult result = expect_filled(f, 1, ("points " + std::to_string(n)).c_str());
    EXPECT_LT(static_cast<int>(result.closure), static_cast<int>(Closure::regrown)) << n;
    for (int point : points) EXPECT_FALSE(f.mesh.NODECELLS[point].empty()) << n;
  }
}

TEST(VolumeMesher, GeneratedModelsAllClose) {
  // Boxes, wedges, L-shapes and thin layers of random proportions, and spheres, from a fixed seed.
  std::mt19937 random(20261228);
  std::uniform_real_distribution<double> unit(0, 1);
  int rungs[5] = {};
  for (int model = 0; model < 120; ++model) {
    Fixture f;
    f.controls.sheetlinks = model % 2;
    // Every third as if read from a file: tunnels allowed, links along a face too.
    f.shell.imported = model % 3 == 0;
    double volume = 0;
    const int n = 2 + static_cast<int>(unit(random) * 4);
    const double height = 0.02 + unit(random) * 0.8;
    const int layers = std::max(1, static_cast<int>(height * n));
    switch (model % 4) {
      case 0:
        f.prism(squares(2, 1, n, [](int, int) { return true; }), height, layers, 1.0 / n);
        volume = 2 * height;
        break;
      case 1: {
        const double angle = (2 + unit(random) * 40) * std::numbers::pi / 180;
        f.prism(wedge(2 * n, angle), height, layers, 0.5 / n);
        volume = std::tan(angle) / 2 * height;
        break;
      }
      case 2:
        f.prism(squares(2, 2, n, [](int i, int j) { return i == 0 || j == 0; }), height, layers,
                1.0 / n);
        volume = 3 * height;
        break;
      default:
        sphere(f, 1 + model / 4 % 3);
        f.shell.max_spacing *= 0.4 + unit(random);
        for (const ShellFace& face : f.shell.faces)
          volume -= dot(f.mesh.POS[face.nodes[0]],
                        cross(f.mesh.POS[face.nodes[1]], f.mesh.POS[face.nodes[2]])) /
                    6;
    }
    const Vector<DPoint3> shell_nodes = f.mesh.POS;
    const FillResult result = fill_compartment(f.context, f.mesh, f.shell);
    ++rungs[static_cast<int>(result.closure)];
    EXPECT_TRUE(result) << "model " << model;
    if (!result) continue;
    // After the repairs and the relaxation: the volume, every shell triangle with its tag and
    // every shell node where it was, and no cell that is not positive.
    const Topology t = topology(f.mesh, f.shell);
    EXPECT_NEAR(t.volume, volume, 1e-12 * std::max(1.0, volume)) << model;
    EXPECT_TRUE(t.faces_paired && t.tags_right && t.euler == 1) << model;
    EXPECT_GT(t.least_volume, 0) << model;
    for (int n = 1; n <= shell_nodes.size(); ++n)
      EXPECT_EQ(f.mesh.POS[n], shell_nodes[n]) << model << " " << n;
  }
  std::printf("failed %d  front %d  centre node %d  regrown %d  restarted %d\n", rungs[0], rungs[1],
              rungs[2], rungs[3], rungs[4]);
}

TEST(VolumeMesher, ATwistedPrismWithNoTetrahedraOfItsOwnCloses) {
  // A triangular prism whose top is turned by 30 degrees, each side split along the diagonal that
  // folds inwards: no four of its corners make a cell inside it, so it needs an inner node.
  Fixture f;
  DPoint3 p[6];
  int node[6];
  for (int k = 0; k < 3; ++k) {
    const double below = std::numbers::pi / 2 + 2 * std::numbers::pi * k / 3;
    const double above = below + std::numbers::pi / 6;
    p[k] = {std::cos(below), std::sin(below), 0};
    p[k + 3] = {std::cos(above), std::sin(above), 1};
  }
  for (int k = 0; k < 6; ++k) node[k] = f.node(p[k], 1);
  const DPoint3 centre{0, 0, 0.5};
  const auto add = [&](int a, int b, int c, int tag) {
    if (dot(cross(p[b] - p[a], p[c] - p[a]), centre - p[a]) < 0) std::swap(b, c);
    f.shell.faces.push_back({{node[a], node[b], node[c]}, tag});
  };
  // The fold at a diagonal is inwards when a corner of the prism lies outside one of its faces.
  const auto folds_in = [&](int a, int b, int c) {
    DPoint3 normal = cross(p[b] - p[a], p[c] - p[a]);
    if (dot(normal, centre - p[a]) < 0) normal = -1.0 * normal;
    for (int k = 0; k < 6; ++k)
      if (dot(normal, p[k] - p[a]) < -1e-9) return true;
    return false;
  };
  add(0, 1, 2, 1);
  add(3, 4, 5, 2);
  for (int k = 0; k < 3; ++k) {
    const int a = k, b = (k + 1) % 3, c = b + 3, d = a + 3;
    if (folds_in(a, b, c) || folds_in(a, c, d)) {
      add(a, b, c, 3);
      add(a, c, d, 3);
    } else {
      add(a, b, d, 3);
      add(b, c, d, 3);
    }
  }
  f.shell.max_spacing = 1;
  double volume = 0;
  for (const ShellFace& face : f.shell.faces)
    volume -= dot(f.mesh.POS[face.nodes[0]],
                  cross(f.mesh.POS[face.nodes[1]], f.mesh.POS[face.nodes[2]])) /
              6;
  EXPECT_GT(volume, 0);
  LoggedJob job;
  const MeshingContext context{job, f.controls};
  const FillResult result = expect_filled(f, volume, "twisted", 1, &context);
  EXPECT_GT(f.mesh.live_cells(), 0);
  EXPECT_GT(f.mesh.nodes(), 6);
  // The first rung of the repairs, which says so in the debug file.
  EXPECT_EQ(result.closure, Closure::centre_node);
  EXPECT_EQ(job.lines("Region 1: centre nodes closed the front"), 1);
}

TEST(VolumeMesher, TwoCompartmentsSharingAWallConform) {
  Fixture f;
  const Plane2 plan = squares(1, 1, 4, [](int, int) { return true; });
  f.prism(plan, 1, 4, 0.25);
  CompartmentShell left = std::move(f.shell);
  f.shell = {};
  f.shell.region = 2;
  f.prism(plan, 1, 4, 0.25, 1, true);
  CompartmentShell right = std::move(f.shell);
  // The wall is one set of triangles, seen from either side.
  const auto on_wall = [&](const ShellFace& face) {
    for (int n : face.nodes)
      if (std::abs(f.mesh.POS[n].x - 1) > 1e-12) return false;
    return true;
  };
  std::erase_if(right.faces, on_wall);
  for (const ShellFace& face : left.faces)
    if (on_wall(face)) right.faces.push_back({{face.nodes[0], face.nodes[2], face.nodes[1]}, 5});
  const int nodes = f.mesh.nodes();
  ASSERT_TRUE(fill_compartment(f.context, f.mesh, left));
  const int first = f.mesh.cells();
  ASSERT_TRUE(fill_compartment(f.context, f.mesh, right));
  // Both shells list the wall; as one shell without it the two make one box.
  CompartmentShell both;
  std::map<std::array<int, 3>, int> seen;
  for (const auto* shell : {&left, &right})
    for (const ShellFace& face : shell->faces) {
      std::array<int, 3> s = face.nodes;
      std::sort(s.begin(), s.end());
      ++seen[s];
    }
  for (const auto* shell : {&left, &right})
    for (const ShellFace& face : shell->faces) {
      std::array<int, 3> s = face.nodes;
      std::sort(s.begin(), s.end());
      if (seen[s] == 1) both.faces.push_back(face);
    }
  const Topology t = topology(f.mesh, both);
  EXPECT_TRUE(t.faces_paired);
  EXPECT_EQ(t.euler, 1);
  EXPECT_NEAR(t.volume, 2, 1e-12);
  double volume_left = 0;
  for (int c = 1; c <= first; ++c) volume_left += f.mesh.straight_measure(c);
  EXPECT_NEAR(volume_left, 1, 1e-12);
  for (int n = 1; n <= nodes; ++n) EXPECT_TRUE(f.mesh.node_live(n));
  for (int c = first + 1; c <= f.mesh.cells(); ++c) EXPECT_EQ(f.mesh.CELLREG[c], 2);
}

TEST(VolumeMesher, EveryShellTriangleKeepsItsOwnTag) {
  // With a tag of its own on every triangle, a tag carried over from a neighbour of the same
  // surface shows: each triangle must end on exactly one cell with its own tag, every other face
  // with 0 (expect_filled). The cube sizes that UnitCubesCloseExactly leaves out, and the prisms.
  // A wall inside the compartment is listed once from either side, under one tag.
  const auto own_tags = [](Fixture& f) {
    std::map<std::array<int, 3>, int> tags;
    for (ShellFace& face : f.shell.faces) {
      std::array<int, 3> key = face.nodes;
      std::ranges::sort(key);
      face.tag = tags.try_emplace(key, static_cast<int>(tags.size()) + 1).first->second;
    }
  };
  for (int n : {5, 7, 9, 11}) {
    Fixture f;
    f.cube(n);
    own_tags(f);
    expect_filled(f, 1, ("tagged cube " + std::to_string(n)).c_str());
  }
  const double angle = 5 * std::numbers::pi / 180;
  for (bool sheet_links : {true, false}) {
    Fixture l, s, w;
    l.prism(squares(2, 2, 4, [](int i, int j) { return i == 0 || j == 0; }), 1, 4, 0.25);
    s.prism(squares(2, 1, 4, [](int, int) { return true; }), 0.5, 2, 0.25);
    s.add_slit(1, 0.5);
    w.prism(wedge(8, angle), 0.5, 4, 0.125);
    const std::tuple<Fixture*, double, const char*> prisms[] = {
        {&l, 3, "tagged L"}, {&s, 1, "tagged slit"}, {&w, std::tan(angle) / 4, "tagged wedge"}};
    for (const auto& [f, volume, name] : prisms) {
      f->controls.sheetlinks = sheet_links;
      own_tags(*f);
      expect_filled(*f, volume, name);
    }
  }
}

}  // namespace
}  // namespace quorvex
