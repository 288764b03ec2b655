#include "engine/meshgen/extrusion/layered_shells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>

#include "baselib/geometry/cell_quality.h"
#include "engine/domain/size_field.h"
#include "tests/support/captured_log.h"

namespace quorvex {
namespace {

/// A rectangle divided into nx by ny squares, each cut into two triangles; the patch of a
/// triangle is given by its centroid.
PlanTriangulation grid_plan(double width, double depth, int nx, int ny,
                            const std::function<int(double, double)>& patch_at) {
  PlanTriangulation plan;
  const auto id = [&](int i, int j) { return j * (nx + 1) + i; };
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) {
      plan.points.push_back({width * i / nx, depth * j / ny, 0});
      plan.scale.push_back(std::min(width / nx, depth / ny));
    }
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      // Alternate the diagonals, and give some triangles clockwise, which the builder corrects.
      const std::array<std::array<int, 3>, 2> halves =
          (i + j) % 2
              ? std::array<std::array<int, 3>, 2>{{{id(i, j), id(i + 1, j), id(i + 1, j + 1)},
                                                   {id(i, j), id(i, j + 1), id(i + 1, j + 1)}}}
              : std::array<std::array<int, 3>, 2>{{{id(i, j), id(i + 1, j), id(i, j + 1)},
                                                   {id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)}}};
      for (const auto& t : halves) {
        plan.triangles.push_back(t);
        DPoint3 c{};
        for (int p : t) c = c + plan.points[p] * (1.0 / 3);
        plan.patch.push_back(patch_at(c.x, c.y));
      }
    }
  return plan;
}

/// Closed and consistently oriented: every directed edge of the shell's triangles is matched by
/// exactly one running the other way, and no triangle is degenerate.
void expect_closed(const CompartmentShell& shell) {
  std::map<std::pair<int, int>, int> directed;
  for (const ShellFace& face : shell.faces) {
    EXPECT_GT(face.tag, 0);
    for (int k = 0; k < 3; ++k) {
      const int a = face.nodes[k], b = face.nodes[(k + 1) % 3];
      ASSERT_NE(a, b) << "degenerate triangle in compartment " << shell.region;
      ++directed[{a, b}];
    }
  }
  for (const auto& [edge, count] : directed) {
    EXPECT_EQ(count, 1) << "edge " << edge.first << "-" << edge.second;
    EXPECT_EQ(directed.count({edge.second, edge.first}), 1u)
        << "open at " << edge.first << "-" << edge.second << " in " << shell.region;
  }
}

/// The volume of a lifted triangulation between two height functions, summed triangle by
/// triangle: the exact volume of the piecewise linear shell.
double prism_volume(const PlanTriangulation& plan, const std::function<double(const DPoint3&)>& low,
                    const std::function<double(const DPoint3&)>& high) {
  double volume = 0;
  for (const auto& t : plan.triangles) {
    const DPoint3 &p = plan.points[t[0]], &q = plan.points[t[1]], &r = plan.points[t[2]];
    const double area = std::abs((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x)) / 2;
    double mean = 0;
    for (int n : t) mean += (high(plan.points[n]) - low(plan.points[n])) / 3;
    volume += area * mean;
  }
  return volume;
}

/// An empty mesh of dimension 3.
struct VolumeTarget : CompMesh {
  VolumeTarget() { dimension = space_dimension = 3; }
};

TEST(LayeredShells, BoxHasOneClosedShellWithSurfaceAndWallFaces) {
  PlanTriangulation plan = grid_plan(2, 1, 4, 2, [](double, double) { return 1; });
  ExtrusionView box;
  box.height = [](int s, int, const DPoint3&) { return s == 1 ? 0.0 : 1.0; };
  box.compartment = [](int, int) { return 1; };
  VolumeTarget mesh;
  const LayeredShells result = build_layered_shells(plan, box, mesh);
  ASSERT_EQ(result.shells.size(), 1u);
  const CompartmentShell& shell = result.shells[0];
  expect_closed(shell);
  EXPECT_NEAR(shell_volume(mesh, shell), 2, 1e-12);
  // 16 plan triangles on each surface; the walls are divided at the cell size of 0.5.
  int lower = 0, upper = 0;
  for (const ShellFace& face : shell.faces) {
    lower += face.sheet == SheetSide::lower;
    upper += face.sheet == SheetSide::upper;
    const LayeredFace& record = result.faces[face.tag - 1];
    EXPECT_EQ(record.shape == FaceShape::surface, face.sheet != SheetSide::none);
    if (face.sheet != SheetSide::none) {
      EXPECT_EQ(record.level, face.sheet == SheetSide::lower ? 1 : 2);
    }
  }
  EXPECT_EQ(lower, 16);
  EXPECT_EQ(upper, 16);
  EXPECT_EQ(result.walls, 12 * 4);
  // Every node is on the boundary and has the size of its foot.
  for (int n = 1; n <= mesh.nodes(); ++n) {
    EXPECT_NE(mesh.NODEKIND[n], NodeKind::interior);
    EXPECT_DOUBLE_EQ(mesh.SCALE[n], 0.5);
  }
  // Nodes - legs + faces = 2 on the closed shell.
  std::map<std::pair<int, int>, int> legs;
  for (const ShellFace& face : shell.faces)
    for (int k = 0; k < 3; ++k) legs[std::minmax(face.nodes[k], face.nodes[(k + 1) % 3])] = 1;
  EXPECT_EQ(mesh.nodes() - static_cast<int>(legs.size()) + static_cast<int>(shell.faces.size()), 2);
}

TEST(LayeredShells, LayersLimitedRegionsAndVoidsGiveExactCompartments) {
  // A 3 x 3 block with a 1 x 1 core in the middle, three layers of thickness 1.
  const auto core = [](double x, double y) { return x > 1 && x < 2 && y > 1 && y < 2 ? 2 : 1; };
  PlanTriangulation plan = grid_plan(3, 3, 6, 6, core);
  ExtrusionView layers;
  layers.surfaces = 4;
  layers.height = [](int s, int, const DPoint3&) { return s - 1.0; };
  struct Case {
    const char* name;
    std::function<int(int, int)> compartment;
    std::map<int, double> volumes;
  };
  const Case cases[] = {
      // Compartments numbered (layer - 1) * 2 + region; the core exists in layer 2 only.
      {"limited",
       [](int l, int p) { return l == 2 ? (l - 1) * 2 + p : (l - 1) * 2 + 1; },
       {{1, 9}, {3, 8}, {4, 1}, {5, 9}}},
      {"void pocket",
       [](int l, int p) { return l == 2 && p == 2 ? 0 : (l - 1) * 2 + p; },
       {{1, 8}, {2, 1}, {3, 8}, {5, 8}, {6, 1}}},
      {"two regions in every layer",
       [](int l, int p) { return (l - 1) * 2 + p; },
       {{1, 8}, {2, 1}, {3, 8}, {4, 1}, {5, 8}, {6, 1}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    layers.compartment = c.compartment;
    VolumeTarget mesh;
    const LayeredShells result = build_layered_shells(plan, layers, mesh);
    ASSERT_EQ(result.shells.size(), c.volumes.size());
    for (const CompartmentShell& shell : result.shells) {
      expect_closed(shell);
      ASSERT_TRUE(c.volumes.contains(shell.region)) << shell.region;
      EXPECT_NEAR(shell_volume(mesh, shell), c.volumes.at(shell.region), 1e-12) << shell.region;
    }
    // The surface between two compartments is one set of triangles, seen from both sides.
    std::map<std::array<int, 3>, int> sides;
    for (const CompartmentShell& shell : result.shells)
      for (const ShellFace& face : shell.faces) {
        std::array<int, 3> key = face.nodes;
        std::ranges::sort(key);
        ++sides[key];
      }
    for (const auto& [key, count] : sides) EXPECT_LE(count, 2);
  }
}

TEST(LayeredShells, EveryShellNamesItsLayerAndPlanRegion) {
  // Patches are numbered apart from regions: here the core of the block is patch 1 and the ring
  // around it patch 2, but the block is region 1 and the core, present in layer 2 only, region 2.
  const auto core = [](double x, double y) { return x > 1 && x < 2 && y > 1 && y < 2 ? 1 : 2; };
  PlanTriangulation plan = grid_plan(3, 3, 6, 6, core);
  ExtrusionView layers;
  layers.surfaces = 4;
  layers.regions = 2;
  layers.height = [](int s, int, const DPoint3&) { return s - 1.0; };
  layers.compartment = [](int l, int p) { return (l - 1) * 2 + (l == 2 && p == 1 ? 2 : 1); };
  VolumeTarget mesh;
  const LayeredShells result = build_layered_shells(plan, layers, mesh);
  std::map<int, std::pair<int, int>> shown;  // compartment: layer and region
  for (const CompartmentShell& shell : result.shells)
    shown[shell.region] = {shell.layer, shell.shown_region};
  const std::map<int, std::pair<int, int>> expected{
      {1, {1, 1}}, {3, {2, 1}}, {4, {2, 2}}, {5, {3, 1}}};
  EXPECT_EQ(shown, expected);
}

TEST(LayeredShells, PinchOutClosesAtItsRim) {
  // A lens over [-1, 1] x [0, 1] whose top meets its bottom along x = +-1, above a slab; the
  // lens surfaces share nodes at the rim and the slab's top is the lens's bottom.
  PlanTriangulation plan = grid_plan(2, 1, 8, 4, [](double, double) { return 1; });
  for (DPoint3& p : plan.points) p.x -= 1;
  const auto dome = [](const DPoint3& p) { return 1 - p.x * p.x; };
  ExtrusionView lens;
  lens.surfaces = 3;
  lens.height = [&](int s, int, const DPoint3& p) { return s == 1 ? -1 : s == 2 ? 0 : dome(p); };
  lens.compartment = [](int l, int) { return l; };
  VolumeTarget mesh;
  const LayeredShells result = build_layered_shells(plan, lens, mesh);
  ASSERT_EQ(result.shells.size(), 2u);
  for (const CompartmentShell& shell : result.shells) expect_closed(shell);
  EXPECT_NEAR(shell_volume(mesh, result.shells[0]), 2, 1e-12);
  EXPECT_NEAR(shell_volume(mesh, result.shells[1]),
              prism_volume(
                  plan, [](const DPoint3&) { return 0.0; }, dome),
              1e-12);
  // The rim's nodes are on both surfaces: none was added between them.
  for (std::size_t p = 0; p < plan.points.size(); ++p)
    if (std::abs(std::abs(plan.points[p].x) - 1) < 1e-12) {
      EXPECT_EQ(result.surface_nodes[1][p], result.surface_nodes[2][p]);
    }
}

TEST(LayeredShells, CoincidentSurfacesAreOneFaceAndPinchedPatchesAreLeftOut) {
  // Surfaces 2 and 3 coincide outside a raised middle: layer 2 exists only over it.
  const auto middle = [](double x, double) { return x > 1 && x < 2 ? 2 : 1; };
  PlanTriangulation plan = grid_plan(3, 1, 6, 2, middle);
  ExtrusionView film;
  film.surfaces = 4;
  // Surface 3 is a ridge over the middle, 1.5 high along x = 1.5.
  film.height = [](int s, int, const DPoint3& p) {
    const double z[] = {0, 1, 1 + 0.5 * std::max(0.0, 1 - std::abs(2 * p.x - 3)), 2.5};
    return z[s - 1];
  };
  film.compartment = [](int l, int p) { return (l - 1) * 2 + p; };
  VolumeTarget mesh;
  const LayeredShells result = build_layered_shells(plan, film, mesh);
  std::map<int, double> volumes;
  for (const CompartmentShell& shell : result.shells) {
    expect_closed(shell);
    volumes[shell.region] = shell_volume(mesh, shell);
  }
  const std::map<int, double> expected{{1, 2}, {2, 1}, {4, 0.25}, {5, 3}, {6, 1.25}};
  ASSERT_EQ(volumes.size(), expected.size());
  for (const auto& [region, volume] : expected) EXPECT_NEAR(volumes[region], volume, 1e-12);
  // Outside the middle the top of layer 1 and the bottom of layer 3 are one face.
  for (const CompartmentShell& shell : result.shells)
    for (const ShellFace& face : shell.faces)
      if (shell.region == 5 && face.sheet == SheetSide::lower) {
        const LayeredFace& record = result.faces[face.tag - 1];
        EXPECT_EQ(record.level, record.base == 1 ? 2 : 3);
        EXPECT_EQ(record.top, 3);
      }
}

TEST(LayeredShells, SteepSurfacesRefineThePlanConformingly) {
  // A ridge whose flanks rise 2 for every 1 across; the cell size is 0.25 everywhere.
  PlanTriangulation plan = grid_plan(2, 1, 8, 4, [](double x, double) { return x < 1 ? 1 : 2; });
  plan.edge_of = [&](int a, int b) {
    const DPoint3 &p = plan.points[a], &q = plan.points[b];
    return p.y == q.y && (p.y == 0 || p.y == 1) ? 1 : 0;  // the straight sides along y = 0, 1
  };
  const auto ridge = [](const DPoint3& p) { return 2 * (1 - std::abs(p.x - 1)); };
  ExtrusionView steep;
  steep.height = [&](int s, int, const DPoint3& p) { return s == 1 ? 0 : ridge(p); };
  steep.compartment = [](int, int p) { return p; };
  const std::size_t before = plan.points.size();
  refine_steep_plan(plan, steep);
  EXPECT_GT(plan.points.size(), before);
  for (const auto& t : plan.triangles)
    for (int k = 0; k < 3; ++k) {
      const DPoint3 &p = plan.points[t[k]], &q = plan.points[t[(k + 1) % 3]];
      const double flat = std::hypot(q.x - p.x, q.y - p.y);
      EXPECT_LE(std::hypot(flat, ridge(q) - ridge(p)), 1.5 * 0.25 + 1e-12);
      // New points on the sides keep the side's edge.
      if (p.y == q.y && (p.y == 0 || p.y == 1)) {
        EXPECT_EQ(plan.edge_of(t[k], t[(k + 1) % 3]), 1);
      }
    }
  VolumeTarget mesh;
  const LayeredShells result = build_layered_shells(plan, steep, mesh);
  double volume = 0;
  for (const CompartmentShell& shell : result.shells) {
    expect_closed(shell);
    volume += shell_volume(mesh, shell);
  }
  EXPECT_NEAR(volume,
              prism_volume(
                  plan, [](const DPoint3&) { return 0.0; }, ridge),
              1e-12);
  EXPECT_NEAR(volume, 2, 1e-12);  // the ridge is linear between the plan's points
}

TEST(LayeredShells, SteepSurfacesAreCutAcrossTheirLongestSegments) {
  // The bowl z = 1 + 2 x^2 rises 4 for every 1 across at x = 1. Cutting a shorter segment than
  // a triangle's longest would leave fans of slivers there, until the points run out.
  PlanTriangulation plan = grid_plan(1, 1, 5, 5, [](double, double) { return 1; });
  const auto bowl = [](const DPoint3& p) { return 1 + 2 * p.x * p.x; };
  ExtrusionView steep;
  steep.height = [&](int s, int, const DPoint3& p) { return s == 1 ? 0 : bowl(p); };
  steep.compartment = [](int, int) { return 1; };
  const std::size_t before = plan.points.size();
  refine_steep_plan(plan, steep);
  EXPECT_LT(plan.points.size(), 4 * before);
  const auto lift = [&](int p) {
    return DPoint3{plan.points[p].x, plan.points[p].y, bowl(plan.points[p])};
  };
  double least = 180;
  for (const auto& t : plan.triangles)
    for (int k = 0; k < 3; ++k) {
      const DPoint3 a = lift(t[k]), b = lift(t[(k + 1) % 3]), c = lift(t[(k + 2) % 3]);
      EXPECT_LE(norm(b - a), 1.5 * 0.2 + 1e-12);
      const double cosine = dot(b - a, c - a) / (norm(b - a) * norm(c - a));
      least = std::min(least, std::acos(cosine) * 180 / std::numbers::pi);
    }
  EXPECT_GT(least, 10) << plan.points.size();
}

TEST(LayeredShells, SteepBumpsAreCutWithoutSlivers) {
  // Halving a chord across a curved contour of a steep surface lifts the halves longer than the
  // chord, so that cutting on thinned the triangles round the bump until points coincided and the
  // shell came out folded. Sizes shrink towards the sharp top, as the curvature sets them.
  const auto bump = [](const DPoint3& p) {
    return 1 + 3 * std::exp(-40 * ((p.x - 1) * (p.x - 1) + (p.y - 1) * (p.y - 1)));
  };
  for (const int n : {6, 8, 9}) {
    PlanTriangulation plan = grid_plan(2, 2, n, n, [](double, double) { return 1; });
    for (std::size_t p = 0; p < plan.points.size(); ++p)
      plan.scale[p] =
          std::clamp(std::hypot(plan.points[p].x - 1, plan.points[p].y - 1), 0.002, 2.0 / n);
    ExtrusionView steep;
    steep.height = [&](int s, int, const DPoint3& p) { return s == 1 ? 0 : bump(p); };
    steep.compartment = [](int, int) { return 1; };
    refine_steep_plan(plan, steep);
    std::set<std::pair<double, double>> seen;
    for (const DPoint3& p : plan.points) seen.insert({p.x, p.y});
    EXPECT_EQ(seen.size(), plan.points.size()) << "points coincide at " << n;
    // The shape of a triangle, 1 when equilateral, at its better lift: flat or onto the bump.
    const auto shape = [](const DPoint3& a, const DPoint3& b, const DPoint3& c) {
      const DPoint3 u = b - a, v = c - a, w = c - b;
      return 2 * std::sqrt(3.0) * norm(cross(u, v)) / (dot(u, u) + dot(v, v) + dot(w, w));
    };
    const auto lift = [&](const DPoint3& p) { return DPoint3{p.x, p.y, bump(p)}; };
    double area = 0, thinnest = 1;
    for (const auto& t : plan.triangles) {
      const DPoint3 &a = plan.points[t[0]], &b = plan.points[t[1]], &c = plan.points[t[2]];
      area += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
      thinnest = std::min(thinnest, std::max(shape(a, b, c), shape(lift(a), lift(b), lift(c))));
    }
    EXPECT_NEAR(area, 4, 1e-12) << n;
    EXPECT_GT(thinnest, 0.05) << n;
    VolumeTarget mesh;
    const LayeredShells result = build_layered_shells(plan, steep, mesh);
    ASSERT_EQ(result.shells.size(), 1u);
    expect_closed(result.shells[0]);
    EXPECT_NEAR(shell_volume(mesh, result.shells[0]),
                prism_volume(
                    plan, [](const DPoint3&) { return 0.0; }, bump),
                1e-9)
        << n;
  }
}

TEST(LayeredShells, SteepRefinementLeavesNoTriangleThatItCouldCut) {
  // Where the cut at the end of a triangle's chain of longest segments would leave a sliver, the
  // triangle may still be cut across its own longest segment. Once the refinement has ended with
  // no segment far too long, every triangle that lifts too long is one whose cut would leave a
  // sliver.
  const auto bump = [](const DPoint3& p) {
    return 1 + 3 * std::exp(-10 * ((p.x - 1) * (p.x - 1) + (p.y - 1) * (p.y - 1)));
  };
  for (const int n : {6, 8}) {
    PlanTriangulation plan = grid_plan(2, 2, n, n, [](double, double) { return 1; });
    ExtrusionView steep;
    steep.height = [&](int s, int, const DPoint3& p) { return s == 1 ? 0 : bump(p); };
    steep.compartment = [](int, int) { return 1; };
    const std::size_t before = plan.points.size();
    refine_steep_plan(plan, steep);
    ASSERT_LT(plan.points.size(), 8 * before) << n;  // ended by its rule, not by the cap
    const auto lift = [&](int p) {
      return DPoint3{plan.points[p].x, plan.points[p].y, bump(plan.points[p])};
    };
    const auto shape = [](const DPoint3& a, const DPoint3& b, const DPoint3& c) {
      const double twice_area = std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
      const auto square = [](const DPoint3& u, const DPoint3& v) {
        return (v.x - u.x) * (v.x - u.x) + (v.y - u.y) * (v.y - u.y);
      };
      return 2 * std::sqrt(3.0) * twice_area / (square(a, b) + square(b, c) + square(c, a));
    };
    std::map<std::pair<int, int>, std::vector<int>> at;
    for (std::size_t t = 0; t < plan.triangles.size(); ++t)
      for (int k = 0; k < 3; ++k)
        at[std::minmax(plan.triangles[t][k], plan.triangles[t][(k + 1) % 3])].push_back(
            static_cast<int>(t));
    int cuttable = 0;
    for (const auto& t : plan.triangles) {
      double longest = 0, size = 1e300;
      std::pair<int, int> cut;
      bool too_long = false;
      for (int k = 0; k < 3; ++k) {
        const int a = t[k], b = t[(k + 1) % 3];
        const double length = norm(lift(b) - lift(a));
        too_long = too_long || length > 1.5 * std::min(plan.scale[a], plan.scale[b]);
        size = std::min(size, plan.scale[a]);
        if (length > longest) longest = length, cut = std::minmax(a, b);
      }
      if (!too_long) continue;
      const DPoint3 middle = (plan.points[cut.first] + plan.points[cut.second]) * 0.5;
      double thinnest = 1;
      for (int u : at[cut]) {
        const auto& c = plan.triangles[u];
        int apex = c[0] + c[1] + c[2] - cut.first - cut.second;
        thinnest = std::min({thinnest, shape(plan.points[cut.first], middle, plan.points[apex]),
                             shape(middle, plan.points[cut.second], plan.points[apex])});
      }
      if (thinnest >= 0.1) ++cuttable;
    }
    EXPECT_EQ(cuttable, 0) << n;
  }
}

TEST(LayeredShells, SteepRefinementThatRunsOutOfPointsSpendsThemOnTheWorstTriangles) {
  // A cone of slope 10 whose sizes shrink towards its tip, as its curvature makes them: no limit
  // of points is enough there. Taken in the order of a stack, the refinement would spend them all
  // on the triangles it meets first and leave the others as long as it finds them.
  const DPoint3 tip{0.2, 0.2, 0};
  const auto cone = [&](const DPoint3& p) {
    return 0.5 + 10 * std::hypot(p.x - tip.x, p.y - tip.y);
  };
  PlanTriangulation plan = grid_plan(2, 2, 8, 8, [](double, double) { return 1; });
  for (std::size_t p = 0; p < plan.points.size(); ++p)
    plan.scale[p] =
        std::max(1e-3, 0.05 * std::hypot(plan.points[p].x - tip.x, plan.points[p].y - tip.y));
  ExtrusionView steep;
  steep.height = [&](int s, int, const DPoint3& p) { return s == 1 ? 0 : cone(p); };
  steep.compartment = [](int, int) { return 1; };
  // The most that a triangle's lifted segments exceed 1.5 times the smaller size at their ends.
  const auto worst = [&] {
    double most = 0;
    for (const auto& t : plan.triangles)
      for (int k = 0; k < 3; ++k) {
        const int a = t[k], b = t[(k + 1) % 3];
        const DPoint3 p{plan.points[a].x, plan.points[a].y, cone(plan.points[a])};
        const DPoint3 q{plan.points[b].x, plan.points[b].y, cone(plan.points[b])};
        most = std::max(most, norm(q - p) / (1.5 * std::min(plan.scale[a], plan.scale[b])));
      }
    return most;
  };
  const double before = worst();
  const std::size_t points = plan.points.size();
  refine_steep_plan(plan, steep);
  // Worst first, the refinement ends about the tip, at the first worst triangle that it cannot
  // cut, well within the limit, and has still shortened the worst of the flanks.
  EXPECT_LT(plan.points.size(), 8 * points);
  EXPECT_LT(worst(), before / 4);
}

TEST(LayeredShells, SteepRefinementDividesBothSidesOfAPeriodicEdgeAlike) {
  // The unit square, periodic in x, under a top that rises along its sides, with sizes fine by a
  // point near the left side: chains of cuts reach the two sides at different places. The first
  // plan is refined within its limit of points; the second reaches it and is refined again worst
  // first. Either way each side must get the points of the other, one period away.
  const struct {
    int n;
    double finest, slope;
    bool capped;
  } cases[] = {{4, 0.1, 2, false}, {1, 0.25, 6, true}};
  for (const auto& c : cases) {
    PlanTriangulation plan = grid_plan(1, 1, c.n, c.n, [](double, double) { return 1; });
    for (std::size_t p = 0; p < plan.points.size(); ++p)
      plan.scale[p] = std::min(
          0.3, c.finest + 0.5 * std::hypot(plan.points[p].x - 0.1, plan.points[p].y - 0.5));
    const auto side = [&](int a) {
      return plan.points[a].x == 0 ? 1 : plan.points[a].x == 1 ? 2 : 0;
    };
    plan.edge_of = [&](int a, int b) { return side(a) == side(b) ? side(a) : 0; };
    const auto top = [&c](const DPoint3& p) { return 1 + c.slope * p.y; };
    ExtrusionView steep;
    steep.height = [&](int s, int, const DPoint3& p) { return s == 1 ? 0 : top(p); };
    steep.compartment = [](int, int) { return 1; };
    steep.preimage = [](int e, DPoint3& point) {
      if (e != 2) return 0;
      point.x -= 1;
      return 1;
    };
    const std::size_t before = plan.points.size();
    refine_steep_plan(plan, steep);
    EXPECT_EQ(plan.points.size() >= 8 * before, c.capped) << c.n;
    std::vector<double> left, right;
    for (const DPoint3& p : plan.points) {
      if (p.x == 0) left.push_back(p.y);
      if (p.x == 1) right.push_back(p.y);
    }
    std::ranges::sort(left);
    std::ranges::sort(right);
    EXPECT_GT(left.size(), static_cast<std::size_t>(c.n + 2)) << c.n;
    EXPECT_EQ(left, right) << c.n;
  }
}

TEST(LayeredShells, PlanCutOnBendsEndsWhenCutsPastStuckTrianglesStopShorteningIt) {
  // The crest z = 1 + 5 exp(-20 (x - 1)^2) asks for more points along its flanks than cuts about
  // the triangles that cannot be cut there can give. Going on past those triangles for as long as
  // any other could be cut nearly quadrupled the plan, to 1619 points, without leaving fewer
  // triangles too long.
  PlanTriangulation plan = grid_plan(2, 2, 20, 20, [](double, double) { return 1; });
  const auto crest = [](const DPoint3& p) { return 1 + 5 * std::exp(-20 * (p.x - 1) * (p.x - 1)); };
  ExtrusionView steep;
  steep.height = [&](int s, int, const DPoint3& p) { return s == 1 ? 0 : crest(p); };
  steep.compartment = [](int, int) { return 1; };
  const std::size_t before = plan.points.size();
  refine_steep_plan(plan, steep, SteepCuts::bends);
  EXPECT_GT(plan.points.size(), before);
  EXPECT_LT(plan.points.size(), 2 * before);
}

TEST(LayeredShells, PlanOfASurfaceSteepOneWayIsCutByItsShapesOnTheSurface) {
  using Surface = std::function<double(const DPoint3&)>;
  const auto refined = [](PlanTriangulation plan, const Surface& top, SteepCuts cuts) {
    ExtrusionView steep;
    steep.height = [&](int s, int, const DPoint3& p) { return s == 2 ? top(p) : NAN; };
    steep.compartment = [](int, int) { return 1; };
    refine_steep_plan(plan, steep, cuts);
    return plan;
  };
  const auto lifted = [](const PlanTriangulation& plan, const Surface& top, int p) {
    return DPoint3{plan.points[p].x, plan.points[p].y, top(plan.points[p])};
  };
  const auto longest_lift = [&](const PlanTriangulation& plan, const Surface& top) {
    double most = 0;
    for (const auto& t : plan.triangles)
      for (int k = 0; k < 3; ++k)
        most = std::max(most, norm(lifted(plan, top, t[(k + 1) % 3]) - lifted(plan, top, t[k])));
    return most;
  };
  const auto least_shape = [&](const PlanTriangulation& plan, const Surface& top) {
    double least = 1;
    for (const auto& t : plan.triangles) {
      std::array<DPoint3, 3> c;
      for (int k = 0; k < 3; ++k) c[k] = lifted(plan, top, t[k]);
      double squares = 0;
      for (int k = 0; k < 3; ++k) squares += dot(c[(k + 1) % 3] - c[k], c[(k + 1) % 3] - c[k]);
      least =
          std::min(least, 4 * std::sqrt(3.0) * norm(cross(c[1] - c[0], c[2] - c[0])) / 2 / squares);
    }
    return least;
  };
  // The sheet of the top z = 0.37 + 50 x^2 alone, over a plan of the unit square's two triangles,
  // with cells of 1: it rises 50 over the square, and follows it with triangles about 0.02 by 1 in
  // plan. Halved, each cut leaves a triangle thinner in plan than 0.1, and cut on bends a sliver
  // on the surface, so that both stop with lifts of 30 and more.
  const Surface top = [](const DPoint3& p) { return 0.37 + 50 * p.x * p.x; };
  const PlanTriangulation square = grid_plan(1, 1, 1, 1, [](double, double) { return 1; });
  for (const SteepCuts cuts : {SteepCuts::halves, SteepCuts::bends})
    EXPECT_GT(longest_lift(refined(square, top, cuts), top), 4) << static_cast<int>(cuts);
  const PlanTriangulation plan = refined(square, top, SteepCuts::surfaces);
  EXPECT_LT(longest_lift(plan, top), 2);
  // Past 8 times the plan's 4 points, within 8 times the 59 that the top's area of 50.4 asks for.
  EXPECT_GT(plan.points.size(), 32u);
  EXPECT_LE(plan.points.size(), 8 * 59u);
  // The first cuts of a sliver may thin it, but none leaves a triangle degenerate.
  EXPECT_GT(least_shape(plan, top), 0.01) << plan.points.size();
  // Over a saddle and a ripple, cut freely, the plan of four squares gets slivers on the surface
  // (the saddle a degenerate one); no cut may thin a triangle there to less than half its shape.
  const PlanTriangulation squares = grid_plan(1, 1, 2, 2, [](double, double) { return 1; });
  for (const Surface& bent :
       {Surface{[](const DPoint3& p) { return 50 * p.x * p.y; }},
        Surface{[](const DPoint3& p) { return 10 * std::sin(6 * p.x) + 5 * p.y; }}}) {
    const PlanTriangulation cut = refined(squares, bent, SteepCuts::surfaces);
    EXPECT_GT(cut.points.size(), squares.points.size());
    EXPECT_GT(least_shape(cut, bent), 0.01) << cut.points.size();
  }
}

TEST(LayeredShells, SteepRefinementDividesPlanEdgesBySurfaceSizesAndPeriodicOnesAlike) {
  // A ridge rising 4 for every 1 across the plan edges y = 0 and y = 1, with sizes of 0.4 on
  // the surfaces and of 0.1 in plan: lifted, every segment is shorter than 1.5 surface sizes, so
  // no cut is needed. Judged by the plan's sizes, the edges across the flanks were halved again
  // and again while the triangles beside them kept their size, and the walls standing on their
  // points became needles. Periodic in y, the two edges keep the plan's sizes, alike on both.
  for (const bool periodic : {false, true}) {
    PlanTriangulation plan = grid_plan(2, 1, 20, 10, [](double, double) { return 1; });
    const auto side = [&](int a) {
      return plan.points[a].y == 0 ? 1 : plan.points[a].y == 1 ? 2 : 0;
    };
    plan.edge_of = [&](int a, int b) { return side(a) == side(b) ? side(a) : 0; };
    const auto ridge = [](const DPoint3& p) { return 4 * (1 - std::abs(p.x - 1)); };
    ExtrusionView steep;
    steep.height = [&](int s, int, const DPoint3& p) { return s == 1 ? 0 : ridge(p); };
    steep.compartment = [](int, int) { return 1; };
    const SizeField coarse({{{0, 0, 0}, 0.4}}, 0, 0.4);
    steep.surface_sizes = {coarse, coarse};
    if (periodic)
      steep.preimage = [](int e, DPoint3& point) {
        if (e != 2) return 0;
        point.y -= 1;
        return 1;
      };
    const std::size_t before = plan.points.size();
    refine_steep_plan(plan, steep);
    std::vector<double> low, high;
    for (const DPoint3& p : plan.points) {
      if (p.y == 0) low.push_back(p.x);
      if (p.y == 1) high.push_back(p.x);
    }
    std::ranges::sort(low);
    std::ranges::sort(high);
    if (periodic) {
      EXPECT_GT(low.size(), 21u);
      EXPECT_EQ(low, high);
    } else {
      EXPECT_EQ(plan.points.size(), before);
    }
  }
}

TEST(LayeredShells, WallsGrowTheirCellsAwayFromAFineFoot) {
  // A box 4 high over a plan of cell size 0.5, but 0.002 at one corner, as at the crest of a
  // steep surface. Divided evenly, that corner's vertical line took 2000 nodes.
  PlanTriangulation plan = grid_plan(1, 1, 2, 2, [](double, double) { return 1; });
  plan.scale[0] = 0.002;
  ExtrusionView tall;
  tall.height = [](int s, int, const DPoint3&) { return s == 1 ? 0.0 : 4.0; };
  tall.compartment = [](int, int) { return 1; };
  tall.growth = 0.25;
  VolumeTarget mesh;
  const LayeredShells result = build_layered_shells(plan, tall, mesh);
  ASSERT_EQ(result.shells.size(), 1u);
  expect_closed(result.shells[0]);
  EXPECT_NEAR(shell_volume(mesh, result.shells[0]), 4, 1e-12);
  // From either end the sizes grow at 0.25 up to 0.5, the largest of the plan: the integral of
  // 1 / size over the line is 2 (ln(1 + 0.25 * 1.992 / 0.002) / 0.25 + 0.016 / 0.5) = 44.2.
  const std::vector<int>& fine = result.verticals.at({1, 0});
  EXPECT_EQ(fine.size(), 45u);
  // Each step lies between the sizes at its two ends.
  const auto size = [](double z) { return std::min(0.002 + 0.25 * std::min(z, 4 - z), 0.5); };
  for (std::size_t k = 1; k < fine.size(); ++k) {
    const double low = mesh.POS[fine[k - 1]].z, high = mesh.POS[fine[k]].z;
    EXPECT_GE(high - low, 0.99 * std::min(size(low), size(high))) << k;
    EXPECT_LE(high - low, 1.01 * std::max(size(low), size(high))) << k;
  }
  // Lines whose even division is near the graded one stay even: 4 / 0.5 = 8 steps.
  const std::vector<int>& coarse = result.verticals.at({1, 2});
  ASSERT_EQ(coarse.size(), 9u);
  for (std::size_t k = 0; k < coarse.size(); ++k)
    EXPECT_DOUBLE_EQ(mesh.POS[coarse[k]].z, 4.0 * k / 8);
}

/// The shapes (4 sqrt(3) area / sum of squared sides) of the triangles of a shell whose corners
/// all stand on the plane y = at.
struct WallShapes {
  double least = 1, mean = 0;
  int triangles = 0;
};
WallShapes wall_shapes(const CompMesh& mesh, const CompartmentShell& shell, double at) {
  WallShapes shapes;
  for (const ShellFace& face : shell.faces) {
    if (!std::ranges::all_of(face.nodes, [&](int n) { return mesh.POS[n].y == at; })) continue;
    const double shape =
        triangle_shape(mesh.POS[face.nodes[0]], mesh.POS[face.nodes[1]], mesh.POS[face.nodes[2]]);
    shapes.least = std::min(shapes.least, shape);
    shapes.mean += shape;
    ++shapes.triangles;
  }
  if (shapes.triangles) shapes.mean /= shapes.triangles;
  return shapes;
}

TEST(LayeredShells, WallsOfSliversUnderASteepCrestAreMeshedWholeAndSmoothedWhenAsked) {
  // The crest z = 0.4 + 5 exp(-80 (x - 1)^2) over a plan whose points close in on it, 0.004 apart
  // there and 0.24 at the ends. Zipped between the lines at the plan's points, the walls across the
  // crest hold slivers under the flanks' long sides. The wall at y = 0.5 stands between two
  // compartments.
  PlanTriangulation plan = grid_plan(2, 1, 32, 4, [](double, double y) { return y < 0.5 ? 1 : 2; });
  for (std::size_t p = 0; p < plan.points.size(); ++p) {
    const double t = plan.points[p].x - 1;
    plan.points[p].x = 1 + t * std::abs(t);
    plan.scale[p] = std::max(2 * std::abs(t) / 16, 0.004);
  }
  const std::vector<DPoint3> points = plan.points;
  plan.edge_of = [points](int a, int b) {
    const DPoint3 &p = points[a], &q = points[b];
    return p.y == q.y && (p.y == 0 || p.y == 0.5) ? (p.y == 0 ? 1 : 2) : 0;
  };
  ExtrusionView crest;
  crest.height = [](int s, int, const DPoint3& at) {
    return s == 1 ? 0.0 : 0.4 + 5 * std::exp(-80 * (at.x - 1) * (at.x - 1));
  };
  crest.compartment = [](int, int patch) { return patch; };
  crest.growth = 0.25;
  JobState job;
  Controls controls;
  MeshingContext context{job, controls};
  std::array<double, 2> volumes{};
  std::map<double, WallShapes> as_fronted;
  for (const SliverWalls walls : {SliverWalls::strips, SliverWalls::whole, SliverWalls::smoothed}) {
    SCOPED_TRACE(static_cast<int>(walls));
    const bool whole = walls != SliverWalls::strips;
    VolumeTarget mesh;
    const LayeredShells shells = build_layered_shells(plan, crest, mesh, &context, walls);
    EXPECT_EQ(shells.sliver_walls, 2);
    ASSERT_EQ(shells.shells.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
      expect_closed(shells.shells[k]);
      // The surfaces are the same either way, so the shells hold the same volume.
      const double volume = shell_volume(mesh, shells.shells[k]);
      if (whole) {
        EXPECT_NEAR(volume, volumes[k], 1e-12);
      }
      volumes[k] = volume;
    }
    // Measured: 0.0012 in the strips, as under the crest of z = 1 + 5 exp(-80 x^2); 0.14 whole.
    // Smoothing keeps the panel's nodes on its wall and its triangles (416 on each), and evens
    // them: mean shape 0.917 as the front left them, 0.933 smoothed.
    for (const double y : {0.0, 0.5}) {
      const WallShapes shapes = wall_shapes(mesh, shells.shells[0], y);
      if (walls == SliverWalls::strips) {
        EXPECT_LT(shapes.least, 2e-3) << y;
      } else if (walls == SliverWalls::whole) {
        EXPECT_GT(shapes.least, 0.05) << y;
        as_fronted[y] = shapes;
      } else {
        EXPECT_EQ(shapes.triangles, as_fronted[y].triangles) << y;
        EXPECT_GE(shapes.least, as_fronted[y].least) << y;
        EXPECT_GT(shapes.mean, as_fronted[y].mean) << y;
      }
    }
    // Both compartments stand on the one mesh of the wall between them.
    std::array<std::set<std::array<int, 3>>, 2> between;
    for (std::size_t k = 0; k < 2; ++k)
      for (const ShellFace& face : shells.shells[k].faces)
        if (std::ranges::all_of(face.nodes, [&](int n) { return mesh.POS[n].y == 0.5; })) {
          std::array<int, 3> sorted = face.nodes;
          std::ranges::sort(sorted);
          between[k].insert(sorted);
        }
    EXPECT_FALSE(between[0].empty());
    EXPECT_EQ(between[0], between[1]);
  }
}

TEST(LayeredShells, CrossedSurfacesAreAScriptError) {
  PlanTriangulation plan = grid_plan(1, 1, 2, 2, [](double, double) { return 1; });
  ExtrusionView crossed;
  crossed.height = [](int s, int, const DPoint3& p) { return s == 1 ? 0 : p.x - 0.5; };
  crossed.compartment = [](int, int) { return 1; };
  VolumeTarget mesh;
  const testing_support::CapturedLog quiet;
  const RTException error =
      testing_support::raised_by([&] { build_layered_shells(plan, crossed, mesh); });
  EXPECT_EQ(error.category, stop_parse);
  EXPECT_TRUE(error.message.starts_with("Surfaces 1 and 2 are crossed at (0,")) << error.message;
  // A surface given per region must be continuous across their border.
  PlanTriangulation halves = grid_plan(2, 1, 2, 1, [](double x, double) { return x < 1 ? 1 : 2; });
  ExtrusionView step;
  step.height = [](int s, int patch, const DPoint3&) { return s == 1 ? 0.0 : patch; };
  step.compartment = [](int, int p) { return p; };
  VolumeTarget stepped;
  const RTException discontinuous =
      testing_support::raised_by([&] { build_layered_shells(halves, step, stepped); });
  EXPECT_TRUE(discontinuous.message.starts_with("Surface 2 is discontinuous at (1,"))
      << discontinuous.message;
  // Walls are divided by the cell size at their foot. A box 2^31 tall and 1 wide would need
  // 10^10 nodes, which no count of steps in an int holds; one 2e6 tall, 4e6 on each line, more than
  // the walls may take whatever CELL_LIMIT allows. The bound that is the smaller is named, and
  // the run ends before the lines are built.
  const std::string walls_bound = "\nThe walls of an extrusion take at most 1000000 nodes";
  const struct {
    double height;
    int cell_limit;
    std::string starts;
  } tall_walls[] = {
      {std::ldexp(1.0, 31), 40'000'000, walls_bound},
      {2e6, 40'000'000,
       walls_bound + " on their vertical lines, and those of layer 1 need "
                     "more: at (0,0) it is 2e+06 high, with cells of 0.5"},
      {2e3, 1000, ""},
  };
  for (const auto& [height, cell_limit, starts] : tall_walls) {
    ExtrusionView tall;
    tall.height = [height](int s, int, const DPoint3&) { return s == 1 ? 0 : height; };
    tall.compartment = [](int, int) { return 1; };
    tall.cell_limit = cell_limit;
    VolumeTarget column;
    const RTException too_many =
        testing_support::raised_by([&] { build_layered_shells(plan, tall, column); });
    EXPECT_TRUE(too_many.message.starts_with("Mesh needs more than CELL_LIMIT cells" + starts))
        << too_many.message;
    if (starts.empty()) {
      EXPECT_EQ(too_many.message, "Mesh needs more than CELL_LIMIT cells");
    }
    EXPECT_LT(column.nodes(), 100) << height;
  }
  // With no cells in the layer the order of the surfaces does not matter.
  crossed.compartment = [](int, int) { return 0; };
  VolumeTarget empty;
  EXPECT_TRUE(build_layered_shells(plan, crossed, empty).shells.empty());
}

}  // namespace
}  // namespace quorvex

namespace quorvex {
namespace {

/// A limited middle region, then a void in the middle layer, of a block of 3 x 3 x 3.
TEST(LayeredShells, FilledLayersConformAndHaveTheirExactVolumes) {
  const auto core = [](double x, double y) { return x > 1 && x < 2 && y > 1 && y < 2 ? 2 : 1; };
  PlanTriangulation plan = grid_plan(3, 3, 6, 6, core);
  // Points off the patch borders move a little, as in a plan from the front.
  for (DPoint3& p : plan.points) {
    const auto on_line = [](double v) { return std::abs(v - std::round(v)) < 1e-9; };
    if (on_line(p.x) || on_line(p.y)) continue;
    p.x += 0.05 * std::sin(7 * p.x + 3 * p.y);
    p.y += 0.05 * std::cos(5 * p.x - 2 * p.y);
  }
  ExtrusionView layers;
  layers.surfaces = 4;
  layers.height = [](int s, int, const DPoint3&) { return s - 1.0; };
  struct Case {
    std::function<int(int, int)> compartment;
    std::map<int, double> volumes;
    int euler;  ///< 1 for a solid, 2 with a closed cavity
  };
  const Case cases[] = {{[](int l, int p) { return l == 2 ? (l - 1) * 2 + p : (l - 1) * 2 + 1; },
                         {{1, 9}, {3, 8}, {4, 1}, {5, 9}},
                         1},
                        {[](int l, int p) { return l == 2 && p == 2 ? 0 : (l - 1) * 2 + p; },
                         {{1, 8}, {2, 1}, {3, 8}, {5, 8}, {6, 1}},
                         2}};
  for (const Case& c : cases) {
    layers.compartment = c.compartment;
    JobState job;
    Controls controls;
    MeshingContext context{job, controls};
    VolumeTarget mesh;
    mesh.set_basis(3, 1, 1);
    mesh.face_tags_on = true;
    LayeredMeshing meshed;
    ASSERT_TRUE(mesh_layers(context, plan, layers, 0.5, true, mesh, meshed));
    EXPECT_EQ(meshed.compartments.size(), c.volumes.size());
    std::map<int, double> volumes;
    std::map<std::array<int, 3>, int> faces;
    std::set<std::pair<int, int>> legs;
    std::set<int> nodes;
    int cells = 0;
    for (int cell = 1; cell <= mesh.cells(); ++cell) {
      if (!mesh.cell_live(cell)) continue;
      ++cells;
      const Row<4>& n = mesh.NODIX[cell];
      const DPoint3 &a = mesh.POS[n[1]], &b = mesh.POS[n[2]], &d = mesh.POS[n[3]],
                    &e = mesh.POS[n[4]];
      const double volume = dot(b - a, cross(d - a, e - a)) / 6;
      EXPECT_GT(volume, 0);
      volumes[mesh.CELLREG[cell]] += volume;
      for (int i = 1; i <= 4; ++i) {
        nodes.insert(n[i]);
        for (int j = i + 1; j <= 4; ++j) legs.insert(std::minmax(n[i], n[j]));
        std::array<int, 3> face{};
        for (int j = 1, k = 0; j <= 4; ++j)
          if (j != i) face[k++] = n[j];
        std::ranges::sort(face);
        ++faces[face];
      }
    }
    for (const auto& [region, volume] : c.volumes) EXPECT_NEAR(volumes[region], volume, 1e-9);
    for (const auto& [face, count] : faces) EXPECT_LE(count, 2);
    EXPECT_EQ(static_cast<int>(nodes.size()) - static_cast<int>(legs.size()) +
                  static_cast<int>(faces.size()) - cells,
              c.euler);
  }
}

}  // namespace
}  // namespace quorvex

namespace quorvex {
namespace {

/// Two unit squares side by side, patches 1 and 2, with a wall between them on x = 1. The top
/// surface has its own sheet, which adds the point (1, 0.5) on the wall's plan edge; the bottom
/// keeps the base plan. The wall's chains therefore differ: two nodes below, three above.
PlanTriangulation two_sheet_plan() {
  PlanTriangulation plan;
  plan.points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {1, 0.5, 0}};
  plan.scale.assign(plan.points.size(), 0.5);
  plan.triangles = {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}};
  plan.patch = {1, 1, 2, 2};
  plan.base_points = 6;
  plan.surface_sheet = {0, 1};
  plan.sheet_triangles = {plan.triangles,
                          {{0, 1, 6}, {0, 6, 4}, {0, 4, 3}, {1, 2, 6}, {2, 5, 6}, {6, 5, 4}}};
  plan.sheet_patch = {plan.patch, {1, 1, 1, 2, 2, 2}};
  std::vector<DPoint3> points = plan.points;
  plan.edge_of = [points](int a, int b) {
    const DPoint3 &p = points[a], &q = points[b];
    if (p.y == 0 && q.y == 0) return 1;
    if (p.x == 2 && q.x == 2) return 2;
    if (p.y == 1 && q.y == 1) return 3;
    if (p.x == 0 && q.x == 0) return 4;
    if (p.x == 1 && q.x == 1) return 5;
    return 0;
  };
  return plan;
}

/// A wall between unlike chains: low, it is zipped into one triangle per chain step; with a crest
/// far above its ends it is filled by the plane front instead. Either way both compartments' shells
/// close on the one wall mesh, the wall has its area, and the layers fill with their volumes.
TEST(LayeredShells, AWallBetweenUnlikeChainsIsZippedWhenLowAndFilledWhenTall) {
  struct Case {
    double crest;  ///< the top's height at (1, 0.5); 0.4 at every other point
    double wall_area;
    std::array<double, 2> volumes;  ///< of the compartments over patches 1 and 2
    bool zipped;
    double control = 0;  ///< a mesh control of both compartments, or none
  };
  // The tall wall is the pentagon (0,0) (1,0) (1,0.4) (0.5,1.4) (0,0.4) in (y, z); each
  // compartment has the unit square's 0.4 plus a third of the crest's rise times the area of the
  // top's triangles at the crest, 0.5 on the left and 1 on the right.
  int uncontrolled = 0;  // the tall wall's triangles without the control
  for (const Case& c :
       {Case{0.4, 0.4, {0.4, 0.4}, true}, Case{1.4, 0.9, {0.4 + 1.0 / 6, 0.4 + 1.0 / 3}, false},
        Case{1.4, 0.9, {0.4 + 1.0 / 6, 0.4 + 1.0 / 3}, false, 0.15}}) {
    SCOPED_TRACE(testing::Message() << c.crest << " " << c.control);
    const PlanTriangulation plan = two_sheet_plan();
    ExtrusionView layer;
    layer.height = [&c](int s, int, const DPoint3& at) {
      if (s == 1) return 0.0;
      return at.x == 1 && at.y == 0.5 ? c.crest : 0.4;
    };
    layer.compartment = [](int, int patch) { return patch; };
    if (c.control) layer.size_bound = [&c](int, const DPoint3&) { return c.control; };
    JobState job;
    Controls controls;
    MeshingContext context{job, controls};
    {
      VolumeTarget mesh;
      const LayeredShells shells = build_layered_shells(plan, layer, mesh, &context);
      ASSERT_EQ(shells.shells.size(), 2u);
      for (std::size_t k = 0; k < 2; ++k) {
        expect_closed(shells.shells[k]);
        EXPECT_NEAR(shell_volume(mesh, shells.shells[k]), c.volumes[k], 1e-12);
      }
      // The wall: the triangles of the first shell whose corners all stand on x = 1.
      double area = 0;
      int triangles = 0;
      std::set<int> nodes;
      for (const ShellFace& face : shells.shells[0].faces) {
        if (!std::ranges::all_of(face.nodes, [&](int n) { return mesh.POS[n].x == 1; })) continue;
        const DPoint3& p = mesh.POS[face.nodes[0]];
        area += norm(cross(mesh.POS[face.nodes[1]] - p, mesh.POS[face.nodes[2]] - p)) / 2;
        ++triangles;
        nodes.insert(face.nodes.begin(), face.nodes.end());
      }
      EXPECT_NEAR(area, c.wall_area, 1e-12);
      // Zipped, the wall has only its chains' five nodes and a triangle per step along them; a
      // crest three sizes above the ends gets nodes inside.
      if (c.zipped) {
        EXPECT_EQ(triangles, 3);
        EXPECT_EQ(nodes.size(), 5u);
      } else if (!c.control) {
        EXPECT_GT(nodes.size(), 5u);
        uncontrolled = triangles;
      } else {
        // The control of its compartments sizes the wall's cells inside, though its chains stay
        // as coarse as the surfaces.
        EXPECT_GT(triangles, 3 * uncontrolled);
      }
    }
    VolumeTarget mesh;
    mesh.set_basis(3, 1, 1);
    mesh.face_tags_on = true;
    LayeredMeshing meshed;
    ASSERT_TRUE(mesh_layers(context, plan, layer, 0.5, true, mesh, meshed));
    std::map<int, double> volumes;
    for (int cell = 1; cell <= mesh.cells(); ++cell) {
      if (!mesh.cell_live(cell)) continue;
      const Row<4>& n = mesh.NODIX[cell];
      const DPoint3& a = mesh.POS[n[1]];
      const double volume =
          dot(mesh.POS[n[2]] - a, cross(mesh.POS[n[3]] - a, mesh.POS[n[4]] - a)) / 6;
      EXPECT_GT(volume, 0);
      volumes[mesh.CELLREG[cell]] += volume;
    }
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_NEAR(volumes[1], c.volumes[0], 1e-12);
    EXPECT_NEAR(volumes[2], c.volumes[1], 1e-12);
  }
}

}  // namespace
}  // namespace quorvex
