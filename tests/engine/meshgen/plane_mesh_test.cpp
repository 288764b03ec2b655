#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>

#include "engine/meshgen/boundary_nodes.h"
#include "engine/meshgen/region_mesher.h"
#include "engine/meshgen/step/mesh_step.h"
#include "engine/problem/run_setup.h"
#include "tests/engine/mesh/lattice_mesh.h"
#include "tests/engine/script/parsed_script.h"
#include "tests/support/captured_log.h"
#include "tests/support/drawn_plan.h"

namespace quorvex {
namespace {

constexpr double kPi = std::numbers::pi;

/// Controls as a script has them by default.
Controls script_defaults() {
  Controls settings;
  settings.aspect = 2;
  settings.grow2 = 0.25;
  settings.gridarc = settings.curvature = 30;
  return settings;
}

/// Lays out the plan with NGRID `ngrid` and lays its boundary nodes.
void lay_nodes(DrawnPlan& plan, CompMesh& mesh, const MeshingContext& context, double ngrid) {
  DomainContext layout = plan.context();
  layout.NGRID = ngrid;
  plan.filletize();
  plan.phoney_sheets();
  plan.build_2d_domain(layout);
  plan.build_features(context.size_controls(context.controls.grow2, plan.FEATURE_INDUCTION));
  mesh.set_basis(2, 1, 1);
  compmesh1d::joint_nodes(mesh);
  compmesh1d::grid_edges(mesh, context.controls.cell_limit);
}

/// Lays out the plan, lays its boundary nodes and meshes it at the order.
bool mesh_plan(DrawnPlan& plan, CompMesh& mesh, double ngrid, int order = 1,
               const std::vector<double>& controls = {}) {
  JobState job;
  const Controls settings = script_defaults();
  MeshingContext context{job, settings};
  context.spacing = [&controls](int control, int, const DPoint3&) { return controls[control - 1]; };
  context.spacing_varies = [](int) { return false; };
  lay_nodes(plan, mesh, context, ngrid);
  return compmesh2d::newmesh2(context, mesh, "sweep", order, order > 1 ? 2 : 1);
}

struct Census {
  int nodes = 0, sides = 0, cells = 0;
  double least_area = 1e300, area = 0;
  int euler() const { return nodes - sides + cells; }
};

Census census(const CompMesh& mesh) {
  Census count;
  for (int node = 1; node <= mesh.nodes(); ++node) count.nodes += mesh.node_live(node);
  for (int side = 1; side <= mesh.sides(); ++side) count.sides += mesh.side_live(side);
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (!mesh.cell_live(cell)) continue;
    ++count.cells;
    const double area = mesh.straight_measure(cell);
    count.least_area = std::min(count.least_area, area);
    count.area += area;
  }
  return count;
}

/// The area of the polygon through the boundary nodes of every region: what straight cells cover.
double chord_area(const CompMesh& mesh) {
  double area = 0;
  for (int number = 1; number <= mesh.domain->edges.size(); ++number) {
    const edge& e = mesh.domain->edges[number];
    const int sense = (e.left > 0) - (e.right > 0);
    const LVector& chain = mesh.edge_nodes[number];
    for (int i = 1; i < chain.size(); ++i) {
      const DPoint3 &p = mesh.POS[chain[i]], &q = mesh.POS[chain[i + 1]];
      area += 0.5 * sense * (p.x * q.y - q.x * p.y);
    }
  }
  return area;
}

/// A sound mesh of the plan: it conforms, its cells are positive, it covers the plan, and it has
/// the Euler number of the plan's topology when that is known.
void expect_valid(const DrawnPlan& plan, const CompMesh& mesh, std::optional<int> euler) {
  ASSERT_NO_THROW(mesh.check_mesh("SWEPT", kCheckAll));
  const Census count = census(mesh);
  EXPECT_GT(count.least_area, 0);
  double plan_area = 0;
  for (int r = 1; r <= plan.regions.size(); ++r)
    if (plan.regions[r].kind == RegionKind::includereg) plan_area += plan.area(r);
  EXPECT_NEAR(count.area, chord_area(mesh), 1e-12 * plan_area);
  EXPECT_NEAR(count.area, plan_area, 0.02 * plan_area);
  // Curved cells follow the arcs, and each region has its own cells.
  if (mesh.geometry_order() > 1) {
    std::vector<double> areas(plan.regions.size() + 1);
    Element element;
    for (int cell = 1; cell <= mesh.cells(); ++cell) {
      mesh.load_cell(element, cell);
      areas[mesh.CELLREG[cell]] += element.locator.cell_area(2);
    }
    for (int r = 1; r <= plan.regions.size(); ++r)
      if (plan.regions[r].kind == RegionKind::includereg) {
        EXPECT_NEAR(areas[r], plan.area(r), 1e-4 * plan_area) << "region " << r;
      }
  }
  if (euler) {
    EXPECT_EQ(count.euler(), *euler);
  }

  // Points clear of the edges are found in a cell of their own region, by the finder and by a
  // walk from the first cell, or found nowhere outside the plan. Straight cells leave out what
  // lies between an arc and its chords.
  if (mesh.geometry_order() < 2) return;
  std::mt19937 engine{1};
  std::uniform_real_distribution<double> unit{0, 1};
  const Bounds& box = plan.bounds;
  const double clear = 1e-3 * box.largest;
  Element element;
  for (int i = 0; i < 200; ++i) {
    const DPoint3 p{std::lerp(box.min.x, box.max.x, unit(engine)),
                    std::lerp(box.min.y, box.max.y, unit(engine)), 0};
    if (std::ranges::any_of(plan.edges,
                            [&](const edge& e) { return e.live() && e.edge_distance(p) < clear; }))
      continue;
    const int region = plan.find_region(p);
    const int cell = mesh.finder.find_cell(element, p, false, 1e-9);
    ASSERT_EQ(cell > 0 ? mesh.CELLREG[cell] : 0, region) << p.x << " " << p.y;
    if (!cell) continue;
    ASSERT_LT(norm(mesh.cell_point(cell, element.locator) - p), 1e-9 * box.largest);
    const int walked = mesh.walk_locate(p, 1, element, 1e-9);
    ASSERT_GT(walked, 0);
    EXPECT_EQ(mesh.CELLREG[walked], region);
  }
}

/// The area of the regular polygon of n sides in the unit circle.
double chord_area_of(int n) { return n * std::sin(2 * kPi / n) / 2; }

/// A closed outline around the centre: a random star-shaped polygon, or a circle.
struct Outline {
  DPoint centre;
  double radius;
  std::vector<DPoint> corners;  ///< empty for a circle
  double start_angle = 0;

  void draw(DrawnPlan& plan) const {
    if (corners.empty()) return void(plan.circle(centre.x, centre.y, radius, start_angle));
    plan.polygon(corners);
  }
};

Outline random_outline(std::mt19937& engine, DPoint centre, double radius, bool may_be_round) {
  std::uniform_real_distribution<double> unit{0, 1};
  Outline outline{centre, radius, {}, 2 * kPi * unit(engine)};
  if (may_be_round && unit(engine) < 0.3) return outline;
  // With four corners or more, no gap between them exceeds 135 degrees, so the polygon holds the
  // circle of 0.17 radius about its centre.
  const int n = 4 + static_cast<int>(unit(engine) * 6);
  std::vector<double> angles;
  for (int i = 0; i < n; ++i) angles.push_back(2 * kPi * (i + 0.5 * unit(engine)) / n);
  for (double angle : angles) {
    const double r = radius * (0.45 + 0.55 * unit(engine));
    outline.corners.push_back({centre.x + r * std::cos(angle), centre.y + r * std::sin(angle)});
  }
  return outline;
}

// Each layout has a random outline with a random spacing, and a 3 by 3 grid of slots in it, each
// empty or holding a hole, another region, an island in a hole, or a hole that a region refills.
// Shapes in neighbouring slots may nearly touch. Whatever the layout, the mesh must conform, have
// positive cells, cover the plan and have the Euler number 1 - holes.
TEST(PlaneMesh, GeneratedLayoutsMeshValidly) {
  const testing_support::CapturedLog quiet;
  std::mt19937 engine{11};
  std::uniform_real_distribution<double> unit{0, 1};
  for (int trial = 0; trial < 150; ++trial) {
    SCOPED_TRACE(trial);
    const double scale = std::pow(10.0, trial % 5 - 2);
    DrawnPlan plan;
    std::vector<double> controls;
    plan.region();
    std::vector<DPoint> outer;
    // It holds the circle of 1.2 scale, beyond every slot.
    const int n = 12 + trial % 9;
    for (int i = 0; i < n; ++i) {
      const double angle = 2 * kPi * (i + 0.5 * unit(engine)) / n;
      const double r = scale * (1.3 + 0.3 * unit(engine));
      outer.push_back({r * std::cos(angle), r * std::sin(angle)});
    }
    plan.polygon(outer);
    if (trial % 3 == 0) {
      controls.push_back(scale * (0.02 + 0.1 * unit(engine)));
      plan.regions.back().spacings = {1};
    }
    int holes = 0;
    const double slot = 0.4 * scale;
    for (int i = 0; i < 9; ++i) {
      const DPoint centre{(i % 3 - 1) * slot, (i / 3 - 1) * slot};
      // Up to half a slot: a neighbour may be as close as a thousandth of a slot.
      const double radius = slot * (0.2 + 0.299 * unit(engine));
      const Outline shape = random_outline(engine, centre, radius, true);
      const Outline small = random_outline(engine, centre, 0.15 * radius, true);
      switch (static_cast<int>(unit(engine) * 5)) {
        case 0: break;
        case 1:
          plan.exclude();
          shape.draw(plan);
          ++holes;
          break;
        case 2:
          plan.region();
          shape.draw(plan);
          break;
        case 3:
          plan.exclude();
          shape.draw(plan);
          plan.region();
          small.draw(plan);
          break;
        case 4:
          plan.exclude();
          small.draw(plan);
          plan.region();
          shape.draw(plan);
          break;
      }
    }
    CompMesh mesh{&plan};
    const int order = 1 + trial % 3;
    ASSERT_TRUE(mesh_plan(plan, mesh, 5 + trial % 20, order, controls));
    expect_valid(plan, mesh, 1 - holes);
  }
}

// Shapes laid over each other at random, regions and excludes: later ones cover earlier ones, so
// the patches are many and some are thin.
TEST(PlaneMesh, OverlappingShapesMeshValidly) {
  const testing_support::CapturedLog quiet;
  std::mt19937 engine{5};
  std::uniform_real_distribution<double> unit{0, 1};
  for (int trial = 0; trial < 150; ++trial) {
    SCOPED_TRACE(trial);
    DrawnPlan plan;
    plan.region();
    random_outline(engine, {3, 3}, 3, false).draw(plan);
    for (int n = 0; n < 6; ++n) {
      unit(engine) < 0.3 ? plan.exclude() : plan.region();
      random_outline(engine, {6 * unit(engine), 6 * unit(engine)}, 0.5 + 2 * unit(engine), true)
          .draw(plan);
    }
    CompMesh mesh{&plan};
    ASSERT_TRUE(mesh_plan(plan, mesh, 10 + trial % 15, 1 + trial % 2));
    expect_valid(plan, mesh, std::nullopt);
  }
}

// Shapes that tax the front: sharp wedges, a thin strip, holes all but touching a wall or each
// other, a slit, and an inner feature line that ends inside.
TEST(PlaneMesh, NarrowPlacesMeshValidly) {
  const testing_support::CapturedLog quiet;
  const auto wedge = [](double degrees) {
    return [degrees](DrawnPlan& plan) {
      const double a = degrees * kPi / 180;
      plan.region().polygon({{0, 0}, {1, 0}, {std::cos(a), std::sin(a)}});
      return 1;
    };
  };
  const std::vector<std::pair<const char*, std::function<int(DrawnPlan&)>>> cases = {
      {"wedge of 1 degree", wedge(1)},
      {"wedge of 5 degrees", wedge(5)},
      {"wedge of 179 degrees", wedge(179)},
      {"strip", [](DrawnPlan& plan) { return plan.region().box(0, 0, 1, 0.004), 1; }},
      {"hole by a wall",
       [](DrawnPlan& plan) {
         plan.region().box(0, 0, 1, 1).exclude().circle(0.5, 0.201, 0.2);
         return 0;
       }},
      {"holes by each other",
       [](DrawnPlan& plan) {
         plan.region().box(0, 0, 1, 1).exclude().box(0.2, 0.2, 0.5, 0.8);
         plan.exclude().circle(0.7005, 0.5, 0.2);
         return -1;
       }},
      {"slit",
       [](DrawnPlan& plan) {
         plan.region().polygon({{0, 0}, {1, 0}, {1, 1}, {0.5, 1}, {0.5, 0.2}, {0.499, 1}, {0, 1}});
         return 1;
       }},
      {"feature line ending inside",
       [](DrawnPlan& plan) {
         plan.region().box(0, 0, 1, 1).feature().start(0, 0.5).line(0.3, 0.5).line(0.6, 0.52);
         return 1;
       }},
      {"two regions meeting at a point",
       [](DrawnPlan& plan) {
         plan.region().box(0, 0, 1, 1).region().box(1, 1, 2, 2);
         return 1;
       }},
  };
  for (const auto& [name, draw] : cases)
    for (int order : {1, 2}) {
      SCOPED_TRACE(name);
      DrawnPlan plan;
      const int euler = draw(plan);
      CompMesh mesh{&plan};
      ASSERT_TRUE(mesh_plan(plan, mesh, 20, order));
      expect_valid(plan, mesh, euler);
    }
}

// A fixed point that the front did not take is inserted into the cell that holds it; on or near a
// side, that side is split in both its cells rather than leaving a sliver. Here the unit square is
// cut along its diagonal and the front never runs.
TEST(PlaneMesh, AFixedPointOnACellSideSplitsTheSideInBothCells) {
  struct Case {
    DPoint point;
    int fan;  ///< cells around the point
  };
  for (const auto& [point, fan] :
       {Case{{0.5, 0.5}, 4}, Case{{0.3, 0.3}, 4}, Case{{0.5, 0.45}, 4}, Case{{0.75, 0.25}, 3}}) {
    SCOPED_TRACE(point.x);
    SCOPED_TRACE(point.y);
    DrawnPlan plan;
    plan.region().box(0, 0, 1, 1).node_point(point.x, point.y);
    JobState job;
    Controls settings = script_defaults();
    settings.grow2 = 10;  // one side to each edge
    const MeshingContext context{job, settings};
    CompMesh mesh{&plan};
    lay_nodes(plan, mesh, context, 1);
    ASSERT_EQ(mesh.nodes(), 5);
    plan.regions[1].copies_below = true;
    RegionMesher mesher(context, mesh);
    mesher.align_sheet = [&mesh](int region) {
      const auto at = [&mesh](double x, double y) { return mesh.node_at({x, y, 0}, 0, 1e-9); };
      mesh.new_cell2(at(0, 0), at(1, 0), at(1, 1), region);
      mesh.new_cell2(at(0, 0), at(1, 1), at(0, 1), region);
    };
    ASSERT_TRUE(mesher.meshgen("diagonal"));
    mesh.set_materials();
    mesh.build_side_lists(false);
    ASSERT_NO_THROW(mesh.check_mesh("FIXED", kCheckAll));
    const Census count = census(mesh);
    EXPECT_EQ(count.nodes, 5);
    EXPECT_EQ(count.cells, 4);
    EXPECT_EQ(mesh.NODECELLS[mesh.node_at({point.x, point.y, 0}, 0, 1e-9)].size(), fan);
    EXPECT_GT(count.least_area, 0.01);
    EXPECT_NEAR(count.area, 1, 1e-14);
  }
}

// A fixed point just outside every region is a script error at its declaration.
TEST(PlaneMesh, AFixedPointOutsideTheDomainIsAnError) {
  const testing_support::CapturedLog quiet;
  DrawnPlan plan;
  plan.region().box(0, 0, 1, 1).node_point(0.5, -2e-5);
  CompMesh mesh{&plan};
  try {
    mesh_plan(plan, mesh, 10);
    ADD_FAILURE() << "no error";
  } catch (const RTException& error) {
    EXPECT_NE(error.message.find("Unlinked Node at (0.5,-2e-05)!"), std::string::npos)
        << error.message;
  }
}

/// The parsed problem with its controls applied, as the job has it before meshing.
PDEData& ready_to_mesh(ParsedScript& script) {
  PDEData& problem = script.problem;
  control::apply_selects(problem);
  control::order_selection(problem);
  control::sizes(problem);
  return problem;
}

// A periodic side whose image is missing is shown at the PERIODIC clause that declares it, not at
// the region that first drew that side: here the top of the lower region, carried on by mistake.
TEST(PlaneMesh, APeriodicSideWithoutImageIsShownWhereTheMapIsWritten) {
  ParsedScript script{
      "TITLE 'strip'\nVARIABLES u\nEQUATIONS\n  u: div(grad(u)) = 0\nBOUNDARIES\n"
      "  REGION 'upper'\n"
      "    START (0, 1) LINE TO (1, 1) PERIODIC (x - 1, y) LINE TO (1, 2)\n"
      "    VALUE(u) = 1 LINE TO (0, 2) NOBC(u) LINE TO CLOSE\n"
      "  REGION 'lower'\n"
      "    START (0, 0) VALUE(u) = 0 LINE TO (1, 0)\n"
      "    PERIODIC (x - 1, y) LINE TO (1, 1) TO (0, 1) NOBC(u) LINE TO CLOSE"};
  ASSERT_TRUE(script.error.empty()) << script.error;
  PDEData& problem = ready_to_mesh(script);
  const testing_support::CapturedLog quiet;
  const RTException error = testing_support::raised_by(
      [&] { build_mesh(problem, TransferredMeshes{}, MeshPictures::none()); });
  EXPECT_EQ(error.message, "Periodic boundary has no matching image at (0.5,1)");
  ASSERT_TRUE(error.location);
  EXPECT_EQ(error.location->start_line, 11);
  EXPECT_EQ(error.location->start_column, 5);
}

// Plane meshing faults that have no statement of their own are shown at the first REGION; a
// mesh the script names that does not fit is shown at the statement that names it.
TEST(PlaneMesh, FaultsWithoutAStatementAreShownAtTheDomain) {
  ParsedScript script{
      "TITLE 'plate'\nSELECT cell_limit = 200\nVARIABLES u\nEQUATIONS\n  u: div(grad(u)) = 0\n"
      "BOUNDARIES\n  REGION 1\n    START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO "
      "CLOSE"};
  ASSERT_TRUE(script.error.empty()) << script.error;
  PDEData& problem = ready_to_mesh(script);
  const TextLoc naming = problem.domain_spec.joints[2].span;
  ASSERT_GT(naming.start_line, 0);
  const struct {
    const char* message;
    TransferredMeshes transfers;
    TextLoc at;
  } cases[] = {
      {"Mesh needs more than CELL_LIMIT cells", {}, problem.domain_spec.regions[1].span},
      {"Mesh Import Failed", {.named_by_script = [] { return false; }, .named_at = naming}, naming},
      {"Mesh Import Failed",
       {.named_by_script = [] { return false; }},
       problem.domain_spec.regions[1].span},
  };
  for (const auto& c : cases) {
    const testing_support::CapturedLog quiet;
    const RTException error =
        testing_support::raised_by([&] { build_mesh(problem, c.transfers, MeshPictures::none()); });
    EXPECT_EQ(error.message, c.message);
    ASSERT_TRUE(error.location) << c.message;
    EXPECT_EQ(error.location->start_line, c.at.start_line) << c.message;
    EXPECT_EQ(error.location->start_column, c.at.start_column) << c.message;
  }
  EXPECT_EQ(problem.domain_spec.regions[1].span.start_line, 7);
}

/// The last value pushed onto each trace of the status plot of the mesh's size.
class SizePlotView : public JobView {
 public:
  void setup_plot(StatusPlotKind kind, int) override {
    if (kind == StatusPlotKind::nodes) last.clear();
  }
  void push_xy(StatusPlotKind kind, int trace, double y) override {
    if (kind == StatusPlotKind::nodes) last[trace] = y;
  }
  std::map<int, double> last;
};

// The status plot of the mesh's size ends at the mesh's nodes and cells whether the mesh step made
// the mesh or took over the one an earlier run saved; a taken mesh once left it empty.
TEST(PlaneMesh, TheSizePlotShowsAMeshTakenOverAsOneMade) {
  SizePlotView view;
  ParsedScript::shown_by = &view;
  ParsedScript script{
      "TITLE 'plate'\nVARIABLES u\nEQUATIONS\n  u: div(grad(u)) = 0\nBOUNDARIES\n  REGION 1\n"
      "    START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE"};
  ParsedScript::shown_by = nullptr;
  ASSERT_TRUE(script.error.empty()) << script.error;
  PDEData& problem = ready_to_mesh(script);
  const testing_support::CapturedLog quiet;

  build_mesh(problem, TransferredMeshes{}, MeshPictures::none());
  const std::map<int, double> made{{0, problem.mesh.live_nodes()}, {1, problem.mesh.live_cells()}};
  EXPECT_EQ(view.last, made);
  CompMesh saved;
  saved.copy_mesh(problem.mesh);

  view.last.clear();
  problem.mesh.clear_mesh();
  const TransferredMeshes earlier{.saved = [&] {
    problem.mesh.copy_mesh(saved);
    return true;
  }};
  build_mesh(problem, earlier, MeshPictures::none());
  ASSERT_TRUE(problem.mesh_imported);
  EXPECT_EQ(view.last, made);
}

// A hole is cut by an EXCLUDE written after the regions around it; one that later regions cover
// wholly, or that lies outside every region, would cut nothing, and is refused at the EXCLUDE; so
// is a FEATURE that lies wholly outside the domain, where the mesh has nothing to follow. An
// island written inside a hole leaves the rest of the hole cut, and is what the script meant; so
// does a smaller exclude that a later one covers.
TEST(PlaneMesh, AnExcludeThatCutsNothingOrAFeatureOutsideTheDomainIsRefusedAtIt) {
  const std::string disc =
      "  REGION 'disc'\n    START (1, 0) VALUE(u) = 0 ARC (CENTER = 0, 0) "
      "ANGLE = 360\n";
  const auto circle = [](const char* head, double x, double radius) {
    return format_text("  %s\n    START (%g, 0) ARC (CENTER = %g, 0) ANGLE = 360\n", head,
                       x + radius, x);
  };
  const std::string hole = circle("EXCLUDE 'hole'", 0, 0.5);
  const std::string covered =
      "EXCLUDE 1 \"hole\" cuts nothing: the regions written after it cover all of it\n"
      "Write the EXCLUDE after the regions that it cuts its hole from.";
  const struct {
    std::string boundaries;
    int refused_at_line;  // 0 when the mesh is made
    std::string message = {};
  } cases[] = {
      {hole + disc, 6, covered},
      {disc + hole, 0},
      {disc + hole + circle("REGION 'island'", 0, 0.2), 0},
      {disc + circle("EXCLUDE 'core'", 0, 0.2) + hole, 0},
      {disc + circle("EXCLUDE 'far'", 3, 0.5), 8,
       "EXCLUDE 2 \"far\" cuts nothing: it lies outside every region\n"
       "Draw the EXCLUDE inside a region written before it."},
      // Half of it out of the disc, the other half under the disc written after it.
      {circle("EXCLUDE 'rim'", 1, 0.5) + disc, 6,
       "EXCLUDE 1 \"rim\" cuts nothing: the regions written after it cover all of it that lies "
       "in a region\nWrite the EXCLUDE after the regions that it cuts its hole from."},
      {disc + "  FEATURE 'cut'\n    START (2, 0) LINE TO (3, 1)\n", 8,
       "FEATURE 2 \"cut\" lies wholly outside the domain\n"
       "A FEATURE divides the mesh only where it runs inside a region."},
      // In the hole is outside the domain too.
      {disc + hole + "  FEATURE 'cut'\n    START (-0.2, 0) LINE TO (0.2, 0)\n", 10,
       "FEATURE 3 \"cut\" lies wholly outside the domain\n"
       "A FEATURE divides the mesh only where it runs inside a region."},
      {disc + "  FEATURE 'cut'\n    START (0.5, 0) LINE TO (3, 1)\n", 0},
      // A path that is only a point draws nothing that could lie outside.
      {disc + "  FEATURE 'mark'\n    START (0.5, 0)\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.boundaries);
    ParsedScript script{
        "TITLE 'ring'\nVARIABLES u\nEQUATIONS\n  u: div(grad(u)) = 0\nBOUNDARIES\n" + c.boundaries};
    ASSERT_TRUE(script.error.empty()) << script.error;
    PDEData& problem = ready_to_mesh(script);
    const testing_support::CapturedLog quiet;
    if (!c.refused_at_line) {
      build_mesh(problem, TransferredMeshes{}, MeshPictures::none());
      EXPECT_GT(problem.mesh.live_cells(), 0);
      continue;
    }
    const RTException error = testing_support::raised_by(
        [&] { build_mesh(problem, TransferredMeshes{}, MeshPictures::none()); });
    EXPECT_EQ(error.message, c.message);
    ASSERT_TRUE(error.location);
    EXPECT_EQ(error.location->start_line, c.refused_at_line);
  }
}

/// Notes the whole-mesh pictures asked for.
struct RecordedPictures : MeshPictures {
  void status_mesh(const CompMesh& mesh, const std::string& caption) override {
    shown.emplace_back(&mesh, caption, mesh.live_cells());
  }
  std::vector<std::tuple<const CompMesh*, std::string, int>> shown;
};

// The status pane gets the finished plane mesh, under the problem's title.
TEST(PlaneMesh, TheFinishedMeshIsShownUnderTheTitle) {
  ParsedScript script{
      "TITLE 'plate'\nVARIABLES u\nEQUATIONS\n  u: div(grad(u)) = 0\nBOUNDARIES\n  REGION 1\n"
      "    START (0, 0) LINE TO (2, 0) TO (2, 1) TO (0, 1) TO CLOSE"};
  ASSERT_TRUE(script.error.empty()) << script.error;
  PDEData& problem = ready_to_mesh(script);
  RecordedPictures pictures;
  build_mesh(problem, TransferredMeshes{}, pictures);
  ASSERT_EQ(pictures.shown.size(), 1u);
  const auto& [mesh, caption, cells] = pictures.shown[0];
  EXPECT_EQ(mesh, &problem.mesh);
  EXPECT_EQ(caption, "plate");
  EXPECT_EQ(cells, problem.mesh.live_cells());
}

// A doubly periodic square with a crack whose tips lie inside: the walls' sides pair up, a wave
// of period 1 has equal cubic coefficients on each pair whatever the sides' references, and the
// crack doubles its nodes but not its tips, which leaves the square with one hole.
TEST(PlaneMesh, PeriodicWallsAndACrackOfAGeneratedMesh) {
  for (double ngrid : {6.0, 17.0}) {
    SCOPED_TRACE(ngrid);
    DrawnPlan plan;
    plan.region().start(0, 0).shifted(0, 1).line(1, 0).mapped({}).line(1, 1).line(0, 1);
    plan.shifted(1).close().mapped({});
    plan.feature().condition(BcKind::jump).start(0.2, 0.5).line(0.45, 0.5).line(0.7, 0.52);
    CompMesh mesh{&plan};
    DVector values;
    mesh.linked_values = {&values};
    ASSERT_TRUE(mesh_plan(plan, mesh, ngrid, 3));
    ASSERT_NO_THROW(mesh.check_mesh("PERIODIC", kCheckAll));
    ASSERT_NO_THROW(mesh.check_periodics());
    EXPECT_EQ(census(mesh).euler(), 0);

    int on_walls = 0, on_crack = 0, images = 0;
    for (int side = 1; side <= mesh.sides(); ++side) {
      if (!mesh.side_live(side)) continue;
      const DPoint3 middle =
          (mesh.POS[mesh.side_node_list(side)[1]] + mesh.POS[mesh.side_node_list(side)[2]]) / 2;
      const bool wall = std::min({middle.x, middle.y, 1 - middle.x, 1 - middle.y}) < 1e-12;
      on_walls += wall;
      on_crack += !wall && mesh.SBDID[side] > 0;
      images += mesh.sideimage[side] != 0;
    }
    EXPECT_EQ(images, on_walls + on_crack);
    EXPECT_EQ(on_crack % 2, 0);
    // The nodes of the crack other than its tips come in pairs.
    std::map<std::pair<double, double>, int> copies;
    for (int node = 1; node <= mesh.nodes(); ++node)
      for (const edge& e : plan.edges)
        if (mesh.node_live(node) && e.live() && (e.flags & EdgeFlag::jump) &&
            e.edge_distance(mesh.POS[node]) < 1e-9) {
          ++copies[{mesh.POS[node].x, mesh.POS[node].y}];
          break;
        }
    EXPECT_EQ(on_crack, 2 * static_cast<int>(copies.size() - 1));
    for (const auto& [at, count] : copies) {
      const bool tip = at == std::pair{0.2, 0.5} || at == std::pair{0.7, 0.52};
      EXPECT_EQ(count, tip ? 1 : 2) << at.first << " " << at.second;
    }

    // Turn the references of every other side, so that many images start out unmatched.
    for (int side = 1; side <= mesh.sides(); side += 2) {
      const auto [from, to] = mesh.side_end_nodes(side);
      mesh.SREFNODE[side] = mesh.SREFNODE[side] == from ? to : from;
    }
    mesh.build_coefficients();
    const auto wave = [](const DPoint3& p) {
      return std::sin(2 * kPi * (p.x + 2 * p.y) + 1) + std::cos(2 * kPi * p.y);
    };
    interpolate(mesh, wave, values);
    FromToPairs pairs;
    int pairs_seen = 0;
    for (int side = 1; side <= mesh.sides(); ++side) {
      if (!mesh.side_live(side) || !mesh.sideimage[side]) continue;
      mesh.find_images(pairs, side, mesh.sideimage[side]);
      for (const FromTo& pair : pairs) {
        ++pairs_seen;
        ASSERT_NEAR(values[pair.from], values[pair.to], 1e-9) << side;
      }
    }
    EXPECT_GE(pairs_seen, 4 * images);
  }
}

// Cutting a curved cubic mesh of a disc into straight cells puts the new boundary nodes on the
// circle, so the straight cells cover nearly what the curved ones did.
TEST(PlaneMesh, LinearizingACurvedDiscPutsItsNewNodesOnTheCircle) {
  DrawnPlan plan;
  plan.region().condition(BcKind::value).circle(0, 0, 1);
  CompMesh mesh{&plan};
  ASSERT_TRUE(mesh_plan(plan, mesh, 8, 3));
  const int cells = mesh.live_cells();
  const double curved = total_measure(mesh);
  int walls = 0;
  for (int side = 1; side <= mesh.sides(); ++side) walls += mesh.SBDID[side] > 0;
  mesh.linearize(*mesh.basis);
  ASSERT_NO_THROW(mesh.check_mesh("LINEAR", kCheckAll));
  EXPECT_EQ(mesh.geometry_order(), 1);
  EXPECT_EQ(mesh.live_cells(), 9 * cells);
  int new_walls = 0;
  for (int side = 1; side <= mesh.sides(); ++side) new_walls += mesh.SBDID[side] > 0;
  EXPECT_EQ(new_walls, 3 * walls);
  for (int node = 1; node <= mesh.nodes(); ++node)
    if (mesh.NODEKIND[node] != NodeKind::interior) {
      EXPECT_NEAR(norm(mesh.POS[node]), 1, 1e-3) << node;
    }
  const Census count = census(mesh);
  EXPECT_GT(count.least_area, 0);
  // Chords of a third of a side cut off a ninth of what those of a whole side did.
  EXPECT_NEAR(count.area, curved, (kPi - chord_area_of(walls)) / 9 * 1.2);
}

}  // namespace
}  // namespace quorvex
