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
#include "engine/meshgen/step/mesh_step.h"
#include "engine/problem/run_setup.h"
#include "tests/engine/meshgen/meshed_domain.h"
#include "tests/engine/script/parsed_script.h"
#include "tests/support/captured_log.h"
#include "tests/support/recording_front_end.h"
#include "tests/support/region_volumes.h"

namespace quorvex {
namespace {

constexpr const char* kSlab = R"(TITLE 'slab'
COORDINATES cartesian3
SELECT ngrid = 4
VARIABLES u
EQUATIONS
  u: div(grad(u)) = 0
EXTRUSION z = 0, 0.5, 1.5
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (2, 0) TO (2, 1) TO (0, 1) TO CLOSE
  REGION 2
    START (1, 0) LINE TO (2, 0) TO (2, 1) TO (1, 1) TO CLOSE)";

TEST(ExtrudedMesh, TwoLayersOfTwoRegionsGiveFourCompartments) {
  const MeshedDomain slab(kSlab);
  // Compartments are numbered (layer - 1) * 2 + region.
  const std::map<int, double> volumes = slab.volumes();
  const std::map<int, double> expected{{1, 0.5}, {2, 0.5}, {3, 1}, {4, 1}};
  ASSERT_EQ(volumes.size(), expected.size());
  for (const auto& [region, volume] : expected) EXPECT_NEAR(volumes.at(region), volume, 1e-12);
  EXPECT_EQ(slab.euler(), 1);
  const domain& layered = *slab.problem.domain;
  EXPECT_EQ(layered.dimension, 3);
  EXPECT_EQ(layered.regions.size(), 4);
  // Every face of the layered domain bounds a compartment, and the middle surface two.
  for (const Face& face : layered.faces) {
    EXPECT_TRUE(face.below || face.above);
    if (face.shape == FaceShape::surface && face.layer == 2) {
      EXPECT_TRUE(face.below && face.above);
    }
  }
}

TEST(ExtrudedMesh, AVoidInTheMiddleLayerIsACavity) {
  const MeshedDomain pocket(R"(TITLE 'pocket'
COORDINATES cartesian3
SELECT ngrid = 4
VARIABLES u
EQUATIONS
  u: div(grad(u)) = 0
EXTRUSION z = 0, 1, 2, 3
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (3, 0) TO (3, 3) TO (0, 3) TO CLOSE
  REGION 2
    LAYER 2 VOID
    START (1, 1) LINE TO (2, 1) TO (2, 2) TO (1, 2) TO CLOSE)");
  double total = 0;
  for (const auto& [region, volume] : pocket.volumes()) total += volume;
  EXPECT_NEAR(total, 26, 1e-9);
  EXPECT_EQ(pocket.euler(), 2);
  EXPECT_TRUE(pocket.problem.domain->regions[4].layervoid);
}

TEST(ExtrudedMesh, ALayersMeshControlSizesItsCells) {
  // Inside the upper layer the size is at most 0.15; the lower one grows to the size of NGRID
  // away from the surfaces, which all copy the finest.
  const MeshedDomain slab(R"(TITLE 'slab'
COORDINATES cartesian3
SELECT ngrid = 4
VARIABLES u
EQUATIONS
  u: div(grad(u)) = 0
EXTRUSION z = 0, 1, 2
BOUNDARIES
  REGION 1
    LAYER 2 MESH_SPACING = 0.15
    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE)");
  const std::map<int, double> volumes = slab.volumes();
  ASSERT_EQ(volumes.size(), 2u);
  EXPECT_NEAR(volumes.at(1), 1, 1e-12);
  EXPECT_NEAR(volumes.at(2), 1, 1e-12);
  std::map<int, int> cells;
  for (int cell = 1; cell <= slab.problem.mesh.cells(); ++cell)
    if (slab.problem.mesh.cell_live(cell)) ++cells[slab.problem.mesh.CELLREG[cell]];
  EXPECT_LT(slab.longest_legs().at(2), 2 * 0.15);
  EXPECT_GT(cells.at(2), cells.at(1));
  EXPECT_EQ(slab.euler(), 1);
}

TEST(ExtrudedMesh, AColumnStoodUprightIsDividedAsOneLyingDown) {
  // The cell size is the largest extent over NGRID, heights included: a 1 x 1 x 10 column gets
  // cells about as large as a 10 x 1 x 1 bar does, not a tenth of that.
  const auto cells_of = [](const std::string& width, const std::string& height) {
    const std::string outline =
        "START (0, 0) LINE TO (" + width + ", 0) TO (" + width + ", 1) TO (0, 1) TO CLOSE";
    const MeshedDomain box(R"(TITLE 'box'
COORDINATES cartesian3
SELECT ngrid = 10
VARIABLES u
EQUATIONS
  u: div(grad(u)) = 0
EXTRUSION z = 0, )" + height +
                           "\nBOUNDARIES\n  REGION 1\n    " + outline);
    EXPECT_NEAR(box.volumes().at(1), 10, 1e-9);
    EXPECT_EQ(box.euler(), 1);
    return box.problem.mesh.live_cells();
  };
  const int column = cells_of("1", "10"), bar = cells_of("10", "1");
  EXPECT_LT(column, 2 * bar) << column << " " << bar;
  EXPECT_LT(bar, 2 * column) << column << " " << bar;
}

TEST(ExtrudedMesh, ANarrowGapRefinesThePlanToATenthOfTheLargestCell) {
  // The corner of the triangle is 0.003 from the square, so ASPECT 2 asks for 0.006 there; in an
  // extrusion proximity stops at a tenth of the largest cell, 1.3 / 5 here.
  const MeshedDomain blocks(R"(TITLE 'gap'
COORDINATES cartesian3
SELECT ngrid = 5
VARIABLES u
EQUATIONS
  u: div(grad(u)) = 0
EXTRUSION z = 0, 0.3
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
  REGION 2
    START (0.5, 1.003) LINE TO (0.7, 1.3) TO (0.3, 1.3) TO CLOSE)");
  EXPECT_NEAR(blocks.volumes().at(1), 0.3, 1e-9);
  EXPECT_NEAR(blocks.volumes().at(2), 0.3 * 0.4 * 0.297 / 2, 1e-9);
  const double floor = 0.1 * 1.3 / 5;
  const SizeField& field = blocks.problem.domain_spec.size_field;
  for (const DPoint3& at : {DPoint3{0.5, 1, 0}, DPoint3{0.501, 1, 0}, DPoint3{0.5, 1.003, 0}}) {
    EXPECT_GE(field(at), floor * (1 - 1e-9)) << at.x << " " << at.y;
    EXPECT_LE(field(at), floor * 1.1) << at.x << " " << at.y;
  }
}

TEST(ExtrudedMesh, ThePlanGrowsFromSmallEdgesAtGrow3) {
  // A corner cut of 0.07 asks for small sides; away from it the plan's size grows at GROW3, the
  // growth of a volume, whatever GROW2 says.
  const auto sizes_with = [](const std::string& select) {
    const MeshedDomain plate(R"(TITLE 'cut corner'
COORDINATES cartesian3
SELECT ngrid = 4 )" + select +
                             R"(
VARIABLES u
EQUATIONS
  u: div(grad(u)) = 0
EXTRUSION z = 0, 0.5
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (2, 0) TO (2, 2) TO (0.05, 2) TO (0, 1.95) TO CLOSE)");
    EXPECT_NEAR(plate.volumes().at(1), 0.5 * (4 - 0.05 * 0.05 / 2), 1e-9);
    const SizeField& field = plate.problem.domain_spec.size_field;
    std::vector<double> sizes;
    for (const DPoint3& at : {DPoint3{0, 1.7, 0}, DPoint3{0.3, 2, 0}, DPoint3{0, 1.4, 0}})
      sizes.push_back(field(at));
    return sizes;
  };
  const std::vector<double> plain = sizes_with("");
  const std::vector<double> grow2 = sizes_with("grow2 = 0.6");
  const std::vector<double> grow3 = sizes_with("grow3 = 0.6");
  for (std::size_t k = 0; k < plain.size(); ++k) {
    EXPECT_EQ(grow2[k], plain[k]) << k;
    EXPECT_GT(grow3[k], 1.2 * plain[k]) << k;
  }
}

/// The script error that meshing the script raises.
RTException meshing_error(const std::string& text) {
  const testing_support::CapturedLog quiet;
  return testing_support::raised_by([&] {
    ParsedScript script(text);
    if (!script.error.empty()) Parse_Error_unlocated(script.error);
    control::apply_selects(script.problem);
    control::order_selection(script.problem);
    control::sizes(script.problem);
    script.problem.order_in_force = script.problem.geometry_order = 1;
    script.problem.mesh.set_basis(3, 1, 1);
    build_mesh(script.problem, TransferredMeshes{}, MeshPictures::none());
  });
}

TEST(ExtrudedMesh, SurfacesThatCannotBoundLayersAreScriptErrors) {
  const struct {
    const char* definitions;
    const char* extrusion;
    const char* regions;
    const char* message;
    const char* region1 = "START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE";
  } cases[] = {
      {"", "PERIODIC EXTRUSION z = 0, 1 + 0.1*x", "",
       "Periodic extrusion needs parallel end surfaces"},
      {"", "EXTRUSION z = 0, x - 0.5", "", "Surfaces 1 and 2 are crossed at ("},
      // Listed top down.
      {"", "EXTRUSION z = 1, 0", "", "Surfaces 1 and 2 are crossed at ("},
      {"", "EXTRUSION z = 0, 1 + 1e200*1e200*x", "", "Surface 2 cannot be evaluated at ("},
      {"top = 1\n", "EXTRUSION z = 0, top",
       "REGION 2 top = 2 START (0.5, 0) LINE TO (1, 0) TO (1, 1) TO (0.5, 1) TO CLOSE",
       "Surface 2 is discontinuous at ("},
      {"", "EXTRUSION z = 0, 1", "", "The domain is empty"},
      // Pinched over half the square: the rim of the pinch-out, x = 0.5, is no plan edge.
      {"", "EXTRUSION z = 0, MAX(0, x - 0.5)", "", "Surfaces 1 and 2 meet inside a region at ("},
      // Pinched along a strip a fifth wide at x = 0: more than a tenth of the region, however
      // coarse the plan, whose points need not fall in the strip.
      {"", "EXTRUSION z = 0, MAX(0, x - 0.2)", "", "Surfaces 1 and 2 meet inside a region at ("},
      // Pinched only on the lower half of the edge x = 0.5 between two regions.
      {"", "EXTRUSION z = 0, ABS(x - 0.5) + MAX(0, y - 0.5)",
       "REGION 2 START (0.5, 0) LINE TO (1, 0) TO (1, 1) TO (0.5, 1) TO CLOSE",
       "Surfaces 1 and 2 meet inside a region at ("},
      // Walls over a periodic side meet their images only where every surface repeats too: the
      // middle surface stands at 2 on the left side and 1.5 on the right.
      {"", "EXTRUSION z = 0, 2 - 0.5*x, 3", "", "Periodic boundary has no matching image at (",
       "START (0, 0) LINE TO (1, 0) PERIODIC (x - 1, y) LINE TO (1, 1) LINE TO (0, 1) TO CLOSE"},
      {"", "EXTRUSION z = 0, 2 - 2.5*((x - 0.3)^2 + (y - 0.5)^2), 2", "",
       "Periodic boundary has no matching image at (",
       "START (0, 0) LINE TO (1, 0) ANTIPERIODIC (x - 1, y) LINE TO (1, 1) LINE TO (0, 1) TO "
       "CLOSE"},
  };
  for (const auto& c : cases) {
    const bool empty = std::string(c.message) == "The domain is empty";
    const std::string text = std::string("TITLE 'faulty'\nCOORDINATES cartesian3\n") +
                             "SELECT ngrid = 4\nVARIABLES u\nDEFINITIONS\n" + c.definitions +
                             "EQUATIONS\n  u: div(grad(u)) = 0\n" + c.extrusion +
                             "\nBOUNDARIES\n  REGION 1 " + (empty ? "LAYER 1 VOID " : "") +
                             c.region1 + "\n  " + c.regions;
    const RTException error = meshing_error(text);
    EXPECT_TRUE(error.message.starts_with(c.message)) << c.message << ": " << error.message;
    // Each is shown where the script says what it is about: the boundary with no image where it
    // is declared, the empty domain at its region, the others at the extrusion.
    const bool at_region = empty || std::string(c.message).starts_with("Periodic boundary");
    const int line = (at_region ? 10 : 8) + (*c.definitions ? 1 : 0);
    EXPECT_TRUE(error.location && error.location->start_line == line)
        << c.message << " at line " << (error.location ? error.location->start_line : -1);
    // A list of surfaces written top down is told its order.
    if (std::string(c.message).starts_with("Surfaces")) {
      const bool top_down = std::string(c.extrusion) == "EXTRUSION z = 1, 0";
      EXPECT_EQ(error.message.ends_with("\nSurface 2 lies below surface 1 everywhere: an EXTRUSION "
                                        "lists its surfaces from the bottom up."),
                top_down)
          << error.message;
    }
  }
}

// An exclude may be on top in some layers only: it is refused where it would cut nothing in every
// layer that it is in, under the regions written after it or over none. So is a FEATURE wholly
// outside the plan's regions.
TEST(ExtrudedMesh, AnExcludeThatCutsNothingInEveryLayerOrAFeatureOutsideIsRefusedAtIt) {
  const std::string square =
      "START (0.5, 0.5) LINE TO (1.5, 0.5) TO (1.5, 1.5) TO (0.5, 1.5) TO "
      "CLOSE\n";
  const std::string wider =
      "START (0.2, 0.2) LINE TO (1.8, 0.2) TO (1.8, 1.8) TO (0.2, 1.8) TO "
      "CLOSE\n";
  const std::string covered =
      "EXCLUDE 2 \"hole\" cuts nothing: the regions written after it cover all of it\n"
      "Write the EXCLUDE after the regions that it cuts its hole from.";
  const struct {
    std::string regions;
    std::string message;  // empty when the mesh is made
  } cases[] = {
      {"  EXCLUDE 'hole' " + square + "  REGION 2 " + wider, covered},
      // The region covers it in the lower layer only, so it cuts the upper one.
      {"  EXCLUDE 'hole' " + square + "  LIMITED REGION 2 LAYER 1 " + wider, ""},
      {"  LIMITED EXCLUDE 'hole' LAYER 2 " + square + "  LIMITED REGION 2 LAYER 2 " + wider,
       covered},
      {"  LIMITED REGION 2 LAYER 1 " + wider + "  LIMITED EXCLUDE 'hole' LAYER 2 " + square, ""},
      {"  EXCLUDE 'far' START (3, 0) LINE TO (4, 0) TO (4, 1) TO CLOSE\n",
       "EXCLUDE 2 \"far\" cuts nothing: it lies outside every region\n"
       "Draw the EXCLUDE inside a region written before it."},
      {"  FEATURE 'cut' START (3, 0) LINE TO (4, 1)\n",
       "FEATURE 2 \"cut\" lies wholly outside the domain\n"
       "A FEATURE divides the mesh only where it runs inside a region."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.regions);
    const std::string text =
        "TITLE 'cut'\nCOORDINATES cartesian3\nSELECT ngrid = 4\nVARIABLES u\nEQUATIONS\n"
        "  u: div(grad(u)) = 0\nEXTRUSION z = 0, 1, 2\nBOUNDARIES\n  REGION 1\n"
        "    START (0, 0) LINE TO (2, 0) TO (2, 2) TO (0, 2) TO CLOSE\n" +
        c.regions;
    if (c.message.empty()) {
      const MeshedDomain meshed(text);
      EXPECT_GT(meshed.problem.mesh.live_cells(), 0);
      continue;
    }
    const RTException error = meshing_error(text);
    EXPECT_EQ(error.message, c.message);
    EXPECT_TRUE(error.location && error.location->start_line == 11);
  }
}

// A plan boundary that would take tens of millions of nodes, far more than an extruded mesh on it
// could hold, is refused while its sizes are sampled, before it fills the memory. The message
// names the bound that refused it. Over a curved surface, a spacing that vanishes into rounding at
// a point of an edge is refused as the plan's edges are divided.
TEST(ExtrudedMesh, APlanBoundaryOfMillionsOfNodesIsRefusedAtOnce) {
  const char* square = "(0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1)";
  const struct {
    const char* select;
    const char* top;
    const char* spacing;
    const char* plan;
    const char* message;
  } cases[] = {
      {"", "1", "1e-7", square,
       "Boundary needs more than CELL_LIMIT nodes\n"
       "The plan of an extrusion takes at most 1000000 boundary nodes"},
      {"SELECT CELL_LIMIT = 1000\n", "1", "1e-4", square,
       "Boundary needs more than CELL_LIMIT nodes"},
      {"SELECT CELL_LIMIT = 300000\n", "1 + 0.1*x^2", "1e-17 + 100*((x-0.3)^2 + (y+1)^2)",
       "(-1, -1) LINE TO (1, -1) TO (1, 1) TO (-1, 1)",
       "Boundary needs more than CELL_LIMIT nodes"},
  };
  for (const auto& c : cases) {
    const RTException error =
        meshing_error(std::string("TITLE 'fine'\nCOORDINATES cartesian3\n") + c.select +
                      "VARIABLES u\nEQUATIONS\n  u: div(grad(u)) = 0\nEXTRUSION z = 0, " + c.top +
                      "\nBOUNDARIES\n  REGION 1 MESH_SPACING = " + c.spacing + "\n    START " +
                      c.plan + " TO CLOSE");
    EXPECT_EQ(error.message, c.message) << c.spacing;
  }
}

/// The faces of the cells (of `region`, or of all) that lie in the plane at `z`: their area, and
/// the volume of the prisms on them whose tops run linearly between `height` at their corners.
struct Prisms {
  double base = 0, volume = 0;
};
Prisms prisms_on(const CompMesh& mesh, double z, double (*height)(const DPoint3&), int region = 0) {
  Prisms sum;
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (!mesh.cell_live(cell) || (region && mesh.CELLREG[cell] != region)) continue;
    for (int k = 1; k <= 4; ++k) {
      const DPoint3& a = mesh.corner(cell, kFaceCorners[k][0]);
      const DPoint3& b = mesh.corner(cell, kFaceCorners[k][1]);
      const DPoint3& e = mesh.corner(cell, kFaceCorners[k][2]);
      if (a.z != z || b.z != z || e.z != z) continue;
      const double area = norm(cross(b - a, e - a)) / 2;
      sum.base += area;
      sum.volume += area * (height(a) + height(b) + height(e)) / 3;
    }
  }
  return sum;
}

TEST(ExtrudedMesh, ALayerThatVanishesAtAPointOrOnANarrowStripStillMeshes) {
  // The layer's rim is no path in either, but it has no thickness at fewer than a tenth of the
  // samples: one at the centre, none in a strip a tenth wide. The cells fill the prisms over the
  // bottom's triangles, whose tops run linearly between the heights at their corners. Only
  // triangles wholly where the layer has no thickness carry none, and those lie in the strip.
  const struct {
    const char* top;
    double (*height)(const DPoint3&);
    double pinched;  ///< the area where the layer has no thickness
  } cases[] = {
      {"(x - 0.5)^2 + (y - 0.5)^2",
       [](const DPoint3& p) { return (p.x - 0.5) * (p.x - 0.5) + (p.y - 0.5) * (p.y - 0.5); }, 0},
      {"MAX(0, x - 0.1)", [](const DPoint3& p) { return std::max(0.0, p.x - 0.1); }, 0.1},
  };
  for (const auto& c : cases) {
    const MeshedDomain layer(R"(TITLE 'thin'
COORDINATES cartesian3
SELECT ngrid = 4
VARIABLES u
EQUATIONS
  u: div(grad(u)) = 0
EXTRUSION z = 0, )" + std::string(c.top) +
                             R"(
BOUNDARIES
  REGION 1 START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE)");
    const Prisms bottom = prisms_on(layer.problem.mesh, 0, c.height);
    double total = 0;
    for (const auto& [region, volume] : layer.volumes()) total += volume;
    EXPECT_LE(bottom.base, 1 + 1e-12) << c.top;
    EXPECT_GE(bottom.base, 1 - c.pinched - 1e-12) << c.top;
    EXPECT_NEAR(total, bottom.volume, 1e-12) << c.top;
  }
}

TEST(ExtrudedMesh, ALayerThinnedToNothingOverSmallDiscsMeetsNoCellsItCannotMatch) {
  // The top layer has no thickness over the discs, which are too small to be pinched out, so
  // their rims are no paths. Plan nodes and sides in a disc that no triangle without thickness
  // bounds are where the layer's parts touch: at a point, with the faces of the bottom and the
  // top each round it, or along a side with four faces, two of each part. The front must keep
  // the parts apart there, also once its repairs have joined copies of such a node.
  const struct {
    const char* thickness;
    double (*height)(const DPoint3&);
    std::vector<int> ngrids;
  } cases[] = {
      {"MAX(0, (x - 0.5)^2 + (y - 0.5)^2 - 0.0225)",
       [](const DPoint3& p) {
         return std::max(0.0, (p.x - 0.5) * (p.x - 0.5) + (p.y - 0.5) * (p.y - 0.5) - 0.0225);
       },
       {5, 6, 7}},
      {"MAX(0, MIN((x - 0.3)^2 + (y - 0.3)^2 - 0.0064, (x - 0.7)^2 + (y - 0.65)^2 - 0.01))",
       [](const DPoint3& p) {
         return std::max(0.0,
                         std::min((p.x - 0.3) * (p.x - 0.3) + (p.y - 0.3) * (p.y - 0.3) - 0.0064,
                                  (p.x - 0.7) * (p.x - 0.7) + (p.y - 0.65) * (p.y - 0.65) - 0.01));
       },
       {6, 8, 10}},
  };
  for (const auto& c : cases)
    for (const int ngrid : c.ngrids) {
      SCOPED_TRACE(std::string(c.thickness) + " ngrid " + std::to_string(ngrid));
      const RecordingFrontEnd shown;
      const MeshedDomain layers(
          "TITLE 'thin'\nCOORDINATES cartesian3\nSELECT ngrid = " + std::to_string(ngrid) +
          "\nVARIABLES u\nEQUATIONS\n  u: div(grad(u)) = 0\nEXTRUSION z = 0, 1, 1 + " +
          c.thickness +
          "\nBOUNDARIES\n  REGION 1 START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE");
      // Over each triangle of the middle surface, the top layer is the prism whose top runs
      // linearly between the heights at its corners.
      const Prisms middle = prisms_on(layers.problem.mesh, 1, c.height, 1);
      const std::map<int, double> volumes = layers.volumes();
      EXPECT_NEAR(middle.base, 1, 1e-12);
      EXPECT_NEAR(volumes.at(1), 1, 1e-12);
      EXPECT_NEAR(volumes.at(2), middle.volume, 1e-12);
      EXPECT_EQ(layers.euler(), 1);
      EXPECT_EQ(shown.count("CAN'T MATCH PRIOR CELLS"), 0);
    }
}

/// The live node at a point, or 0.
int node_at(const CompMesh& mesh, const DPoint3& point) {
  for (int n = 1; n <= mesh.nodes(); ++n)
    if (mesh.node_live(n) && norm(mesh.POS[n] - point) < 1e-12) return n;
  return 0;
}

TEST(ExtrudedMesh, AnEdgesMeshControlInALayerOrOnASurfaceDividesIt) {
  // The bottom edge asks for 0.1 in the upper layer, the right edge for 0.1 on the top; NGRID
  // alone would give it about four sides.
  const MeshedDomain slab(R"(TITLE 'edges'
COORDINATES cartesian3
SELECT ngrid = 4
VARIABLES u
EQUATIONS
  u: div(grad(u)) = 0
EXTRUSION z = 0, 0.5, 1
BOUNDARIES
  REGION 1
    START (0, 0) LAYER 2 MESH_SPACING = 0.1 LINE TO (1, 0)
    SURFACE 3 MESH_SPACING = 0.1 LINE TO (1, 1)
    LINE TO (0, 1) TO CLOSE)");
  const CompMesh& mesh = slab.problem.mesh;
  int bottom = 0, right = 0;
  for (int n = 1; n <= mesh.nodes(); ++n) {
    if (!mesh.node_live(n)) continue;
    const DPoint3& p = mesh.POS[n];
    bottom += p.y == 0 && p.z == 0.5;
    right += p.x == 1 && p.z == 1;
  }
  EXPECT_GE(bottom, 10);
  EXPECT_GE(right, 10);
  EXPECT_NEAR(slab.volumes().at(1) + slab.volumes().at(2), 1, 1e-12);
  EXPECT_EQ(slab.euler(), 1);
}

TEST(ExtrudedMesh, NodePointsAreNodesOfTheVolumeOrOfEverySurface) {
  const std::string script = R"(TITLE 'points'
COORDINATES cartesian3
SELECT ngrid = 4
VARIABLES u
EQUATIONS
  u: div(grad(u)) = 0
EXTRUSION z = 0, 1
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
    NODE POINT (0.37, 0.41, 0.53)
    NODE POINT (0.61, 0.3))";
  const MeshedDomain cube(script);
  const CompMesh& mesh = cube.problem.mesh;
  const int inner = node_at(mesh, {0.37, 0.41, 0.53});
  ASSERT_TRUE(inner);
  EXPECT_EQ(mesh.NODEKIND[inner], NodeKind::joint);
  EXPECT_FALSE(mesh.NODECELLS[inner].empty());
  EXPECT_TRUE(node_at(mesh, {0.61, 0.3, 0}));
  EXPECT_TRUE(node_at(mesh, {0.61, 0.3, 1}));
  EXPECT_FALSE(node_at(mesh, {0.37, 0.41, 0}));
  // Each is a joint of the layered domain, in the volume or on one surface.
  const domain& layered = *cube.problem.domain;
  for (const DPoint3& p : {DPoint3{0.37, 0.41, 0.53}, {0.61, 0.3, 0}, {0.61, 0.3, 1}}) {
    const int node = node_at(mesh, p);
    ASSERT_EQ(mesh.NODEKIND[node], NodeKind::joint);
    const Joint& joint = layered.joints[mesh.NBDID[node]];
    EXPECT_LT(norm(joint.position - p), 1e-12);
    EXPECT_TRUE(joint.live());
    EXPECT_EQ(joint.regions.size(), 1);
    EXPECT_EQ(joint.sheets.size(), p.z == 0.53 ? 0 : 1);
  }
  EXPECT_NEAR(cube.volumes().at(1), 1, 1e-12);
  EXPECT_EQ(cube.euler(), 1);
  // Above the top surface there is nothing to hold it.
  std::string outside = script;
  outside.replace(outside.find("0.53"), 4, "1.53");
  const testing_support::CapturedLog quiet;
  const RTException error = testing_support::raised_by([&] { MeshedDomain{outside}; });
  EXPECT_TRUE(error.message.starts_with("Unlinked Node at (0.37,0.41,1.53)")) << error.message;
}

/// Calls `visit(cell, face)` for every cell side on a FEATURE wall and returns their total area.
template <class Visit>
double feature_wall_area(const MeshedDomain& model, Visit visit) {
  const DomainSpec& plan = model.problem.domain_spec;
  double area = 0;
  for_each_face_side(
      model, [&](int cell, const DPoint3& a, const DPoint3& b, const DPoint3& d, const Face& face) {
        if (face.shape != FaceShape::sidewall || !(plan.edges[face.base].flags & EdgeFlag::feature))
          return;
        visit(cell, face);
        area += norm(cross(b - a, d - a)) / 2;
      });
  return area;
}

TEST(ExtrudedMesh, AFeatureInsideARegionIsAWallWithCellsOnBothSides) {
  const MeshedDomain cube(R"(TITLE 'feature'
COORDINATES cartesian3
SELECT ngrid = 4
VARIABLES u
EQUATIONS
  u: div(grad(u)) = 0
EXTRUSION z = 0, 0.5, 1
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
  LIMITED FEATURE
    LAYER 2
    START (0.2, 0.7) LINE TO (0.8, 0.7))");
  const CompMesh& mesh = cube.problem.mesh;
  // Both sides of the wall are faces of cells, in the upper layer only.
  const double area = feature_wall_area(cube, [&](int cell, const Face& face) {
    EXPECT_EQ(face.layer, 2);
    EXPECT_EQ(mesh.CELLREG[cell], 3);  // (layer - 1) * 2 regions + 1
    // The one compartment lies on its left and on its right.
    EXPECT_EQ(face.below, 3);
    EXPECT_EQ(face.above, 3);
  });
  EXPECT_NEAR(area, 2 * 0.6 * 0.5, 1e-12);
  EXPECT_NEAR(cube.volumes().at(1) + cube.volumes().at(3), 1, 1e-12);
  EXPECT_EQ(cube.euler(), 1);
}

TEST(ExtrudedMesh, AWallInsideOneCompartmentMeshesAtEveryDensity) {
  // The fan of a node on the free edge of a wall turns round that edge onto the wall's other
  // side; the walk once stopped there unless it happened to start on the wall. Away from a free
  // edge the two sides are separate sheets of the front: joined, growth met cells it could not
  // match, and closed only by its repairs. At ngrid 3 a link from the free edge runs to a node
  // that stands for both sides once the front's copies are merged.
  struct Case {
    const char* surfaces;
    const char* feature;
    double length;
  };
  const Case cases[] = {{"0, 1", "START (0.5, 0.2) LINE TO (0.5, 0.8)", 0.6},
                        {"0, 1", "START (0.5, 0) LINE TO (0.5, 1)", 1},
                        {"0, 1", "START (0.3, 0.2) LINE TO (0.3, 0.7) TO (0.8, 0.7)", 1},
                        {"0, 0.4, 1", "START (0.5, 0) LINE TO (0.5, 1)", 1},
                        {"0, 0.5, 1", "START (0.5, 0.2) LINE TO (0.5, 0.8)", 0.6},
                        // Crossing walls: at ngrid 5 a link runs from a free edge to a wall node
                        // that still has a copy on either side.
                        {"0, 1",
                         "START (0.2, 0.2) LINE TO (0.8, 0.8)\n"
                         "  FEATURE START (0.2, 0.8) LINE TO (0.8, 0.2)",
                         1.2 * std::sqrt(2.0)}};
  for (const Case& c : cases)
    for (const int ngrid : {3, 5, 6, 8}) {
      SCOPED_TRACE(std::string(c.surfaces) + ": " + c.feature + " ngrid " + std::to_string(ngrid));
      const RecordingFrontEnd shown;
      const MeshedDomain cube(
          "TITLE 'feature'\nCOORDINATES cartesian3\nSELECT ngrid = " + std::to_string(ngrid) +
          "\nVARIABLES u\nEQUATIONS\n  u: div(grad(u)) = 0\nEXTRUSION z = " + c.surfaces +
          "\nBOUNDARIES\n  REGION 1\n"
          "    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
          "  FEATURE " +
          std::string(c.feature));
      const double area = feature_wall_area(cube, [](int, const Face&) {});
      // Cells lie on both sides of the wall and fill the cube once.
      EXPECT_NEAR(area, 2 * c.length, 1e-12);
      double volume = 0;
      for (const auto& [region, v] : cube.volumes()) volume += v;
      EXPECT_NEAR(volume, 1, 1e-12);
      EXPECT_EQ(cube.euler(), 1);
      // Growth never meets a cell that it cannot match.
      EXPECT_EQ(shown.count("CAN'T MATCH PRIOR CELLS"), 0);
    }
}

TEST(ExtrudedMesh, AWallAlongTheCrestOfASteepRidgeKeepsItsCellsThroughTheRepairs) {
  // A FEATURE wall along the crest of a ridge whose flanks rise 5 for every 1 across, inside one
  // compartment. The repairs after growth refill cavities from one of their nodes; should the new
  // cells' faces through that node lose the tags of the wall's triangles there, a later cavity
  // would take in the cells on both sides of the wall, and the wall with them.
  const MeshedDomain ridge(extruded(
      "regrid = off  ngrid = 3", "", "EXTRUSION\n  SURFACE z = 0\n  SURFACE z = 1 + 2*exp(-10*x^2)",
      "  REGION 1\n    START (-1, -1) LINE TO (1, -1) TO (1, 1) TO (-1, 1) TO CLOSE\n"
      "  FEATURE START (0, -0.3) LINE TO (0, 0.3)"));
  // The wall stands 3 high along the crest, with cells on both its sides.
  EXPECT_NEAR(feature_wall_area(ridge, [](int, const Face&) {}), 2 * 0.6 * 3, 1e-12);
  const auto [volume, shell] =
      cells_and_shell(ridge, [](const Face& face) { return face.layer == 2; });
  EXPECT_NEAR(volume, shell, 1e-12 * shell);
  EXPECT_EQ(ridge.euler(), 1);
}

TEST(ExtrudedMesh, TheDebugFileNamesEachCompartmentAsItIsFilledAndTheTimeTaken) {
  const testing_support::CapturedFile debug;
  const MeshedDomain slab(kSlab, [&](PDEData& problem) { write_debug_to(problem.job, debug); });
  const std::string text = debug.text();
  std::size_t last = 0;
  for (const char* line :
       {"MESH GENERATION LAYER 1 REGION 1\n", "MESH GENERATION LAYER 1 REGION 2\n",
        "MESH GENERATION LAYER 2 REGION 1\n", "MESH GENERATION LAYER 2 REGION 2\n",
        "\n3D MESH GENERATION TIME "}) {
    const std::size_t at = text.find(line, last);
    ASSERT_NE(at, std::string::npos) << line << text;
    last = at;
  }
  EXPECT_TRUE(text.substr(last).ends_with(" MS\n")) << text;
}

TEST(ExtrudedMesh, PeriodicPlanEdgesMapTheirWallsSideForSide) {
  // The image edge's points are divided unlike its partner's: the walls must match all the same,
  // in a model of any size.
  for (const double k : {1.0, 1e-6}) {
    const MeshedDomain slab(R"(TITLE 'periodic'
COORDINATES cartesian3
SELECT ngrid = 6
VARIABLES u
DEFINITIONS k = )" + std::to_string(k) +
                            R"(
EQUATIONS
  u: div(grad(u)) = 0
EXTRUSION z = 0, 0.4*k + 0.1*y, k
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (2*k, 0)
    PERIODIC (x - 2*k, y) LINE TO (2*k, k)
    LINE TO (0, k) TO CLOSE
  REGION 2
    MESH_SPACING = 0.1*k
    START (0, 0) LINE TO (0.3*k, 0) TO (0.3*k, k) TO (0, k) TO CLOSE)");
    const CompMesh& mesh = slab.problem.mesh;
    const domain& layered = *slab.problem.domain;
    int periodic = 0;
    for (int side = 1; side <= mesh.sides(); ++side) {
      if (!mesh.side_live(side) || mesh.SBDID[side] < 1) continue;
      const BoundaryRecord& record = layered.boundary_record(mesh.SBDID[side]);
      if (!record.map) continue;
      ++periodic;
      ASSERT_TRUE(mesh.sideimage[side]) << k << " " << side;
      // The image lies one period along x.
      DPoint3 own{}, image{};
      for (int n : mesh.side_node_list(side)) own = own + mesh.POS[n] / 3.0;
      for (int n : mesh.side_node_list(mesh.sideimage[side])) image = image + mesh.POS[n] / 3.0;
      EXPECT_NEAR(std::abs(image.x - own.x), 2 * k, 1e-9 * k);
      EXPECT_NEAR(image.y, own.y, 1e-9 * k);
      EXPECT_NEAR(image.z, own.z, 1e-9 * k);
    }
    EXPECT_GT(periodic, 0) << k;
    double total = 0;
    for (const auto& [region, volume] : slab.volumes()) total += volume;
    EXPECT_NEAR(total, 2 * k * k * k, 1e-12 * k * k * k);
  }
}

/// The number of sides on the outside of a mesh of the unit cube repeated along every axis,
/// after checking that each of them has a mutual image one period along a single axis, with
/// the corresponding nodes.
int imaged_outer_sides(const CompMesh& mesh, const domain& layered) {
  mesh.check_periodics();
  int outside = 0;
  for (int side = 1; side <= mesh.sides(); ++side) {
    if (!mesh.side_live(side) || mesh.SIDECELLS[side][2]) continue;
    ++outside;
    EXPECT_GE(mesh.SBDID[side], 1) << side;
    if (mesh.SBDID[side] < 1) continue;
    EXPECT_TRUE(layered.boundary_record(mesh.SBDID[side]).map) << side;
    const int image = mesh.sideimage[side];
    EXPECT_TRUE(image && mesh.side_live(image) && mesh.sideimage[image] == side) << side;
    if (!image) continue;
    const Row<3> own = mesh.side_node_list(side), other = mesh.image_nodes(side);
    const DPoint3 shift = mesh.POS[other[1]] - mesh.POS[own[1]];
    int unit_axes = 0;
    for (int axis = 1; axis <= 3; ++axis) {
      EXPECT_TRUE(std::abs(shift[axis]) < 1e-9 || std::abs(std::abs(shift[axis]) - 1) < 1e-9)
          << side;
      unit_axes += std::abs(shift[axis]) > 0.5;
    }
    EXPECT_EQ(unit_axes, 1) << side;
    for (int k = 2; k <= 3; ++k)
      EXPECT_LT(norm(mesh.POS[other[k]] - mesh.POS[own[k]] - shift), 1e-9) << side;
  }
  return outside;
}

TEST(ExtrudedMesh, ACubeRepeatedAlongEveryAxisKeepsAnImageForEverySideThroughRefinement) {
  // In the second, the lower layer vanishes along the edges y = 0 and y = 1, which are images of
  // each other, and so at the corners too: the walls there are fans, or absent.
  for (const char* extrusion :
       {"PERIODIC EXTRUSION z = 0, 1", "PERIODIC EXTRUSION z = 0, 2*y*(1 - y), 1"}) {
    MeshedDomain cube(R"(TITLE 'triply periodic'
COORDINATES cartesian3
SELECT ngrid = 4
VARIABLES u
EQUATIONS
  u: div(grad(u)) - u = 0
)" + std::string(extrusion) +
                      R"(
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (1, 0)
    PERIODIC (x - 1, y) LINE TO (1, 1)
    PERIODIC (x, y - 1) LINE TO (0, 1)
    NATURAL(u) = 0 LINE TO CLOSE)");
    CompMesh& mesh = cube.problem.mesh;
    const domain& layered = *cube.problem.domain;
    const int before = imaged_outer_sides(mesh, layered);
    EXPECT_GT(before, 0);
    // On how many of the cube's faces a point lies: 2 on an edge, 3 at a corner.
    const auto faces_at = [](const DPoint3& p) {
      int on = 0;
      for (int axis = 1; axis <= 3; ++axis) on += p[axis] < 1e-9 || p[axis] > 1 - 1e-9;
      return on;
    };
    // Cells at the corners, where three maps meet, then along the edges, where two do: the cut
    // legs' images, and their images in turn, must be cut too.
    for (int meeting : {3, 2}) {
      std::vector<int> chosen;
      for (int cell = 1; cell <= mesh.cells(); ++cell)
        if (mesh.cell_live(cell) && std::ranges::any_of(mesh.NODIX[cell], [&](int n) {
              return faces_at(mesh.POS[n]) >= meeting;
            }))
          chosen.push_back(cell);
      ASSERT_FALSE(chosen.empty()) << meeting;
      int split = 0;
      for (int cell : chosen)
        if (mesh.cell_live(cell)) split += CoreRefine3d::subdivide3(mesh, cell, true) > 0;
      EXPECT_GT(split, 0) << meeting;
      mesh.check_mesh("PERIODIC SPLIT", kCheckAll);
      const int after = imaged_outer_sides(mesh, layered);
      std::printf("%s: %d cells split at %d faces, %d outer sides (%d before)\n", extrusion, split,
                  meeting, after, before);
      EXPECT_GT(after, before) << meeting;
    }
    double total = 0;
    for (const auto& [region, volume] : region_volumes(mesh)) total += volume;
    EXPECT_NEAR(total, 1, 1e-12) << extrusion;
    EXPECT_EQ(cube.euler(), 1);
  }
}

TEST(ExtrudedMesh, AContactSurfaceDoublesItsNodesAndNoOthers) {
  const MeshedDomain slab(R"(TITLE 'contact'
COORDINATES cartesian3
SELECT ngrid = 4
VARIABLES u
EQUATIONS
  u: div(grad(u)) = 0
EXTRUSION
  SURFACE 'bottom' z = 0
    LAYER 'lower'
  SURFACE 'middle' z = 1
    LAYER 'upper'
  SURFACE 'top' z = 2
BOUNDARIES
  SURFACE 'bottom' VALUE(u) = 0
  SURFACE 'middle' CONTACT(u) = JUMP(u)/0.5
  SURFACE 'top' VALUE(u) = 1
  REGION 1
    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE)");
  const CompMesh& mesh = slab.problem.mesh;
  // Per position, its nodes and the compartments of the cells that use each.
  std::map<std::array<double, 3>, std::vector<std::set<int>>> at;
  for (int n = 1; n <= mesh.nodes(); ++n) {
    if (!mesh.node_live(n)) continue;
    std::set<int> layers;
    for (int cell : mesh.NODECELLS[n]) layers.insert(mesh.CELLREG[cell]);  // one region a layer
    at[{mesh.POS[n].x, mesh.POS[n].y, mesh.POS[n].z}].push_back(layers);
  }
  int doubled = 0;
  for (const auto& [p, copies] : at) {
    if (p[2] != 1) {
      EXPECT_EQ(copies.size(), 1u) << p[0] << " " << p[1] << " " << p[2];
      continue;
    }
    ++doubled;
    // One copy for the cells below the contact, one for those above.
    ASSERT_EQ(copies.size(), 2u) << p[0] << " " << p[1];
    EXPECT_EQ(copies[0].size(), 1u);
    EXPECT_EQ(copies[1].size(), 1u);
    EXPECT_NE(*copies[0].begin(), *copies[1].begin()) << p[0] << " " << p[1];
  }
  EXPECT_GE(doubled, 9);
  EXPECT_EQ(static_cast<int>(at.size()) + doubled, mesh.live_nodes());
}

TEST(ExtrudedMesh, CurvedCellsFollowACurvedSurface) {
  // Order-2 cells bend the legs of a surface onto it: the volume then misses the exact one by
  // a small part of what flat triangles miss (0.17 for the sphere, 1.7e-3 for the bowl). Legs
  // bent to the surface straight above their plan midpoint miss by 0.016 on the sphere, whose
  // rim is vertical; a bowl z = 1 + 2x^2 whose legs do not bend misses by all of it.
  const struct {
    const char *name, *definitions, *surfaces, *boundary;
    double exact, tolerance;
  } cases[] = {
      {"sphere", "DEFINITIONS dome = SPHERE((0, 0, 0), 1)\n", "SURFACE z = -dome SURFACE z = dome",
       "START (1, 0) ARC (CENTER = 0, 0) ANGLE = 360", 4 * std::numbers::pi / 3, 4e-3},
      {"bowl", "", "SURFACE z = 0 SURFACE z = 1 + 2*x^2",
       "START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE", 5.0 / 3, 2e-4},
  };
  for (const auto& c : cases) {
    int order = 0;
    const double volume =
        curved_volume(std::string("TITLE 'curved'\nCOORDINATES cartesian3\n") +
                          "SELECT ngrid = 6\nVARIABLES u\n" + c.definitions +
                          "EQUATIONS\n  u: div(grad(u)) = 0\nEXTRUSION " + c.surfaces +
                          "\nBOUNDARIES\n  REGION 1\n    " + c.boundary,
                      &order);
    EXPECT_EQ(order, 2) << c.name;
    EXPECT_NEAR(volume, c.exact, c.tolerance) << c.name;
  }
}

TEST(ExtrudedMesh, ALensPinchedToNothingAtItsRimMeshes) {
  // The middle layer is a lens of thickness 2 d, d = 0.3 (1 - r^2), over the unit disc, and has no
  // thickness outside it; its top and bottom meet along the circle, which is a plan edge.
  const auto d = [](const DPoint3& p) { return 0.3 * std::max(0.0, 1 - p.x * p.x - p.y * p.y); };
  std::vector<double> errors;
  for (int ngrid : {4, 8, 16}) {
    const MeshedDomain lens(R"(TITLE 'lens'
COORDINATES cartesian3
SELECT ngrid = )" + std::to_string(ngrid) +
                            R"(
VARIABLES u
DEFINITIONS d = 0.3*MAX(0, 1 - x^2 - y^2)
EQUATIONS
  u: div(grad(u)) = 0
EXTRUSION z = 0, 1 - d, 1 + d, 2
BOUNDARIES
  REGION 1
    START (-2, -2) LINE TO (2, -2) TO (2, 2) TO (-2, 2) TO CLOSE
  REGION 2
    START (1, 0) ARC (CENTER = 0, 0) ANGLE = 360)");
    const CompMesh& mesh = lens.problem.mesh;
    const std::map<int, double> volumes = lens.volumes();
    // Compartment (layer - 1) 2 + region: the lens is 4, and layer 2 has nothing over region 1.
    ASSERT_TRUE(volumes.contains(4)) << ngrid;
    EXPECT_FALSE(volumes.contains(3)) << ngrid;
    double total = 0;
    for (const auto& [region, volume] : volumes) total += volume;
    EXPECT_NEAR(total, 32, 1e-11) << ngrid;
    // The bottom's triangles are the plan's: the lens holds the prisms over those in the disc, with
    // the thickness interpolated linearly between their corners.
    double prisms = 0;
    int chords = 0;
    const auto on_rim = [](const DPoint3& q) { return std::abs(std::hypot(q.x, q.y) - 1) < 1e-9; };
    std::map<std::array<int, 3>, int> faces;
    for (int cell = 1; cell <= mesh.cells(); ++cell) {
      if (!mesh.cell_live(cell)) continue;
      for (int k = 1; k <= 4; ++k) {
        const auto& c = kFaceCorners[k];
        std::array<int, 3> face{mesh.NODIX[cell][c[0]], mesh.NODIX[cell][c[1]],
                                mesh.NODIX[cell][c[2]]};
        std::ranges::sort(face);
        ++faces[face];
        const DPoint3 &a = mesh.POS[face[0]], &b = mesh.POS[face[1]], &e = mesh.POS[face[2]];
        if (a.z != 0 || b.z != 0 || e.z != 0) continue;
        const DPoint3 centroid = (a + b + e) / 3.0;
        if (centroid.x * centroid.x + centroid.y * centroid.y > 1) continue;
        prisms += norm(cross(b - a, e - a)) / 2 * 2 * (d(a) + d(b) + d(e)) / 3;
        // A side that cuts across the rim has no thickness at its ends but does between them:
        // the lens's top and bottom share it, and the shell is pinched along it.
        for (const auto& [u, w] : {std::pair{a, b}, {b, e}, {e, a}})
          chords += on_rim(u) && on_rim(w) && std::hypot(u.x + w.x, u.y + w.y) < 2 * (1 - 1e-3);
      }
    }
    EXPECT_NEAR(volumes.at(4), prisms, 1e-12) << ngrid;
    EXPECT_GT(chords, 0) << ngrid;
    errors.push_back(std::abs(volumes.at(4) / (0.3 * std::numbers::pi) - 1));
    std::printf("lens at ngrid %d: %d cells, volume %.6f\n", ngrid, mesh.live_cells(),
                volumes.at(4));
    // The lens and the layers about it meet face to face: a face with one cell is on the box.
    for (const auto& [face, count] : faces) {
      EXPECT_LE(count, 2);
      if (count == 2) continue;
      const DPoint3 &a = mesh.POS[face[0]], &b = mesh.POS[face[1]], &e = mesh.POS[face[2]];
      const auto on = [&](double DPoint3::*axis, double value) {
        return a.*axis == value && b.*axis == value && e.*axis == value;
      };
      EXPECT_TRUE(on(&DPoint3::z, 0) || on(&DPoint3::z, 2) || on(&DPoint3::x, -2) ||
                  on(&DPoint3::x, 2) || on(&DPoint3::y, -2) || on(&DPoint3::y, 2))
          << ngrid << ": open face at " << a.x << " " << a.y << " " << a.z;
    }
    EXPECT_EQ(lens.euler(), 1) << ngrid;
  }
  // Linear interpolation of the thickness converges on the lens's volume, 0.3 pi.
  EXPECT_LT(errors[2], 0.5 * errors[0]);
  EXPECT_LT(errors[2], 0.05);
}

/// Counts and measures of a straight mesh, from its cells alone.
struct MeshFigures {
  int cells = 0;
  double volume = 0, area = 0, least_q = 1e300, mean_q = 0;
  int live_faces = 0, walls = 0;
};

/// q = 6 sqrt(2) V / (RMS leg)^3, which is 1 for the regular tetrahedron.
MeshFigures figures_of(const MeshedDomain& meshed) {
  const CompMesh& mesh = meshed.problem.mesh;
  MeshFigures m;
  std::map<std::array<int, 3>, std::pair<int, double>> faces;
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (!mesh.cell_live(cell)) continue;
    ++m.cells;
    DPoint3 p[4];
    for (int i = 0; i < 4; ++i) p[i] = mesh.corner(cell, i + 1);
    const double v = dot(p[1] - p[0], cross(p[2] - p[0], p[3] - p[0])) / 6;
    double squares = 0;
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j) squares += dot(p[i] - p[j], p[i] - p[j]);
    const double q = 6 * std::sqrt(2.0) * v / std::pow(squares / 6, 1.5);
    m.volume += v;
    m.least_q = std::min(m.least_q, q);
    m.mean_q += q;
    const Row<4>& n = mesh.NODIX[cell];
    for (int i = 1; i <= 4; ++i) {
      std::array<int, 3> face{};
      DPoint3 corner[3];
      for (int j = 1, k = 0; j <= 4; ++j)
        if (j != i) corner[k] = p[j - 1], face[k++] = n[j];
      std::ranges::sort(face);
      auto& [count, area] = faces[face];
      ++count;
      area = norm(cross(corner[1] - corner[0], corner[2] - corner[0])) / 2;
    }
  }
  m.mean_q /= m.cells;
  for (const auto& [face, entry] : faces)
    if (entry.first == 1) m.area += entry.second;
  const domain& layered = *meshed.problem.domain;
  for (const Face& face : layered.faces) {
    m.live_faces += face.live;
    m.walls += face.live && face.shape == FaceShape::sidewall;
  }
  return m;
}

TEST(ExtrudedMesh, EndsOfAPeriodicExtrusionThatAreSeveralFacesMapSideForSideThroughRefinement) {
  // Where the middle surface meets an end, or a region stands in one end layer alone, that end
  // is two faces, and the other end is split to match: each side must find its image on the
  // face that is the image of its own. The cells on the ends near x = 0.5 and x = 1 are refined.
  const struct {
    const char* extrusion;
    const char* regions;
  } cases[] = {
      {"PERIODIC EXTRUSION z = 0, MIN(2, 1 + 20*MAX(0, x - 0.9)), 2", ""},
      {"PERIODIC EXTRUSION z = 0, MIN(1, 20*MAX(0, x - 0.05)), 2", ""},
      // The top layer is thinner than the merge distance beyond x = 0.95: its nodes there stand
      // for both surfaces, and still lie on the top end.
      {"PERIODIC EXTRUSION z = 0, MIN(1.99999, 1 + 20*MAX(0, x - 0.9)), 2", ""},
      {"PERIODIC EXTRUSION z = 0, 1, 2",
       "\n  LIMITED REGION 2 LAYER 2 START (0.3, 0.3) LINE TO (0.7, 0.3) TO (0.7, 0.7) TO (0.3, "
       "0.7) "
       "TO CLOSE"},
  };
  for (const auto& c : cases) {
    MeshedDomain column(extruded(
        "ngrid = 6", "", c.extrusion,
        std::string("  REGION 1 START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE") +
            c.regions));
    CompMesh& mesh = column.problem.mesh;
    const domain& layered = *column.problem.domain;
    std::map<int, int> faces;  // face on an end -> its sides with an image
    for (int f = 1; f <= layered.faces.size(); ++f) {
      const Face& face = layered.faces[f];
      if (face.shape == FaceShape::surface && (face.layer == 1 || face.sheet_top == 3))
        faces[f] = 0;
    }
    ASSERT_EQ(faces.size(), 4) << c.extrusion;
    const auto on_end = [](const DPoint3& p) { return p.z < 1e-9 || p.z > 2 - 1e-9; };
    // The sides on the two ends, after checking that each has its mutual image two along z; no
    // other outer side is mapped.
    const auto imaged_end_sides = [&] {
      mesh.check_periodics();
      int ends = 0;
      for (auto& [f, count] : faces) count = 0;
      for (int side = 1; side <= mesh.sides(); ++side) {
        if (!mesh.side_live(side) || mesh.SIDECELLS[side][2]) continue;
        const Row<3> own = mesh.side_node_list(side);
        const bool end = std::ranges::all_of(own, [&](int n) { return on_end(mesh.POS[n]); });
        EXPECT_EQ(mesh.SBDID[side] >= 1 && layered.boundary_record(mesh.SBDID[side]).map != 0, end)
            << c.extrusion << " side " << side;
        if (!end) continue;
        ++ends;
        const int image = mesh.sideimage[side];
        EXPECT_TRUE(image && mesh.side_live(image) && mesh.sideimage[image] == side)
            << c.extrusion << " side " << side;
        if (!image) continue;
        ++faces[mesh.SBDID[side]];
        const Row<3> other = mesh.image_nodes(side);
        const double lift = mesh.POS[own[1]].z < 1 ? 2 : -2;
        for (int k = 1; k <= 3; ++k)
          EXPECT_LT(norm(mesh.POS[other[k]] - mesh.POS[own[k]] - DPoint3{0, 0, lift}), 1e-9)
              << c.extrusion << " side " << side;
      }
      for (const auto& [f, count] : faces) EXPECT_GT(count, 0) << c.extrusion << " face " << f;
      return ends;
    };
    int before = imaged_end_sides();
    for (int pass = 1; pass <= 2; ++pass) {
      std::vector<int> chosen;
      for (int cell = 1; cell <= mesh.cells(); ++cell)
        if (mesh.cell_live(cell) && std::ranges::any_of(mesh.NODIX[cell], [&](int n) {
              const DPoint3& p = mesh.POS[n];
              return on_end(p) && (p.x > 0.85 || std::abs(p.x - 0.5) < 0.2);
            }))
          chosen.push_back(cell);
      int split = 0;
      for (int cell : chosen)
        if (mesh.cell_live(cell)) split += CoreRefine3d::subdivide3(mesh, cell, true) > 0;
      EXPECT_GT(split, 0) << c.extrusion << " pass " << pass;
      mesh.check_mesh("PERIODIC SPLIT", kCheckAll);
      const int after = imaged_end_sides();
      EXPECT_GT(after, before) << c.extrusion << " pass " << pass;
      before = after;
    }
    double total = 0;
    for (const auto& [region, volume] : region_volumes(mesh)) total += volume;
    EXPECT_NEAR(total, 2, 1e-12) << c.extrusion;
  }
}

TEST(ExtrudedMesh, AUnitCubeIsExactAndGoodAtAnyScale) {
  const auto cube = [](double s) {
    const std::string a = std::to_string(s);
    return MeshedDomain(extruded("ngrid = 10", "", "EXTRUSION z = 0, " + a,
                                 "  REGION 1 START (0, 0) LINE TO (" + a + ", 0) TO (" + a + ", " +
                                     a + ") TO (0, " + a + ") TO CLOSE"));
  };
  const MeshedDomain unit = cube(1);
  const MeshFigures m = figures_of(unit);
  std::printf("cube: %d cells, volume %.15g, area %.15g, least q %.3f, mean q %.3f\n", m.cells,
              m.volume, m.area, m.least_q, m.mean_q);
  EXPECT_EQ(m.live_faces, 6);
  EXPECT_NEAR(m.volume, 1, 1e-12);
  EXPECT_NEAR(m.area, 6, 1e-12);
  EXPECT_EQ(unit.euler(), 1);
  EXPECT_GE(m.least_q, 0.1);
  EXPECT_GE(m.mean_q, 0.6);
  for (double s : {1e-6, 1e6}) {
    const MeshedDomain scaled = cube(s);
    const MeshFigures f = figures_of(scaled);
    std::printf("cube x %g: %d cells\n", s, f.cells);
    EXPECT_NEAR(f.volume, s * s * s, 1e-12 * s * s * s) << s;
    EXPECT_NEAR(f.cells, m.cells, 0.2 * m.cells) << s;
  }
}

TEST(ExtrudedMesh, CylindersWedgesAndFilmsHaveTheirVolumesAndTopology) {
  const std::string disc = "START (1, 0) ARC (CENTER = 0, 0) ANGLE = 360";
  const MeshedDomain tube(extruded(
      "ngrid = 6", "", "EXTRUSION z = 0, 2",
      "  REGION 1 " + disc + "\n  EXCLUDE START (0.4, 0) ARC (CENTER = 0, 0) ANGLE = 360"));
  EXPECT_EQ(tube.euler(), 0);
  int order = 0;
  double least_jacobian = 0;
  const double cylinder =
      curved_volume(extruded("ngrid = 6", "", "EXTRUSION z = 0, 2", "  REGION 1 " + disc), &order,
                    1, &least_jacobian);
  std::printf("cylinder: volume %.7f at geometry order %d, least Jacobian %.3f of straight\n",
              cylinder, order, least_jacobian);
  EXPECT_EQ(order, 2);
  EXPECT_GT(least_jacobian, 0);
  EXPECT_NEAR(cylinder, 2 * std::numbers::pi, 1e-3 * 2 * std::numbers::pi);
  const MeshedDomain wedge(extruded("ngrid = 6", "", "EXTRUSION z = 0, x",
                                    "  REGION 1 START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO "
                                    "CLOSE"));
  const MeshFigures w = figures_of(wedge);
  std::printf("wedge: %d faces, %d walls, volume %.15g\n", w.live_faces, w.walls, w.volume);
  EXPECT_NEAR(w.volume, 0.5, 1e-12);
  EXPECT_EQ(wedge.euler(), 1);
  // Bottom, top and three walls: the wall at x = 0 has no height, so there is none.
  EXPECT_EQ(w.live_faces, 5);
  EXPECT_EQ(w.walls, 3);
  // A sphere's two halves meet along its rim, which stands no wall.
  const MeshedDomain sphere(extruded("ngrid = 6", "dome = SPHERE((0, 0, 0), 1)",
                                     "EXTRUSION SURFACE z = -dome SURFACE z = dome",
                                     "  REGION 1 " + disc));
  const MeshFigures ball = figures_of(sphere);
  std::printf("sphere: %d faces, %d walls\n", ball.live_faces, ball.walls);
  EXPECT_EQ(ball.live_faces, 2);
  EXPECT_EQ(ball.walls, 0);
  EXPECT_EQ(sphere.euler(), 1);
  // One ring of rim nodes, which both halves share: none stacked over another.
  std::vector<DPoint3> rim;
  const CompMesh& ball_mesh = sphere.problem.mesh;
  for (int n = 1; n <= ball_mesh.nodes(); ++n) {
    const DPoint3& p = ball_mesh.POS[n];
    if (!ball_mesh.node_live(n) || std::abs(std::hypot(p.x, p.y) - 1) > 1e-9) continue;
    EXPECT_LT(std::abs(p.z), 1e-6) << p.x << " " << p.y << " " << p.z;
    for (const DPoint3& q : rim) EXPECT_GT(std::hypot(p.x - q.x, p.y - q.y), 1e-6);
    rim.push_back(p);
  }
  EXPECT_GE(rim.size(), 12u);
  // A film a thousandth thick between two unit layers.
  const std::string square = "  REGION 1 START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE";
  const MeshedDomain film(extruded("ngrid = 6", "", "EXTRUSION z = 0, 1, 1.001, 2.001", square));
  const MeshedDomain plain(extruded("ngrid = 6", "", "EXTRUSION z = 0, 1, 2", square));
  const std::map<int, double> volumes = film.volumes();
  const int cells = film.problem.mesh.live_cells(), without = plain.problem.mesh.live_cells();
  std::printf("film: volume %.15g, %d cells, %d without it\n", volumes.at(2), cells, without);
  EXPECT_NEAR(volumes.at(2), 1e-3, 1e-12);
  EXPECT_LT(cells, 2 * without);
  EXPECT_EQ(film.euler(), 1);
  // The same plan triangles on both surfaces of the film.
  std::set<std::array<double, 6>> lower, upper;
  const CompMesh& mesh = film.problem.mesh;
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (!mesh.cell_live(cell)) continue;
    for (int i = 1; i <= 4; ++i) {
      std::vector<DPoint3> corner;
      for (int j = 1; j <= 4; ++j)
        if (j != i) corner.push_back(mesh.corner(cell, j));
      for (auto [level, set] : {std::pair{1.0, &lower}, std::pair{1.001, &upper}}) {
        if (std::ranges::all_of(corner, [&](const DPoint3& p) { return p.z == level; })) {
          std::ranges::sort(corner, [](const DPoint3& a, const DPoint3& b) {
            return std::tie(a.x, a.y) < std::tie(b.x, b.y);
          });
          set->insert(
              {corner[0].x, corner[0].y, corner[1].x, corner[1].y, corner[2].x, corner[2].y});
        }
      }
    }
  }
  EXPECT_FALSE(lower.empty());
  EXPECT_EQ(lower, upper);
}

TEST(ExtrudedMesh, ARestartThatClosesTheFrontSaysSoInTheDebugFile) {
  // Without sheet links the front cannot fill a steep film, nor can its regrowths; the restart
  // switches them on.
  const testing_support::CapturedFile debug;
  const MeshedDomain film(
      extruded("sheetlinks = off", "", "EXTRUSION z = 0.37 + 6*x^2, 0.3719 + 6*x^2",
               "  REGION 1 START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE"),
      [&](PDEData& problem) { write_debug_to(problem.job, debug); });
  EXPECT_NEAR(film.volumes().at(1), 0.0019, 1e-12);
  const std::string text = debug.text();
  const std::size_t open = text.find("Front of region 1 left open after");
  ASSERT_NE(open, std::string::npos) << text;
  EXPECT_NE(text.find("Region 1: starting again, finer, closed the front\n", open),
            std::string::npos)
      << text;
}

TEST(ExtrudedMesh, AnUnrolledCylinderWallLiesOnItsPlanCurve) {
  // The top rises steeply across the cylinder, so the top is divided finer than the flat bottom
  // and the wall between their unlike chains is meshed unrolled. Its nodes go back onto the
  // circle at their arc length.
  const MeshedDomain tube(extruded("ngrid = 6", "", "EXTRUSION z = 0, 2 + 1.5*TANH(8*x)",
                                   "  REGION 1 START (1, 0) ARC (CENTER = 0, 0) ANGLE = 360"));
  const CompMesh& mesh = tube.problem.mesh;
  int inner = 0;
  for (int n = 1; n <= mesh.nodes(); ++n) {
    if (!mesh.node_live(n) || mesh.NODEKIND[n] != NodeKind::face) continue;
    const Face& face = tube.problem.domain->faces[mesh.NBDID[n]];
    if (face.shape != FaceShape::sidewall) continue;
    const DPoint3& p = mesh.POS[n];
    if (p.z <= 0 || p.z >= 2 + 1.5 * std::tanh(8 * p.x)) continue;
    ++inner;
    EXPECT_NEAR(std::hypot(p.x, p.y), 1, 1e-12) << p.x << " " << p.y << " " << p.z;
  }
  std::printf("unrolled wall: %d nodes off its chains\n", inner);
  EXPECT_GT(inner, 0);
  const std::map<int, double> volumes = tube.volumes();
  // The volume of the cylinder under the top: the tanh term is odd in x.
  EXPECT_NEAR(volumes.at(1), 2 * std::numbers::pi, 2e-2 * 2 * std::numbers::pi);
  EXPECT_EQ(tube.euler(), 1);
}

TEST(ExtrudedMesh, GeneratedBoxesCylindersAndSpheresMeshWithTheirVolumes) {
  // Fifty models from a fixed seed: boxes and cylinders of one to four layers, from a hundredth to
  // a whole of their width thick, and balls of two SPHERE surfaces, at random sizes and places.
  // Order-2 cells hold a box exactly, a cylinder to a part in a thousand and a ball to two.
  std::mt19937 random(20261230);
  const auto uniform = [&](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  // Every length a whole number of thousandths, which the script states exactly.
  const auto round = [](double x) { return std::round(x * 1000) / 1000; };
  const auto number = [](double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", x);
    return std::string(text);
  };
  double worst[3] = {};
  for (int model = 0; model < 50; ++model) {
    const int kind = model % 3;
    const double x = round(uniform(-5, 5)), y = round(uniform(-5, 5)),
                 width = round(uniform(0.3, 3));
    std::string definitions, extrusion = "EXTRUSION z = 0", path;
    double volume = 0;
    if (kind == 2) {
      definitions =
          "dome = SPHERE((" + number(x) + ", " + number(y) + ", 0), " + number(width) + ")";
      extrusion = "EXTRUSION SURFACE z = -dome SURFACE z = dome";
      volume = 4 * std::numbers::pi * std::pow(width, 3) / 3;
    } else {
      double height = 0;
      for (int layers = 1 + static_cast<int>(uniform(0, 4)); layers > 0; --layers) {
        height += std::max(0.001, round(width * std::pow(10, uniform(-2, 0))));
        extrusion += ", " + number(height);
      }
      volume = height;
    }
    const double w = width;
    if (kind == 0) {
      const double depth = round(uniform(0.3, 3));
      path = "START (" + number(x) + ", " + number(y) + ") LINE TO (" + number(x + w) + ", " +
             number(y) + ") TO (" + number(x + w) + ", " + number(y + depth) + ") TO (" +
             number(x) + ", " + number(y + depth) + ") TO CLOSE";
      volume *= w * depth;
    } else {
      path = "START (" + number(x + w) + ", " + number(y) + ") ARC (CENTER = " + number(x) + ", " +
             number(y) + ") ANGLE = 360";
      if (kind == 1) volume *= std::numbers::pi * w * w;
    }
    const std::string select = "ngrid = " + std::to_string(3 + static_cast<int>(uniform(0, 5)));
    const std::string text = extruded(select, definitions, extrusion, "  REGION 1 " + path);
    int order = 0;
    double least_jacobian = 0;
    const double error = curved_volume(text, &order, 1, &least_jacobian) / volume - 1;
    EXPECT_EQ(order, kind ? 2 : 1) << text;
    EXPECT_GT(least_jacobian, 0) << text;
    EXPECT_NEAR(error, 0, kind == 2 ? 2e-3 : kind ? 1e-3 : 1e-12) << text;
    worst[kind] = std::max(worst[kind], std::abs(error));
  }
  std::printf("worst volume errors: boxes %.1e, cylinders %.1e, balls %.1e\n", worst[0], worst[1],
              worst[2]);
}

}  // namespace
}  // namespace quorvex
