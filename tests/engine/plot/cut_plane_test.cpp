#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "engine/meshgen/step/mesh_step.h"
#include "engine/plot/domain_pictures.h"
#include "engine/plot/grid/plot_data.h"
#include "engine/problem/run_setup.h"
#include "tests/engine/assembly/box_problem.h"
#include "tests/engine/script/parsed_script.h"

namespace quorvex {
namespace {

using box::coordinate;
using box::Term;

/// The unit cube of four cells along each axis, so that the planes at quarters hold mesh faces.
struct CutPlane : ::testing::Test {
  box::Problem cube{3, 1, 4};
  std::deque<PlotGrid> grids;

  void SetUp() override {
    cube.equation(1, cube.laplacian(box::leaf(Op::varble, 1)));
    cube.prepare();
  }
  /// The plane a x + b y + c z = d.
  PlotGrid& cut(double a, double b, double c, double d, int points = 0) {
    PDEData& problem = cube.data;
    const int number = problem.plot_grids.push();
    PlotBase& record = problem.plot_grids[number];
    record.init(number, points, true, {});
    record.oncutplane = true;
    record.fullgrid = false;
    record.cutplanetree = trees::copy_tree(
        (Term(a) * coordinate(1) + Term(b) * coordinate(2) + Term(c) * coordinate(3) - Term(d))
            .tree);
    for (double n : {a, b, c}) record.cutplanenormal.push(trees::new_real(n));
    return grids.emplace_back(problem, record);
  }
  bool validate(PlotGrid& g) {
    EvaluatorLease evaluator{source_of(cube.data), cube.data.mesh, &cube.data.solution(), 0};
    return g.validate_plot_mesh(*evaluator);
  }
  static double area(const PlotGrid& g) {
    DVector one(g.pmesh->nodes());
    one.fill(1);
    return g.pmesh->plot_integrate(one);
  }
};

TEST_F(CutPlane, SectionsOfTheCubeHaveTheirAreas) {
  struct Case {
    double a, b, c, d, area;
  };
  const Case cases[] = {
      {0, 0, 1, 0.5, 1},                       // holds mesh faces
      {0, 0, 1, 0.4, 1},                       // between them
      {0, 1, 0, 0.5, 1},                       // across y
      {1, 1, 0, 1, std::sqrt(2.0)},            // a diagonal wall
      {1, 1, 1, 1.5, 3 * std::sqrt(3.0) / 4},  // a hexagon
  };
  for (const Case& c : cases) {
    PlotGrid& g = cut(c.a, c.b, c.c, c.d);
    ASSERT_TRUE(validate(g)) << c.a << c.b << c.c;
    EXPECT_NEAR(area(g), c.area, 1e-3) << c.a << " " << c.b << " " << c.c << " " << c.d;
    const PlotMesh& mesh = *g.pmesh;
    for (int cell = 1; cell <= mesh.cells(); ++cell)
      EXPECT_GT(mesh.straight_measure(cell), 0) << "counter-clockwise in the plot plane";
    const DPoint3 n = g.cutplane.N;
    for (const DPoint3& p : mesh.REFPOS) EXPECT_NEAR(dot(n, p), g.cutplane.D0, 1e-9);
    // The plot positions are the plane's own coordinates of the reference positions.
    for (int node = 1; node <= mesh.nodes(); ++node) {
      const DPoint q = g.project(mesh.REFPOS[node]);
      EXPECT_NEAR(q.x, mesh.POS[node].x, 1e-12);
      EXPECT_NEAR(norm(g.unproject(q) - mesh.REFPOS[node]), 0, 1e-9);
    }
  }
}

TEST_F(CutPlane, AxesAndValues) {
  PlotGrid& g = cut(0, 0, 1, 0.3, 20);
  ASSERT_TRUE(validate(g));
  EXPECT_EQ(g.base.axlabel, "X");
  EXPECT_EQ(g.base.aylabel, "Y");
  PlotGrid& wall = cut(1, 0, 0, 0.7);
  ASSERT_TRUE(validate(wall));
  EXPECT_EQ(wall.base.axlabel, "Y");
  EXPECT_EQ(wall.base.aylabel, "Z");
  // Values on the section are the field's, refined or not.
  EvaluatorLease evaluator{source_of(cube.data), cube.data.mesh, &cube.data.solution(), 0};
  TreeVector function;
  for (int r = 1; r <= 2; ++r)
    function.push(trees::copy_tree((coordinate(1) + Term(2.0) * coordinate(2)).tree));
  DVector values;
  ValueRange range;
  ASSERT_TRUE(build_contour_data(g, values, range, function, *evaluator));
  for (int node = 1; node <= g.pmesh->nodes(); ++node) {
    const DPoint3& p = g.pmesh->REFPOS[node];
    EXPECT_NEAR(values[node], p.x + 2 * p.y, 1e-3);
  }
}

TEST_F(CutPlane, APathThroughTheCube) {
  PDEData& problem = cube.data;
  const int number = problem.plot_grids.push();
  problem.plot_grids[number].init(number, 20, false, {});
  PlotGrid& path = grids.emplace_back(problem, problem.plot_grids[number]);
  path.base.fromto = true;
  path.base.fromtree = trees::point_node_at(-0.5, -0.5, -0.5);
  path.base.totree = trees::point_node_at(1, 1, 1);
  EvaluatorLease evaluator{source_of(problem), problem.mesh, &problem.solution(), 0};
  ASSERT_TRUE(path.validate_1dplot_mesh(*evaluator));
  const PlotMesh& mesh = *path.pmesh;
  EXPECT_LT(norm(mesh.REFPOS[1]), 1e-3) << "enters at the corner";
  EXPECT_NEAR(mesh.POS[mesh.nodes()].x, std::sqrt(3.0), 2e-3);
  TreeVector2 functions;
  functions.push(TreeVector{});
  for (int r = 1; r <= 2; ++r)
    functions[1].push(trees::copy_tree((coordinate(1) + coordinate(2) + coordinate(3)).tree));
  DVector2 values;
  ValueRange range;
  ASSERT_TRUE(build_line_data(path, values, range, functions, *evaluator));
  for (int node = 1; node <= mesh.nodes(); ++node) {
    const DPoint3& p = mesh.REFPOS[node];
    EXPECT_NEAR(values[1][node], p.x + p.y + p.z, 1e-9);
    EXPECT_NEAR(p.x, p.y, 1e-9);
  }
}

TEST_F(CutPlane, ASurfaceShowsTheRegionAboveItUnlessThatIsVoid) {
  // The top of the cube, taken as surface 2 between the two regions.
  quorvex::domain& shape = *cube.data.domain;
  Face& top = shape.faces[box::wall(3, 1)];
  top.layer = top.sheet_top = 2;
  PDEData& problem = cube.data;
  const auto surface = [&] {
    const int number = problem.plot_grids.push();
    problem.plot_grids[number].init(number, 11, true, {});
    PlotGrid& g = grids.emplace_back(problem, problem.plot_grids[number]);
    g.base.onsurface = 2;
    return &g;
  };
  for (bool upper_void : {false, true}) {
    shape.regions[2].layervoid = upper_void;
    PlotGrid& g = *surface();
    ASSERT_TRUE(validate(g));
    const PlotMesh& mesh = *g.pmesh;
    EXPECT_NEAR(area(g), 0.5, 1e-12) << "the half of the top in that region";
    for (int cell = 1; cell <= mesh.cells(); ++cell) {
      EXPECT_EQ(problem.mesh.CELLREG[mesh.REFCELL[cell]], upper_void ? 1 : 2);
      EXPECT_GT(mesh.straight_measure(cell), 0) << "counter-clockwise";
    }
    for (int node = 1; node <= mesh.nodes(); ++node) {
      EXPECT_NEAR(mesh.REFPOS[node].z, 1, 1e-12);
      EXPECT_EQ(mesh.POS[node].x, mesh.REFPOS[node].x);
    }
    EXPECT_GT(mesh.cells(), 4 * 4) << "refined";
  }
  PlotGrid& none = *surface();
  none.base.onsurface = 5;
  EXPECT_FALSE(validate(none));
}

TEST_F(CutPlane, TheSurfacesOfTheMeshAndOfARegion) {
  const CompMesh& mesh = cube.data.mesh;
  EXPECT_EQ(plot::surface_list(mesh, {}, {}).size(), 6u * 16 * 2);
  // The half below x = 1/2: two whole sides and four halves.
  EXPECT_EQ(plot::surface_list(mesh, {1}, {}).size(), 2u * 32 + 4 * 16);
  EXPECT_TRUE(plot::surface_list(mesh, {3}, {}).empty());
  for (const plot::MeshFace& f : plot::surface_list(mesh, {}, {}))
    EXPECT_LE(mesh.NABOR[f.cell][f.face], 0);

  // Displaced by (x, y, z) the GRID picture is the cube itself.
  Plot request;
  request.setup(1, PlotKind::gridplot3, false, cube.data.controls);
  for (int axis = 1; axis <= 3; ++axis) {
    TreeVector trees;
    for (int r = 1; r <= 2; ++r) trees.push(trees::copy_tree(coordinate(axis).tree));
    request.plottrees.push(std::move(trees));
  }
  PlotWork plot{cube.data, request};
  EvaluatorLease evaluator{source_of(cube.data), mesh, &cube.data.solution(), 0};
  ASSERT_TRUE(plot::grid3d_plot(plot, *evaluator));
  EXPECT_NEAR(plot.surface->box.min.x, 0, 1e-12);
  EXPECT_NEAR(plot.surface->box.max.z, 1, 1e-12);
  Viewpoint view;
  plot::show_3d_mesh(mesh, plot.drawing, view, {});
}

TEST_F(CutPlane, APlaneWithoutANormalIsAScriptError) {
  PlotGrid& g = cut(0, 0, 0, 1);
  EXPECT_THROW(validate(g), RTException);
  PlotGrid& outside = cut(0, 0, 1, 3);
  EXPECT_FALSE(validate(outside));
}

/// An extruded domain meshed as a job would, at order 2, by default the cylinder x² + y² < 1,
/// 0 < z < 1, coarsely and with curved cells at its wall.
struct CurvedCylinder : ParsedScript {
  explicit CurvedCylinder(double splitbulge, const std::string& extrusion = "z = 0, 1",
                          const std::string& boundary =
                              "START (1, 0) VALUE(u) = 0\n"
                              "    ARC (CENTER = 0, 0) ANGLE = 360",
                          int ngrid = 2)
      : ParsedScript("TITLE 'solid'\nCOORDINATES cartesian3\nSELECT regrid = off  ngrid = " +
                     std::to_string(ngrid) +
                     "\n"
                     "VARIABLES u\nEQUATIONS\n  u: div(grad(u)) + 4 = 0\nEXTRUSION " +
                     extrusion + "\nBOUNDARIES\n  REGION 1\n    " + boundary) {
    control::apply_selects(problem);
    control::order_selection(problem);
    control::sizes(problem);
    problem.order_in_force = problem.geometry_order = 2;
    problem.mesh.set_basis(3, 2, 2);
    build_mesh(problem, TransferredMeshes{}, MeshPictures::none());
    problem.controls.splitbulge = splitbulge;
  }
  double wall = 1;  ///< no point of a plot lies farther from the axis

  /// The section by z = 0.5, or the top when `triangles` is null, and its area.
  double section(int* triangles) {
    const int number = problem.plot_grids.push();
    PlotBase& record = problem.plot_grids[number];
    record.init(number, 0, true, {});
    record.fullgrid = false;
    if (triangles) {
      record.oncutplane = true;
      record.cutplanetree = trees::copy_tree((coordinate(3) - Term(0.5)).tree);
      for (double n : {0.0, 0.0, 1.0}) record.cutplanenormal.push(trees::new_real(n));
    } else {
      record.onsurface = 2;
    }
    PlotGrid grid{problem, record};
    EvaluatorLease evaluator{source_of(problem), problem.mesh, &problem.solution(), 0};
    EXPECT_TRUE(grid.validate_plot_mesh(*evaluator));
    const PlotMesh& mesh = *grid.pmesh;
    if (triangles) *triangles = mesh.cells();
    for (const DPoint3& p : mesh.REFPOS) EXPECT_LE(std::hypot(p.x, p.y), wall + 1e-9);
    DVector one(mesh.nodes());
    one.fill(1);
    return mesh.plot_integrate(one);
  }
};

// The section of curved cells follows the wall: their legs are cut in two, and those that still
// bend more than SPLITBULGE are split first. A polygon through the wall's nodes alone falls short
// of the circle by far more. The top surface follows the wall as well.
TEST(CurvedSection, FollowsTheCurvedWallOfACylinder) {
  CurvedCylinder straighter{1e6}, closer{0.01};
  ASSERT_EQ(straighter.problem.mesh.geometry_order(), 2);
  int few = 0, many = 0;
  const double coarse = straighter.section(&few), fine = closer.section(&many);
  const double top = straighter.section(nullptr);
  int wall_nodes = 0;
  const CompMesh& mesh = straighter.problem.mesh;
  for (int node = 1; node <= mesh.nodes(); ++node)
    if (mesh.node_live(node) && mesh.POS[node].z == 0 &&
        std::abs(std::hypot(mesh.POS[node].x, mesh.POS[node].y) - 1) < 1e-9)
      ++wall_nodes;
  const double polygon = wall_nodes / 2.0 * std::sin(2 * M_PI / wall_nodes);
  EXPECT_LT(M_PI - coarse, (M_PI - polygon) / 3) << wall_nodes << " nodes on the wall";
  EXPECT_LT(M_PI - top, (M_PI - polygon) / 3);
  EXPECT_GT(M_PI - top, 0);
  EXPECT_GT(many, few) << "split where the legs bend";
  EXPECT_LT(M_PI - fine, (M_PI - coarse) / 2);
  EXPECT_GT(M_PI - fine, 0) << "chords of the curve lie inside it";
}

// The bounding surface of a curved mesh bends through the middles of its legs, one per leg: a
// closed surface of F faces has 3F/2 legs and F/2 + 2 corners.
TEST(CurvedSection, TheSurfaceOfACurvedMeshSharesTheMiddlesOfItsLegs) {
  CurvedCylinder cylinder{0.05};
  const CompMesh& mesh = cylinder.problem.mesh;
  const int faces = static_cast<int>(plot::surface_list(mesh, {}, {}).size());
  FDrawing drawing;
  Viewpoint view;
  const std::shared_ptr<SurfacePlot> surface = plot::show_3d_mesh(mesh, drawing, view, {});
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->add_midnode({}) - 1, 3 * faces / 2);
  EXPECT_EQ(surface->add_node({}) - 1, faces / 2 + 2);
}

// The top z = 1 + x of the unit square has the area of its slope, not that of its projection.
TEST(CurvedSection, ASlopingSurfaceHasItsTrueArea) {
  CurvedCylinder slab{0.05, "SURFACE z = 0 SURFACE z = 1 + x",
                      "START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE"};
  slab.wall = std::sqrt(2.0);
  EXPECT_NEAR(slab.section(nullptr), std::sqrt(2.0), 1e-9);
}

/// The boundary sides of a plot mesh, those inside one material (seams) and the others, and the
/// total length of each in the problem's space. A seam is shared by two cells and counted twice.
std::pair<double, double> boundary_lengths(const PlotMesh& mesh,
                                           const std::function<void(const DPoint3&)>& seam_end) {
  double seams = 0, edge = 0;
  for (int cell = 1; cell <= mesh.cells(); ++cell)
    for (int k = 1; k <= 3; ++k) {
      const int side = mesh.SIDIX[cell][k];
      if (!mesh.cell_live(cell) || !side || mesh.SBDID[side] <= 0) continue;
      const auto [a, b] = mesh.side_nodes2(cell, k);
      const double length = norm(mesh.REFPOS[a] - mesh.REFPOS[b]);
      if (mesh.SIDEFLAGS[side] & SideFlag::plot_seam) {
        seam_end(mesh.REFPOS[a]);
        seam_end(mesh.REFPOS[b]);
        seams += length;
      } else {
        edge += length;
      }
    }
  return {seams, edge};
}

// Sections and surfaces show where they cross the domain's faces and edges inside one material
// as seams, drawn in the FEATUREPLOT colour; their edges are their boundaries. The mesh is fine
// enough for the section to run along legs of the regions' wall.
TEST(CurvedSection, SeamsWhereSectionsAndSurfacesCrossTheDomain) {
  CurvedCylinder slab{
      1e6, "z = 0, 0.5, 1",
      "START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
      "  REGION 2\n    START (0.5, 0) LINE TO (1, 0) TO (1, 1) TO (0.5, 1) TO CLOSE",
      6};
  PDEData& problem = slab.problem;
  // The plane across the given axis at 0.5, or the top.
  const auto grid = [&](int axis) {
    const int number = problem.plot_grids.push();
    PlotBase& record = problem.plot_grids[number];
    record.init(number, 0, true, {});
    record.fullgrid = false;
    if (axis) {
      record.oncutplane = true;
      record.cutplanetree = trees::copy_tree((coordinate(axis) - Term(0.5)).tree);
      for (int k = 1; k <= 3; ++k) record.cutplanenormal.push(trees::new_real(k == axis));
    } else {
      record.onsurface = 3;
    }
    auto g = std::make_unique<PlotGrid>(problem, record);
    EvaluatorLease evaluator{source_of(problem), problem.mesh, &problem.solution(), 0};
    EXPECT_TRUE(g->validate_plot_mesh(*evaluator));
    return g;
  };
  // Across the layers' surface z = 0.5 and the regions' wall x = 0.5.
  const auto section = grid(2);
  const auto [seams, edge] = boundary_lengths(*section->pmesh, [](const DPoint3& p) {
    EXPECT_TRUE(std::abs(p.z - 0.5) < 1e-9 || std::abs(p.x - 0.5) < 1e-9) << p.x << " " << p.z;
  });
  EXPECT_NEAR(seams, 2 * 2, 1e-9);
  EXPECT_NEAR(edge, 4, 1e-9);
  // The top, and the section in the layers' surface, show the plan's edge x = 0.5 between the
  // regions; the surface itself is no seam.
  for (int axis : {0, 3}) {
    const auto plane = grid(axis);
    const auto [plane_seams, plane_edge] =
        boundary_lengths(*plane->pmesh, [](const DPoint3& p) { EXPECT_NEAR(p.x, 0.5, 1e-9); });
    EXPECT_NEAR(plane_seams, 2, 1e-9) << axis;
    EXPECT_NEAR(plane_edge, 4, 1e-9) << axis;
  }
}

}  // namespace
}  // namespace quorvex
