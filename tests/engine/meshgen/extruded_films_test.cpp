// Films and thin layers of extruded domains: their volumes and the cells beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/engine/meshgen/meshed_domain.h"
#include "tests/support/captured_log.h"
#include "tests/support/recording_front_end.h"
#include "tests/support/region_volumes.h"

namespace quorvex {
namespace {

TEST(ExtrudedMesh, AThinFilmOnABentSurfaceIsFilledPrismByPrism) {
  // The film's sheets stand 0.0019 apart straight above each other on a surface that slopes up to
  // 45 degrees, so its walls and the sides of its prisms are upright, not square to the sheets.
  // In the box under z = 1 at the coarser grids some prisms are reached across a side that still
  // opens onto the next prism, which has no faces yet for the fill to close on.
  const std::string square = "  REGION 1 START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE";
  const struct {
    const char* surfaces;
    int ngrid;
  } films[] = {{"z = 0.37 + 0.5*x^2, 0.3719 + 0.5*x^2", 4},
               {"z = 0, 0.37 + 0.6*y^2, 0.3719 + 0.6*y^2, 1.2", 4},
               {"z = 0, 0.37 + 0.5*x*y, 0.3719 + 0.5*x*y, 1", 4},
               {"z = 0, 0.37 + 0.5*x^2, 0.3719 + 0.5*x^2, 1", 3},
               {"z = 0, 0.37 + 0.5*x^2, 0.3719 + 0.5*x^2, 1", 4},
               {"z = 0, 0.37 + 0.5*x^2, 0.3719 + 0.5*x^2, 1", 5}};
  for (const auto& [surfaces, ngrid] : films) {
    SCOPED_TRACE(std::string(surfaces) + " ngrid " + std::to_string(ngrid));
    const RecordingFrontEnd shown;
    const MeshedDomain film(extruded("ngrid = " + std::to_string(ngrid), "",
                                     std::string("EXTRUSION ") + surfaces, square));
    const std::map<int, double> volumes = film.volumes();
    const int layer = volumes.contains(2) ? 2 : 1;
    ASSERT_TRUE(volumes.contains(layer));
    // Prisms between a triangle and its copy straight above hold exactly the film.
    EXPECT_NEAR(volumes.at(layer), 0.0019, 1e-12);
    EXPECT_EQ(film.euler(), 1);
    // Every prism is filled whole: a fill that falls short stops an attended run to ask.
    EXPECT_EQ(shown.count("SHEET_LINK"), 0);
  }
}

TEST(ExtrudedMesh, AThinFilmOnANearlyUprightSurfaceIsFilledPrismByPrism) {
  // z = a x^2 rises at 85.2, 87.1, 88.6 and 89.4 degrees at x = 1. The gap across the sheets is
  // the upward gap times the sheet's rise, down to 2e-5 here against legs longer than 1: each
  // cell of a prism is that flat, though it holds a third of the prism.
  const std::string square = "  REGION 1 START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE";
  for (const int a : {6, 10, 20, 50}) {
    SCOPED_TRACE("a = " + std::to_string(a));
    const std::string bend = std::to_string(a) + "*x^2";
    const RecordingFrontEnd shown;
    const MeshedDomain film(
        extruded("", "", "EXTRUSION z = 0.37 + " + bend + ", 0.3719 + " + bend, square));
    const std::map<int, double> volumes = film.volumes();
    ASSERT_TRUE(volumes.contains(1));
    EXPECT_NEAR(volumes.at(1), 0.0019, 1e-12);
    EXPECT_EQ(film.euler(), 1);
    EXPECT_EQ(shown.count("SHEET_LINK"), 0);
  }
}

/// A film on z = 0.37 + a x^2 over a layer from z = 0, up to `film_top` + a x^2. Only plans cut
/// by their triangles' shapes on the surfaces fill the thick layer, each surface on its own plan;
/// the film's two surfaces must still share one.
std::string film_over_thick_layer(int a, const std::string& film_top = "0.372") {
  const std::string top = std::to_string(a) + "*x^2";
  return extruded("", "", "EXTRUSION z = 0, 0.37 + " + top + ", " + film_top + " + " + top,
                  "  REGION 1 START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE");
}

TEST(ExtrudedMesh, AFilmOnASteepTopOverAThickLayerKeepsItsOwnThickness) {
  // With a plan of its own for each of its surfaces this film of 0.02 is meshed 0.032 thick.
  const MeshedDomain layers(film_over_thick_layer(50, "0.39"));
  const std::map<int, double> volumes = layers.volumes();
  ASSERT_TRUE(volumes.contains(2));
  EXPECT_NEAR(volumes.at(2), 0.02, 1e-12);
  // The thick layer's flat cells cut the top's bulges: within a percent of 0.37 + 50/3.
  EXPECT_NEAR(volumes.at(1), 0.37 + 50.0 / 3, 0.01 * (0.37 + 50.0 / 3));
  EXPECT_EQ(layers.euler(), 1);
}

TEST(ExtrudedMesh, AFilmOnASteepTopThatCannotBeFilledIsNotMeshedThicker) {
  // Under 50x^2 the film's surfaces divided unlike let it fill, with chords that part by far
  // more than 0.002: seven times its volume. On one plan it does not fill, and the run says so.
  const testing_support::CapturedLog quiet;
  std::map<int, double> volumes;
  const RTException error = testing_support::raised_by(
      [&] { volumes = MeshedDomain(film_over_thick_layer(50)).volumes(); });
  if (!error.message.empty()) {
    EXPECT_EQ(error.message, "Mesh Generation Failed");
    return;
  }
  ASSERT_TRUE(volumes.contains(2));
  EXPECT_NEAR(volumes.at(2), 0.002, 1e-12);
}

TEST(ExtrudedMesh, AThinFilmOnCurvedCellsKeepsItsVolumeWhereItsCellsMustBeFlattened) {
  // The sheets of z = a x^2 sag across a cell by far more than the film's 0.0019, so a few of its
  // prism cells fold and their bulges are halved. Halved on one sheet and not the other, the film
  // gained up to 16% of its volume: both sheets and the legs across must flatten together.
  const std::string square = "  REGION 1 START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE";
  for (const int a : {3, 10, 20}) {
    const std::string bend = std::to_string(a) + "*x^2";
    int order = 0;
    const double volume = curved_volume(
        extruded("", "", "EXTRUSION z = 0.37 + " + bend + ", 0.3719 + " + bend, square), &order);
    EXPECT_EQ(order, 2) << a;
    EXPECT_NEAR(volume, 0.0019, 1e-12) << a;
  }
  // Under a void the ground loses its nodes before the sides are found, and the surfaces' nodes
  // are renumbered: the film is the upper layer's two compartments.
  int order = 0;
  const std::string half_void =
      "\n  REGION 2 LAYER 1 VOID START (0, 0) LINE TO (0.5, 0) TO (0.5, 1) TO (0, 1) TO CLOSE";
  const double film = curved_volume(
      extruded("", "", "EXTRUSION z = 0, 0.37 + 10*x^2, 0.3719 + 10*x^2", square + half_void),
      &order, 3);
  EXPECT_NEAR(film, 0.0019, 1e-12);
}

TEST(ExtrudedMesh, AThinFilmThatPinchesOutAllRoundOnABentSurfaceIsLinkedFromItsRim) {
  // The film is 0.0019 thick inside a rectangle and thins to nothing at its path, so it has no
  // wall to link its prisms from: they are linked inward from the wedges at the rim, where its
  // two sheets meet.
  const struct { double x0, x1, bend; } films[] = {{0.2, 0.8, 1.5}, {0.1, 0.9, 0.8}};
  for (const auto& [x0, x1, bend] : films)
    for (const int ngrid : {4, 5}) {
      SCOPED_TRACE("bend " + std::to_string(bend) + " ngrid " + std::to_string(ngrid));
      const auto number = [](double v) { return std::to_string(v); };
      const std::string a = number(x0), b = number(x1);
      const std::string rectangle = "START (" + a + ", " + a + ") LINE TO (" + b + ", " + a +
                                    ") TO (" + b + ", " + b + ") TO (" + a + ", " + b +
                                    ") TO CLOSE";
      const RecordingFrontEnd shown;
      const MeshedDomain film(extruded(
          "ngrid = " + std::to_string(ngrid),
          "  d = 0.0019*MAX(0, MIN(1, 20*MIN(MIN(x - " + a + ", " + b + " - x), MIN(y - " + a +
              ", " + b + " - y))))",
          "EXTRUSION z = 0, 0.37 + " + number(bend) + "*x^2, 0.37 + " + number(bend) +
              "*x^2 + d, 2.2",
          "  REGION 1 START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n  REGION 2 " +
              rectangle));
      const std::map<int, double> volumes = film.volumes();
      double total = 0;
      for (const auto& [region, volume] : volumes) total += volume;
      EXPECT_NEAR(total, 2.2, 1e-12);
      EXPECT_EQ(film.euler(), 1);
      EXPECT_EQ(shown.count("SHEET_LINK"), 0);
      // Each prism of the film stands on a triangle of its lower sheet and holds that
      // triangle's plan area times the mean gap at its corners.
      const CompMesh& mesh = film.problem.mesh;
      const auto gap = [&](const DPoint3& p) {
        return 0.0019 * std::max(0.0, std::min(1.0, 20 * std::min(std::min(p.x - x0, x1 - p.x),
                                                                  std::min(p.y - x0, x1 - p.y))));
      };
      std::map<std::array<int, 3>, int> faces;
      for (int cell = 1; cell <= mesh.cells(); ++cell) {
        if (!mesh.cell_live(cell) || mesh.CELLREG[cell] != 4) continue;
        for (int i = 1; i <= 4; ++i) {
          std::array<int, 3> face{};
          for (int j = 1, k = 0; j <= 4; ++j)
            if (j != i) face[k++] = mesh.NODIX[cell][j];
          std::ranges::sort(face);
          ++faces[face];
        }
      }
      double prisms = 0;
      for (const auto& [face, cells] : faces) {
        const DPoint3 &p = mesh.POS[face[0]], &q = mesh.POS[face[1]], &r = mesh.POS[face[2]];
        const bool lower = std::ranges::all_of(face, [&](int n) {
          const DPoint3& v = mesh.POS[n];
          return std::fabs(v.z - 0.37 - bend * v.x * v.x) < 1e-12;
        });
        if (cells != 1 || !lower) continue;
        const double area = std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) / 2;
        prisms += area * (gap(p) + gap(q) + gap(r)) / 3;
      }
      ASSERT_TRUE(volumes.contains(4));
      EXPECT_GT(prisms, 0);
      EXPECT_NEAR(volumes.at(4), prisms, 1e-12 * prisms);
    }
}

TEST(ExtrudedMesh, AFilmsVolumeFollowsItsThicknessWhereItRampsUpWithinAPlanCell) {
  // The film is 0.0019 thick inside a square of side w and ramps up to that over 0.05 from its
  // path: 0.0019 * 20 (w^3 - (w - 0.1)^3) / 6. Its cells span it from sheet to sheet, so across
  // each plan triangle its thickness is linear, and triangles as wide as the cells cut the ramp's
  // inner bend: the film would hold 20 to 80 % less. The ramp's corners bend inside triangles
  // whose segments stay straight. Triangles halved about the bend, rather than cut on it, shrink
  // in every direction, and the thick layers beside the film take their small sizes: twice the
  // cells of the model without the film, or more. On the coarse plan of NGRID 4 the last film's
  // ramp corners bend inside triangles whose segments are straight: judged by its segments alone,
  // the film would hold 1.2 % less.
  const struct {
    double x0, x1, bend;
    const char* select;
    double most_cells;  // against the model without the film
  } films[] = {{0.3, 0.6, 0.8, "", 1.75},
               {0.2, 0.8, 1.5, "", 1.75},
               {0.15, 0.55, 0.3, "", 1.75},
               {0.15, 0.55, 0.3, "ngrid = 4", 3}};
  for (const auto& [x0, x1, bend, select, most_cells] : films) {
    SCOPED_TRACE("from " + std::to_string(x0) + " to " + std::to_string(x1) + " " + select);
    const auto number = [](double v) { return std::to_string(v); };
    const std::string a = number(x0), b = number(x1);
    const auto model = [&](const std::string& d) {
      return extruded(select, "  d = " + d,
                      "EXTRUSION z = 0, 0.37 + " + number(bend) + "*x^2, 0.37 + " + number(bend) +
                          "*x^2 + d, 2.2",
                      "  REGION 1 START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n  "
                      "REGION 2 START (" +
                          a + ", " + a + ") LINE TO (" + b + ", " + a + ") TO (" + b + ", " + b +
                          ") TO (" + a + ", " + b + ") TO CLOSE");
    };
    const MeshedDomain film(model("0.0019*MAX(0, MIN(1, 20*MIN(MIN(x - " + a + ", " + b +
                                  " - x), MIN(y - " + a + ", " + b + " - y))))"));
    const std::map<int, double> volumes = film.volumes();
    double total = 0;
    for (const auto& [region, volume] : volumes) total += volume;
    EXPECT_NEAR(total, 2.2, 1e-12);
    EXPECT_EQ(film.euler(), 1);
    const double w = x1 - x0, exact = 0.0019 * 20 * (std::pow(w, 3) - std::pow(w - 0.1, 3)) / 6;
    ASSERT_TRUE(volumes.contains(4));
    EXPECT_NEAR(volumes.at(4), exact, 0.005 * exact);
    const MeshedDomain without(model("0"));
    EXPECT_LT(film.problem.mesh.live_cells(), most_cells * without.problem.mesh.live_cells());
  }
}

TEST(ExtrudedMesh, AFilmPinchingOutAlongAPathInsideALaterRegionKeepsItsVolume) {
  // Region 3 covers the corner of the film's square (0.2, 0.6)^2, so the film's rim there is the
  // path of region 2 inside region 3, with region 3 on both sides. Of the film, region 3 holds
  // 0.0019 (0.25^2 - 0.25 h + h^2 / 3) with the ramp h = 0.05, and region 2 the rest of
  // 0.0019 (0.4^2 - 0.8 h + 4 h^2 / 3). Plan triangles across that rim spread the film beyond it:
  // 2 % more in region 3.
  const double h = 0.05, inside = 0.0019 * (0.25 * 0.25 - 0.25 * h + h * h / 3);
  const double whole = 0.0019 * (0.16 - 0.8 * h + 4 * h * h / 3);
  const MeshedDomain film(extruded(
      "ngrid = 4",
      "  d = 0.0019*MAX(0, MIN(1, 20*MIN(MIN(x - 0.2, 0.6 - x), MIN(y - 0.2, 0.6 - y))))",
      "EXTRUSION z = 0, 0.37 + 0.8*x^2, 0.37 + 0.8*x^2 + d, 1.3",
      "  REGION 1 START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
      "  REGION 2 START (0.2, 0.2) LINE TO (0.6, 0.2) TO (0.6, 0.6) TO (0.2, 0.6) TO CLOSE\n"
      "  REGION 3 START (0.35, 0.35) LINE TO (0.85, 0.35) TO (0.85, 0.85) TO (0.35, 0.85) TO "
      "CLOSE"));
  const std::map<int, double> volumes = film.volumes();
  double total = 0;
  for (const auto& [region, volume] : volumes) total += volume;
  EXPECT_NEAR(total, 1.3, 1e-12);
  EXPECT_EQ(film.euler(), 1);
  ASSERT_TRUE(volumes.contains(5) && volumes.contains(6));
  EXPECT_FALSE(volumes.contains(4));
  EXPECT_NEAR(volumes.at(5), whole - inside, 0.005 * (whole - inside));
  EXPECT_NEAR(volumes.at(6), inside, 0.005 * inside);
}

TEST(ExtrudedMesh, ALimitedRegionOverAnEarlierOneLeavesItsPathAWallInTheOtherLayers) {
  // Region 3 is present in layer 1 only and covers the corner of region 2, so in layer 2 region
  // 2's path inside it parts region 2 from region 1, though region 3 lies on both sides in plan.
  const MeshedDomain layered(extruded(
      "ngrid = 4", "", "EXTRUSION z = 0, 1, 2",
      "  REGION 1 START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
      "  REGION 2 START (0.2, 0.2) LINE TO (0.6, 0.2) TO (0.6, 0.6) TO (0.2, 0.6) TO CLOSE\n"
      "  LIMITED REGION 3 LAYER 1\n"
      "  START (0.35, 0.35) LINE TO (0.85, 0.35) TO (0.85, 0.85) TO (0.35, 0.85) TO CLOSE"));
  const std::map<int, double> volumes = layered.volumes();
  const std::map<int, double> exact = {
      {1, 1 - 0.16 - 0.25 + 0.0625}, {2, 0.16 - 0.0625}, {3, 0.25}, {4, 0.84}, {5, 0.16}};
  for (const auto& [compartment, volume] : exact) {
    ASSERT_TRUE(volumes.contains(compartment)) << compartment;
    EXPECT_NEAR(volumes.at(compartment), volume, 1e-12) << compartment;
  }
  EXPECT_EQ(layered.euler(), 1);
}

TEST(ExtrudedMesh, AnExcludeLimitedToOneLayerLeavesTheOthersWhole) {
  // No region fills the exclude's patch in plan, but region 1 fills it in layer 2.
  const MeshedDomain layered(
      extruded("ngrid = 4", "", "EXTRUSION z = 0, 1, 2",
               "  REGION 1 START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
               "  LIMITED EXCLUDE 2 LAYER 1\n"
               "  START (0.2, 0.2) LINE TO (0.6, 0.2) TO (0.6, 0.6) TO (0.2, 0.6) TO CLOSE"));
  const std::map<int, double> volumes = layered.volumes();
  ASSERT_TRUE(volumes.contains(1) && volumes.contains(3));
  EXPECT_NEAR(volumes.at(1), 0.84, 1e-12);
  EXPECT_NEAR(volumes.at(3), 1, 1e-12);
  EXPECT_EQ(layered.euler(), 1);
}

TEST(ExtrudedMesh, AFilmWhoseOnlyWallStandsWhereItsLayerIsThickIsLinkedFromItsRim) {
  // The middle layer is 0.0319 thick at the wall x = 0, thins to a film 0.0019 thick by x = 0.2,
  // and pinches out along the film region's three other sides. No prism can be linked from a wall
  // so much thicker than the film: the film starts from its rim, where its sheets meet, as one
  // without walls does. The front alone cannot close it, on any plan.
  for (const int ngrid : {3, 4}) {
    SCOPED_TRACE(ngrid);
    const RecordingFrontEnd shown;
    const MeshedDomain film(extruded(
        "ngrid = " + std::to_string(ngrid),
        "  d = MAX(0, MIN(1, 20*MIN(MIN(0.8 - x, y - 0.2), 0.8 - y)))*(0.0019 + "
        "0.03*MAX(0, 1 - x/0.2))",
        "EXTRUSION z = 0, 0.37 + 1.5*x^2, 0.37 + 1.5*x^2 + d, 2.2",
        "  REGION 1 START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
        "  REGION 2 START (0, 0.2) LINE TO (0.8, 0.2) TO (0.8, 0.8) TO (0, 0.8) TO CLOSE"));
    const std::map<int, double> volumes = film.volumes();
    double total = 0;
    for (const auto& [region, volume] : volumes) total += volume;
    EXPECT_NEAR(total, 2.2, 1e-12);
    ASSERT_TRUE(volumes.contains(4));
    EXPECT_GT(volumes.at(4), 0);
    EXPECT_EQ(film.euler(), 1);
    EXPECT_EQ(shown.count("SHEET_LINK"), 0);
  }
}

TEST(ExtrudedMesh, APrismThatAPinchOutPartsIsFilledWhole) {
  // Where a layer rises from nothing along a line, and in a stack of uneven thin layers on a bent
  // surface, an earlier cell of a prism closes onto a leg that the front already has and parts
  // the front there: the prism's last cell then stands on copies of its corners.
  const struct {
    const char* extrusion;
    const char* regions;
    double volume;
  } models[] = {{"z = 0, 0.35, 0.35 + 0.09*MAX(0, x - 0.8)",
                 "  REGION 1 START (0, 0) LINE TO (0.8, 0) TO (0.8, 1) TO (0, 1) TO CLOSE\n"
                 "  REGION 2 START (0.8, 0) LINE TO (1, 0) TO (1, 1) TO (0.8, 1) TO CLOSE",
                 0.35 + 0.09 * 0.2 * 0.2 / 2},
                {"z = 0, 0.96 + 0.44*x^2, 0.976 + 0.0161*y + 0.44*x^2, 1.0331 + 0.44*x^2, "
                 "1.0641 + 0.0482*y + 0.44*x^2, 1.1141 + 0.0012*y + 0.44*x^2, 2.3653",
                 "  REGION 1 START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE", 2.3653}};
  for (const auto& [extrusion, regions, exact] : models) {
    SCOPED_TRACE(extrusion);
    const RecordingFrontEnd shown;
    const MeshedDomain layers(
        extruded("ngrid = 8", "", std::string("EXTRUSION ") + extrusion, regions));
    double total = 0;
    for (const auto& [region, volume] : layers.volumes()) total += volume;
    EXPECT_NEAR(total, exact, 1e-12);
    EXPECT_EQ(layers.euler(), 1);
    EXPECT_EQ(shown.count("SHEET_LINK"), 0);
  }
}

/// The least q of the cells of one compartment.
double least_q_in(const CompMesh& mesh, int region) {
  double least = 1e300;
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (!mesh.cell_live(cell) || mesh.CELLREG[cell] != region) continue;
    DPoint3 p[4];
    for (int i = 0; i < 4; ++i) p[i] = mesh.corner(cell, i + 1);
    double squares = 0;
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j) squares += dot(p[i] - p[j], p[i] - p[j]);
    const double v = dot(p[1] - p[0], cross(p[2] - p[0], p[3] - p[0])) / 6;
    least = std::min(least, 6 * std::sqrt(2.0) * v / std::pow(squares / 6, 1.5));
  }
  return least;
}

TEST(ExtrudedMesh, CellsBesideAnUnevenThinLayerAreNoWiderThanAspectTimesItsThickness) {
  // The middle layer is 0.02 thick at x = 0 and 0.22 at x = 1, so it is neither pinched nor
  // thin and even: along x = 0 its sides are at most ASPECT times 0.02. A huge ASPECT leaves
  // them at the largest cell, and the layer's cells there are far flatter. The bottom surface
  // is no surface of that layer and keeps its cells.
  struct Outcome {
    double longest = 0, least_q = 0, bottom_longest = 0;
    int cells = 0;
  };
  const auto mesh_with = [](const std::string& select) {
    const MeshedDomain box(extruded(select, "", "EXTRUSION z = 0, 0.5, 0.52 + 0.2*x, 1",
                                    "  REGION 1 START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) "
                                    "TO CLOSE"));
    const CompMesh& mesh = box.problem.mesh;
    // The longest side along x = 0 on a surface, from consecutive nodes by y.
    const auto longest_at = [&mesh](double z) {
      std::vector<double> ys;
      for (int n = 1; n <= mesh.nodes(); ++n)
        if (mesh.node_live(n) && mesh.POS[n].x == 0 && mesh.POS[n].z == z)
          ys.push_back(mesh.POS[n].y);
      std::ranges::sort(ys);
      double longest = 0;
      for (std::size_t k = 1; k < ys.size(); ++k) longest = std::max(longest, ys[k] - ys[k - 1]);
      return longest;
    };
    Outcome outcome;
    outcome.longest = longest_at(0.5);
    outcome.bottom_longest = longest_at(0);
    outcome.least_q = least_q_in(mesh, 2);
    outcome.cells = mesh.live_cells();
    const std::map<int, double> volumes = box.volumes();
    EXPECT_NEAR(volumes.at(2), 0.02 + 0.1, 1e-12) << select;
    EXPECT_EQ(box.euler(), 1) << select;
    return outcome;
  };
  const Outcome bounded = mesh_with("");
  const Outcome unbounded = mesh_with("aspect = 1000");
  std::printf(
      "thin layer: longest side %.4f, least q %.4f, %d cells; without the bound %.4f, "
      "%.4f, %d\n",
      bounded.longest, bounded.least_q, bounded.cells, unbounded.longest, unbounded.least_q,
      unbounded.cells);
  EXPECT_LE(bounded.longest, 1.2 * 2 * 0.02);
  EXPECT_GT(unbounded.longest, 2 * bounded.longest);
  EXPECT_GT(bounded.least_q, unbounded.least_q);
  EXPECT_EQ(bounded.bottom_longest, unbounded.bottom_longest);
}

TEST(ExtrudedMesh, APeriodicEdgeBesideAnUnevenThinLayerIsBoundedLikeAnyOther) {
  // The middle layer is 0.02 thick along y = 0 and y = 1, which are periodic images, and up to
  // 0.07 inside: along those edges its sides are at most ASPECT times 0.02.
  const MeshedDomain box(extruded("", "", "EXTRUSION z = 0, 0.5, 0.52 + 0.2*x*y*(1 - y), 1",
                                  "  REGION 1 START (0, 0) LINE TO (1, 0) TO (1, 1) "
                                  "PERIODIC (x, y - 1) LINE TO (0, 1) LINE TO CLOSE"));
  const CompMesh& mesh = box.problem.mesh;
  for (const double y : {0.0, 1.0}) {
    std::vector<double> xs;
    for (int n = 1; n <= mesh.nodes(); ++n)
      if (mesh.node_live(n) && mesh.POS[n].y == y && mesh.POS[n].z == 0.5)
        xs.push_back(mesh.POS[n].x);
    std::ranges::sort(xs);
    ASSERT_GT(xs.size(), 1u);
    for (std::size_t k = 1; k < xs.size(); ++k)
      EXPECT_LE(xs[k] - xs[k - 1], 1.2 * 2 * 0.02) << "y = " << y << ", x = " << xs[k];
  }
  EXPECT_EQ(box.euler(), 1);
}

}  // namespace
}  // namespace quorvex
