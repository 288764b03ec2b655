// The extruded mesh over steep and curved surfaces: how the plan is refined under them, and how the
// walls and the volume still fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "engine/element/quadrature.h"
#include "engine/element/rule_points.h"
#include "engine/mesh/core_refine.h"
#include "engine/meshgen/mesh_drivers.h"
#include "engine/problem/run_setup.h"
#include "tests/engine/meshgen/meshed_domain.h"
#include "tests/engine/script/parsed_script.h"
#include "tests/support/captured_log.h"
#include "tests/support/recording_front_end.h"
#include "tests/support/region_volumes.h"

namespace quorvex {
namespace {

TEST(ExtrudedMesh, ASteepConeWhosePlanRanOutOfPointsCloses) {
  // The flanks rise 10 for every 1 across, and the refinement of the plan stops at its limit of
  // points long before the lifted legs are as short as the sizes, which the curvature makes small
  // about the tip. Cells of those sizes stood as needles on the long triangles of the flanks, and
  // the front and all its repairs failed. At NGRID 5 the refinement also spent all its points
  // about the tip and left the flanks long.
  for (const char* controls : {"ngrid = 3  curvature = 60", "ngrid = 5  curvature = 60"}) {
    SCOPED_TRACE(controls);
    const MeshedDomain cone(extruded(controls, "", "EXTRUSION z = 0, 0.5 + 10*SQRT(x^2 + y^2)",
                                     "  REGION 1\n    START (-0.5, -0.5) LINE TO (0.5, -0.5) TO "
                                     "(0.5, 0.5) TO (-0.5, 0.5) TO CLOSE"));
    const auto [volume, shell] =
        cells_and_shell(cone, [](const Face& face) { return face.layer == 2; });
    EXPECT_NEAR(volume, shell, 1e-12 * shell);
    // The lifted plan lies on or above the cone, which is convex.
    EXPECT_GT(volume, 0.5 + 10 * (std::sqrt(2.0) + std::asinh(1.0)) / 6);
    EXPECT_EQ(cone.euler(), 1);
  }
}

TEST(ExtrudedMesh, APlanEdgeThatASharpCrestCrossesAwayFromItsHalvingsIsDividedByItsCurvature) {
  // The least radius of curvature of z = 5.998 + 0.002 exp(-4000 x^2) is 1/16 on its crest and ten
  // times that 0.02 away. The plan edge y = 0 runs from x = -1 to 0.1, and its sizes, sampled at
  // halvings of its length in a model 6 high, were all taken 0.1 or more from the crest: the edge
  // was divided there as on a flat surface. The segment across the crest is about CURVATURE
  // (GRIDARC's default, 30 degrees) times the radius, as where a crest crosses an edge's middle.
  const MeshedDomain strip(extruded(
      "", "", "EXTRUSION z = 0, 5.998 + 0.002*EXP(-4000*x^2)",
      "  REGION 1\n    START (-1, 0) LINE TO (0.1, 0) TO (0.1, 0.4) TO (-1, 0.4) TO CLOSE"));
  const CompMesh& mesh = strip.problem.mesh;
  // The nearest nodes of the edge on the bottom surface on either side of the crest.
  double before = -INFINITY, after = INFINITY;
  for (int n = 1; n <= mesh.nodes(); ++n) {
    const DPoint3& p = mesh.POS[n];
    if (!mesh.node_live(n) || std::abs(p.y) > 1e-12 || std::abs(p.z) > 1e-12) continue;
    if (p.x <= 0)
      before = std::max(before, p.x);
    else
      after = std::min(after, p.x);
  }
  EXPECT_LT(after - before, 2 * std::numbers::pi / 6 / 16);
  const auto [volume, shell] =
      cells_and_shell(strip, [](const Face& face) { return face.sheet_top == 2; });
  EXPECT_NEAR(volume, shell, 1e-12 * shell);
  EXPECT_EQ(strip.euler(), 1);
}

TEST(ExtrudedMesh, TheSizesAboutTheTipOfAConeFollowItsCurvature) {
  // The least radius of curvature of z = 0.5 + 2 r is r sqrt(5) / 2, which vanishes at the tip,
  // and near the tip the differences that measure it are never to be trusted. The plan there took
  // its largest size, 0.36, a few 1e-4 from points of size 1e-4, and kept it on the surface.
  constexpr double kSlope = 2, kBend = 30 * std::numbers::pi / 180;
  const MeshedDomain cone(extruded("ngrid = 2", "", "EXTRUSION z = 0, 0.5 + 2*SQRT(x^2 + y^2)",
                                   "  REGION 1\n    START (-0.5, -0.5) LINE TO (0.5, -0.5) TO "
                                   "(0.5, 0.5) TO (-0.5, 0.5) TO CLOSE"));
  const CompMesh& mesh = cone.problem.mesh;
  int near_tip = 0;
  for (int n = 1; n <= mesh.nodes(); ++n) {
    const DPoint3& p = mesh.POS[n];
    const double r = std::hypot(p.x, p.y);
    if (!mesh.node_live(n) || r > 0.01 || std::abs(p.z - 0.5 - kSlope * r) > 1e-9) continue;
    ++near_tip;
    const double radius = r * std::sqrt(1 + kSlope * kSlope) / kSlope;
    // Room for the differences' step, a few 1e-4 here, and for points halfway along a segment.
    EXPECT_LE(mesh.SCALE[n], 2 * kBend * radius + 2e-3) << "at r = " << r;
  }
  EXPECT_GT(near_tip, 20);
}

TEST(ExtrudedMesh, AStepThatTheRefinementCannotFollowSpendsItsPointsWhereLegsAreLongest) {
  // The upper layer thins out to nothing across a ramp 1/slope wide that rises 1, which needs
  // more plan points than the refinement may add. Taken depth first, they all went to the side
  // y = 0, and on the side y = 1 a segment across the whole ramp stayed five sizes long: the front
  // and every repair failed on the needles over it. Worst first to the last point, at slope 200
  // they were spent on strips of slivers beside the ramp, where the front failed too. At slope
  // 400 on a coarse plan the front of the flat layer below touched itself along a link that it
  // then cut: a face of the other copy of the link stayed whole over the halved cells, and later
  // closed against a new cell with an empty space between. That front ended with faces of its
  // cells that nothing met.
  // The lifted plan cuts the two bends of the ramp, the more so on a coarse plan.
  const struct {
    const char* controls;
    int slope;
    double tolerance;
  } steps[] = {{"", 100, 2e-3}, {"", 200, 2e-3}, {"ngrid = 3", 400, 6e-3}};
  for (const auto& [controls, slope, tolerance] : steps) {
    SCOPED_TRACE(slope);
    const testing_support::CapturedFile debug;
    const MeshedDomain step(
        extruded(controls, "",
                 "EXTRUSION z = 0, 1, MAX(1, 2 - " + std::to_string(slope) + "*MAX(0, 0.05 - x))",
                 "  REGION 1\n    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE"),
        [&](PDEData& problem) { write_debug_to(problem.job, debug); });
    const auto [volume, shell] =
        cells_and_shell(step, [](const Face& face) { return face.sheet_top == 3; });
    EXPECT_NEAR(volume, shell, 1e-12 * shell);
    // A unit layer, and above it 0.95 at full height and half the ramp's width.
    EXPECT_NEAR(volume, 1.95 + 0.5 / slope, tolerance);
    EXPECT_EQ(step.euler(), 1);
    EXPECT_FALSE(debug.contains("faces unmatched")) << debug.text();
  }
}

TEST(ExtrudedMesh, ARampAslantThePlanIsNotCutIntoStripsOfSlivers) {
  // The top rises 1 across a band 0.01 wide that winds along the plan, aslant its rows. Cut as
  // a stack takes them, the triangles across the band were halved until their cuts would leave
  // slivers, and the band became strips of thin triangles, small on the flat bottom and needles
  // on the ramp, 110 of them still up to 2.9 times too long: the front and every repair failed.
  const MeshedDomain ramp(extruded(
      "", "", "EXTRUSION z = 0, MAX(1, 2 - 100*MAX(0, 0.05 - (y - 0.02 - 0.02*SIN(2*PI*x))))",
      "  REGION 1\n    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE"));
  const auto [volume, shell] =
      cells_and_shell(ramp, [](const Face& face) { return face.sheet_top == 2; });
  EXPECT_NEAR(volume, shell, 1e-12 * shell);
  // Over each x the top is 1 up to y = c + 0.04, with c = 0.02 + 0.02 sin 2 pi x, rises across
  // the band and is 2 beyond it: 1.955 - c, whose mean is 1.935.
  EXPECT_NEAR(volume, 1.935, 2e-3);
  EXPECT_EQ(ramp.euler(), 1);
}

TEST(ExtrudedMesh, SteepRampsThatHalvedPlansCannotFillMeshOnPlansCutWhereTheyBend) {
  // Ramps that wind across the plan. At slope 200, halving the segments across the ramp, worst
  // first, stopped at a triangle whose every cut would leave a sliver, with segments up to six
  // sizes long. At slope 100 with a bump on the upper side, the halved plan was short enough
  // everywhere. On both, the front failed on the surfaces' own plans and on one plan for all. Cut
  // where the lift bends, the plan puts its points on the ramp's two rims, and goes on past the
  // triangles it cannot cut there: stopping at the first left the volume under the ramp 7e-3 and
  // 9e-3 too large.
  const auto ramp = [](int slope) {
    return "MAX(1, 2 - " + std::to_string(slope) + "*MAX(0, 0.05 - (y - 0.02 - 0.02*SIN(2*PI*x))))";
  };
  const struct {
    const char* controls;
    std::string top;
    double exact, tolerance;
  } ramps[] = {
      // 1.93 + 0.5 / slope; the plan's chords pass above the ramp's lower rim.
      {"ngrid = 10", ramp(200), 1.9325, 5e-3},
      // The bump adds 0.5 (pi / 40) erf(sqrt(10))^2.
      {"ngrid = 6", ramp(100) + " + 0.5*EXP(-40*((x - 0.5)^2 + (y - 0.5)^2))",
       1.935 + 0.5 * std::numbers::pi / 40 * std::pow(std::erf(std::sqrt(10.0)), 2), 6e-3},
  };
  for (const auto& [controls, top, exact, tolerance] : ramps) {
    SCOPED_TRACE(top);
    const testing_support::CapturedFile debug;
    const MeshedDomain meshed(
        extruded(controls, "", "EXTRUSION z = 0, " + top,
                 "  REGION 1\n    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE"),
        [&](PDEData& problem) { write_debug_to(problem.job, debug); });
    EXPECT_TRUE(debug.contains("plans cut where the surfaces bend")) << debug.text();
    const auto [volume, shell] =
        cells_and_shell(meshed, [](const Face& face) { return face.sheet_top == 2; });
    EXPECT_NEAR(volume, shell, 1e-12 * shell);
    EXPECT_NEAR(volume, exact, tolerance);
    EXPECT_EQ(meshed.euler(), 1);
  }
}

/// Meshes the sharp crest z = 1 + 5 exp(-80 x^2) over [-1, 1] x [0, 0.4] at an NGRID, and checks
/// that the debug file tells of the retry `retry` and that the cells fill the shell. Returns the
/// debug file.
std::string expect_the_crest_to_fill(const std::string& ngrid, const std::string& retry) {
  const testing_support::CapturedFile debug;
  const MeshedDomain ridge(
      extruded(ngrid, "", "EXTRUSION z = 0, 1 + 5*EXP(-80*x^2)",
               "  REGION 1\n    START (-1, 0) LINE TO (1, 0) TO (1, 0.4) TO (-1, 0.4) TO CLOSE"),
      [&](PDEData& problem) { write_debug_to(problem.job, debug); });
  EXPECT_TRUE(debug.contains(retry)) << debug.text();
  // Every cell is positive, and the cells fill the shell.
  const auto [volume, shell] =
      cells_and_shell(ridge, [](const Face& face) { return face.sheet_top == 2; });
  EXPECT_NEAR(volume, shell, 1e-12 * shell);
  // 0.4 (2 + 5 sqrt(pi / 80) erf(sqrt(80))); the flat faces cut the crest's bulge (measured
  // +2.4e-3 relative at NGRID 6, +1.9e-3 at NGRID 2).
  EXPECT_NEAR(volume, 0.4 * (2 + 5 * std::sqrt(std::numbers::pi / 80) * std::erf(std::sqrt(80.0))),
              5e-3);
  EXPECT_EQ(ridge.euler(), 1);
  return debug.text();
}

TEST(ExtrudedMesh, WallsUnderASharpSteepCrestAreMeshedWholeAndTheVolumeFills) {
  // The crest's radius of curvature is 1/800 and its flanks rise 38 for every 1 across. The plan
  // edges under it are divided 0.0007 apart at the crest and 0.02 on the flanks, whose segments
  // lift 0.9 long: the strips between the walls' lines there have triangles of shape 0.001, and no
  // front closes on them. Once the shells fail to fill, those walls are meshed again whole, each
  // graded from the sides of its loop.
  // The fronts over the strips that cannot close end once they have tried their budget.
  const std::string debug = expect_the_crest_to_fill("ngrid = 6", "walls that hold slivers whole");
  EXPECT_NE(debug.find("out of budget"), std::string::npos);
}

TEST(ExtrudedMesh, WallsUnderASharpSteepCrestThatStillCannotBeFilledAreSmoothed) {
  // On a coarse plan the walls meshed whole hold needles where the front met the crest's fine
  // sizes with the flanks' coarse ones, and no front closes on them either. At NGRID 2 the
  // attempts before the smoothing fail soonest.
  expect_the_crest_to_fill("ngrid = 2", "meshing again with the walls smoothed");
}

TEST(ExtrudedMesh, ACurvedSurfaceIsDividedFinerWhereItBends) {
  // z = 1 + 2 x^2 has the radius of curvature 1/4 at x = 0 and 17.5 at x = 1: CURVATURE 30
  // degrees bounds the size by 0.13 at one end, on the plan edge x = 0 too, and not at all at
  // the other, where NGRID 12 of its height 3 gives 0.25. ZCURVATURE 0 turns the bound off.
  struct Counts {
    int near_axis = 0, on_edge = 0;
  };
  const auto count = [](const std::string& select) {
    const MeshedDomain bowl(R"(TITLE 'bowl'
COORDINATES cartesian3
SELECT )" + select + R"(
VARIABLES u
EQUATIONS
  u: div(grad(u)) = 0
EXTRUSION z = 0, 1 + 2*x^2
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE)");
    const CompMesh& mesh = bowl.problem.mesh;
    Counts counts;
    for (int n = 1; n <= mesh.nodes(); ++n) {
      const DPoint3& p = mesh.POS[n];
      if (!mesh.node_live(n) || std::abs(p.z - 1 - 2 * p.x * p.x) > 1e-9) continue;
      counts.near_axis += p.x < 0.3;
      counts.on_edge += p.x == 0;
    }
    double total = 0;
    for (const auto& [region, volume] : bowl.volumes()) total += volume;
    // Flat triangles under the convex top hold a little more.
    EXPECT_NEAR(total, 1 + 2.0 / 3, 1e-2) << select;
    EXPECT_EQ(bowl.euler(), 1) << select;
    return counts;
  };
  const Counts bent = count("ngrid = 12"), flat = count("ngrid = 12 zcurvature = 0");
  EXPECT_GT(bent.near_axis, flat.near_axis + 2);
  EXPECT_GE(bent.on_edge, 9);
  EXPECT_LE(flat.on_edge, 6);
  // Finer on the edges than the plan mesh is inside, the steep side of the bowl once had its
  // plan cut into slivers, on which the front stalled.
  count("ngrid = 15 curvature = 15");
}

TEST(ExtrudedMesh, ASteepPlaneIsDividedByDistancesOnIt) {
  // Sizes grow away from a small notch over distances on the surface. A plane rising 6 for every
  // 1 in x, unrolled, is the flat plate √37 times as long with the notch in the same place, and
  // needs about as many nodes; grown over distances in plan it took more than three times as
  // many, up to the limit of the refinement.
  const auto top_nodes = [](double stretch, const std::string& top, double slope) {
    const std::string x = std::to_string(stretch), notch = std::to_string(0.3 * stretch);
    const MeshedDomain plate(R"(TITLE 'ramp'
COORDINATES cartesian3
SELECT ngrid = 6  regrid = off
VARIABLES u
EQUATIONS
  u: div(grad(u)) = 0
EXTRUSION z = 0, )" + top + R"(
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO ()" +
                             x + ", 0) TO (" + x + R"(, 1) TO (0, 1) TO (0, 0.52)
      TO ()" + notch + ", 0.52) TO (" +
                             notch + R"(, 0.48) TO (0, 0.48) TO CLOSE)");
    // The volume under the top, less the notch, with the lengths as the script gives them.
    const double a = std::stod(x), b = std::stod(notch);
    EXPECT_NEAR(plate.volumes().at(1),
                0.96 * a * (0.5 + slope * a / 2) + 0.04 * (a - b) * (0.5 + slope * (a + b) / 2),
                1e-9);
    const CompMesh& mesh = plate.problem.mesh;
    int on_top = 0;
    for (int n = 1; n <= mesh.nodes(); ++n)
      on_top += mesh.node_live(n) && std::abs(mesh.POS[n].z - 0.5 - slope * mesh.POS[n].x) < 1e-9;
    return on_top;
  };
  const int steep = top_nodes(1, "0.5 + 6*x", 6), flat = top_nodes(std::sqrt(37.0), "0.5", 0);
  EXPECT_LT(steep, 3 * flat) << flat;
}

TEST(ExtrudedMesh, AFlatBottomKeepsItsOwnTrianglesUnderASteepTop) {
  // The top rises 1 across a band 0.01 wide; the bottom is flat. Each surface is divided for its
  // own sizes, so the bottom has the nodes of a flat slab of the same extent, and the walls
  // between its chains and the top's finer ones are meshed to close the shell.
  struct Counts {
    int bottom = 0, top = 0;
  };
  const auto count = [](const std::string& top, double (*height)(double x), double exact) {
    const MeshedDomain slab(
        extruded("", "", "EXTRUSION z = 0, " + top,
                 "  REGION 1\n    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE"));
    const auto [volume, shell] =
        cells_and_shell(slab, [](const Face& face) { return face.sheet_top == 2; });
    EXPECT_NEAR(volume, shell, 1e-12 * shell) << top;
    EXPECT_NEAR(volume, exact, 2e-3) << top;
    EXPECT_EQ(slab.euler(), 1) << top;
    const CompMesh& mesh = slab.problem.mesh;
    Counts counts;
    for (int n = 1; n <= mesh.nodes(); ++n) {
      if (!mesh.node_live(n) || mesh.NODEKIND[n] == NodeKind::interior) continue;
      counts.bottom += mesh.POS[n].z == 0;
      counts.top += std::abs(mesh.POS[n].z - height(mesh.POS[n].x)) < 1e-9;
    }
    return counts;
  };
  // 1 up to x = 0.04, 2 from x = 0.05 on.
  const Counts steep = count(
      "MAX(1, 2 - 100*MAX(0, 0.05 - x))",
      [](double x) { return std::max(1.0, 2 - 100 * std::max(0.0, 0.05 - x)); }, 1.955);
  const Counts flat = count(
      "2", [](double) { return 2.0; }, 2);
  EXPECT_EQ(steep.bottom, flat.bottom);
  EXPECT_GT(steep.top, 2 * steep.bottom);
}

TEST(ExtrudedMesh, ASteepPeriodicSideIsDividedAlikeOnBothSides) {
  // The steep plan is refined from inside, by chains of cuts that reach the two sides of a
  // periodic edge at different places; both sides must still get the same points, so that every
  // side of their walls has its image one period away. A small square by the left side only
  // makes the sizes grown from it on the steep top differ at the two sides. The plan of the unit
  // square has four points at NGRID 4, so the last two rows reach the limit of points and are
  // refined again worst first: the pairing must hold in that order too.
  const struct {
    const char *top, *boundary, *inner;
    double period, volume;
  } cases[] = {
      {"1 + 3*y",
       "START (0, 0) LINE TO (2, 0) PERIODIC (x - 2, y) LINE TO (2, 1) LINE TO (0, 1) TO CLOSE",
       "REGION 2 START (0.05, 0.45) LINE TO (0.08, 0.45) TO (0.08, 0.48) TO (0.05, 0.48) "
       "TO CLOSE",
       2, 5},
      {"1 + 6*y",
       "START (0, 0) LINE TO (1, 0) PERIODIC (x - 1, y) LINE TO (1, 1) LINE TO (0, 1) TO CLOSE", "",
       1, 4},
      {"1 + 10*x",
       "START (0, 0) LINE TO (1, 0) LINE TO (1, 1) PERIODIC (x, y - 1) LINE TO (0, 1) LINE TO "
       "CLOSE",
       "", 1, 6},
  };
  for (const auto& c : cases) {
    const MeshedDomain slab(std::string("TITLE 'periodic ramp'\nCOORDINATES cartesian3\n") +
                            "SELECT ngrid = 4  regrid = off\nVARIABLES u\nEQUATIONS\n" +
                            "  u: div(grad(u)) = 0\nEXTRUSION z = 0, " + c.top +
                            "\nBOUNDARIES\n  REGION 1\n    " + c.boundary + "\n  " + c.inner);
    const CompMesh& mesh = slab.problem.mesh;
    const domain& layered = *slab.problem.domain;
    int periodic = 0;
    for (int side = 1; side <= mesh.sides(); ++side) {
      if (!mesh.side_live(side) || mesh.SBDID[side] < 1) continue;
      if (!layered.boundary_record(mesh.SBDID[side]).map) continue;
      ++periodic;
      const int image = mesh.sideimage[side];
      ASSERT_TRUE(image) << c.top << " " << side;
      const Row<3> own = mesh.side_node_list(side), other = mesh.image_nodes(side);
      for (int k = 1; k <= 3; ++k) {
        const DPoint3 shift = mesh.POS[other[k]] - mesh.POS[own[k]];
        EXPECT_NEAR(std::abs(shift.x) + std::abs(shift.y), c.period, 1e-9) << c.top;
        EXPECT_NEAR(shift.z, 0, 1e-9) << c.top;
      }
    }
    EXPECT_GT(periodic, 0) << c.top;
    double volume = 0;
    for (const auto& [region, v] : slab.volumes()) volume += v;
    EXPECT_NEAR(volume, c.volume, 1e-9) << c.top;
  }
}

}  // namespace
}  // namespace quorvex
