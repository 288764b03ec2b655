#include <gtest/gtest.h>

#include <functional>

#include "baselib/runtime/debug_levels.h"
#include "engine/exchange/exports.h"
#include "engine/meshgen/step/mesh_step.h"
#include "engine/plot/plot_driver.h"
#include "engine/problem/run_setup.h"
#include "tests/engine/script/parsed_script.h"
#include "tests/engine/solve/square_problem.h"
#include "tests/support/recording_front_end.h"

namespace quorvex {
namespace {

/// A status pane that counts how often it is asked to show its picture.
class CountingPane : public PlotPane {
 public:
  void bind_lists(PageList& bound) override { lists = &bound; }
  void unbind_lists(const PageList&) override {}
  void mark_pending(ListNumber) override {}
  void redraw() override { ++redraws; }
  void explode() override {}
  void implode() override {}
  void export_picture(const std::string&, PictureFormat, int, int) override {}
  int redraws = 0;
  PageList* lists = nullptr;

  /// The filled shapes of the picture on show.
  int fills() const {
    int count = 0;
    OpReader reader = (*lists)[GridList].reader();
    while (const auto op = reader.next())
      count += op->code == DLpolyfill || op->code == DLpolyfillp;
    return count;
  }
};

class StatusView : public JobView {
 public:
  PlotPane* pane(int) override { return &plot_pane; }
  void bind_plot(int, PaneContent& content) override { bound = &content; }
  CountingPane plot_pane;
  PaneContent* bound = nullptr;
  PlotPane* status_pane(StatusWindow) override { return shown ? &status : nullptr; }
  void set_rotatable(int, bool rotatable) override { last_rotatable = rotatable; }
  void bind_status(PaneContent& content) override { status_content = &content; }
  CountingPane status;
  PaneContent* status_content = nullptr;
  bool shown = true;
  bool last_rotatable = true;
};

/// The unit square as two triangles.
void square(CoreMesh& mesh) {
  mesh.set_basis(2, 1, 1);
  for (const DPoint3& p : {DPoint3{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}) mesh.new_node(p);
  mesh.new_cell2(1, 2, 3, 1);
  mesh.new_cell2(3, 4, 1, 1);
}

TEST(StatusPictures, DrawnOnlyWhereSeenAndAgainOnRequest) {
  StatusView view;
  JobState job{view};
  PDEData problem{job};
  EngineExports exports;
  PlotDriver driver{problem, exports, make_plot_kinds(problem)};
  CompMesh plane{problem.domain}, line{problem.domain};
  square(plane);
  line.set_basis(1, 1, 1);
  line.new_node({0, 0, 0});
  line.new_node({1, 0, 0});
  line.new_cell1(1, 2, 1);

  view.shown = false;
  driver.status_mesh(plane, 0, "mesh", {});
  driver.redraw_status();
  EXPECT_EQ(view.status.redraws, 0);  // nothing was remembered either

  view.shown = true;
  driver.status_mesh(plane, 0, "mesh", {});
  EXPECT_EQ(view.status.redraws, 1);
  EXPECT_FALSE(view.last_rotatable);
  // A one-dimensional mesh shows nothing and leaves the picture that is remembered.
  driver.status_mesh(line, 0, "line", {});
  EXPECT_EQ(view.status.redraws, 1);
  driver.redraw_status();
  EXPECT_EQ(view.status.redraws, 2);
  EXPECT_TRUE(job.plot_lock.trylock("test"));
  job.plot_lock.unlock();

  const DPoint3 mark{0.5, 0.5, 0};
  driver.status_domain(*problem.domain, "domain", &mark);
  driver.redraw_status();
  EXPECT_EQ(view.status.redraws, 4);
}

// A three-dimensional mesh picture turns from its own copy, so the mesh may be gone by then.
TEST(StatusPictures, AMeshPictureTurnsFromItsCopy) {
  StatusView view;
  JobState job{view};
  PDEData problem{job};
  EngineExports exports;
  PlotDriver driver{problem, exports, make_plot_kinds(problem)};
  {
    CompMesh solid{problem.domain};
    solid.set_basis(3, 1, 1);
    for (const DPoint3& p : {DPoint3{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}) solid.new_node(p);
    const int cell = solid.new_cell(1);
    for (int k = 1; k <= 4; ++k) {
      solid.NODIX[cell][k] = k;
      solid.new_nodecell(k, cell);
    }
    driver.status_mesh(solid, 0, "solid", {});
    EXPECT_TRUE(view.last_rotatable);
  }
  ASSERT_NE(view.status_content, nullptr);
  const int before = view.status.redraws;
  Viewpoint turned = view.status_content->viewpoint();
  turned.azimuth += 0.5;
  view.status_content->redraw_from(turned);
  EXPECT_EQ(view.status.redraws, before + 1);
}

// The meshers' pictures name their axes as the run does, an ALIAS where one is given.
TEST(StatusPictures, TheMeshersPicturesNameTheAxesByTheirAliases) {
  StatusView view;
  ParsedScript::shown_by = &view;
  ParsedScript script{
      "COORDINATES cartesian3\nSELECT alias(y) = 'Across'\nVARIABLES u\nEQUATIONS\n"
      "  u: div(grad(u)) = 0\nEXTRUSION z = 0, 1\nBOUNDARIES\n"
      "  REGION 1\n    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE"};
  ParsedScript::shown_by = nullptr;
  PDEData& problem = script.problem;
  control::aliases(problem);
  EngineExports exports;
  PlotDriver driver{problem, exports, make_plot_kinds(problem)};
  const StatusMeshPictures pictures{driver};
  EXPECT_EQ(pictures.axis_names(), (std::array<std::string, 3>{"X", "Across", "Z"}));
}

// A plane domain shows its regions' meshes in the status pane as they are made; such pictures
// do not turn.
TEST(StatusPictures, ThePlaneMesherShowsItsRegions) {
  StatusView view;
  ParsedScript::shown_by = &view;
  ParsedScript script{
      "TITLE 'two'\nSELECT ngrid = 4\nVARIABLES u\nEQUATIONS\n  u: div(grad(u)) = 0\n"
      "BOUNDARIES\n  REGION 1\n    START (0, 0) LINE TO (2, 0) TO (2, 1) TO (0, 1) TO CLOSE\n"
      "  REGION 2\n    START (1, 0) LINE TO (2, 0) TO (2, 1) TO (1, 1) TO CLOSE"};
  ParsedScript::shown_by = nullptr;
  PDEData& problem = script.problem;
  control::apply_selects(problem);
  control::order_selection(problem);
  control::sizes(problem);
  EngineExports exports;
  PlotDriver driver{problem, exports, make_plot_kinds(problem)};
  StatusMeshPictures pictures{driver};
  build_mesh(problem, TransferredMeshes{}, pictures);
  EXPECT_GE(view.status.redraws, 2) << "a picture for each region";
  EXPECT_FALSE(view.last_rotatable);
}

double length(const plot::DomainOutline& outline) {
  double sum = 0;
  for (const auto& line : outline.lines)
    for (std::size_t k = 1; k < line.points.size(); ++k)
      sum += norm(line.points[k] - line.points[k - 1]);
  return sum;
}

// While an extruded domain is meshed the status pane shows its outline, which the pane can turn
// while it holds the plot lock.
TEST(StatusPictures, AnExtrudedDomainShowsItsOutlineAndTurns) {
  StatusView view;
  ParsedScript::shown_by = &view;
  ParsedScript script{
      "TITLE 'ramp'\nCOORDINATES cartesian3\nSELECT ngrid = 2\nVARIABLES u\nEQUATIONS\n"
      "  u: div(grad(u)) = 0\nEXTRUSION\n  SURFACE z = 0\n  SURFACE z = 1 + x\nBOUNDARIES\n"
      "  REGION 1\n    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE"};
  ParsedScript::shown_by = nullptr;
  PDEData& problem = script.problem;
  control::apply_selects(problem);
  control::order_selection(problem);
  control::sizes(problem);
  problem.order_in_force = problem.geometry_order = 1;
  problem.mesh.set_basis(3, 1, 1);
  EngineExports exports;
  PlotDriver driver{problem, exports, make_plot_kinds(problem)};
  StatusMeshPictures pictures{driver};
  build_mesh(problem, TransferredMeshes{}, pictures);
  ASSERT_GE(view.status.redraws, 1);
  EXPECT_TRUE(view.last_rotatable);

  ASSERT_NE(view.status_content, nullptr);
  Viewpoint turned = view.status_content->viewpoint();
  turned.polar += 0.3;
  const int before = view.status.redraws;
  ASSERT_TRUE(problem.job.plot_lock.lock("pane"));
  view.status_content->redraw_from(turned);
  problem.job.plot_lock.unlock("pane");
  EXPECT_EQ(view.status.redraws, before + 1);
  EXPECT_EQ(problem.status_viewpoint.polar, turned.polar);
  EXPECT_EQ(view.status.fills(), 0) << "an outline";

  // Once meshing has ended the pane shows the whole mesh, and redraws show it again.
  driver.status_follows_mesh();
  EXPECT_EQ(view.status.redraws, before + 2);
  EXPECT_TRUE(view.last_rotatable);
  const int faces = view.status.fills();
  EXPECT_GT(faces, 0);
  driver.redraw_status();
  EXPECT_EQ(view.status.fills(), faces);

  // The square at z = 0 and at z = 1 + x, and the four uprights of heights 1, 2, 2 and 1.
  const plot::DomainOutline outline = plot::outline_3d(
      problem.domain_spec, 2,
      [](int surface, int, const DPoint3& p) { return surface == 1 ? 0 : 1 + p.x; });
  EXPECT_NEAR(length(outline), 4 + 2 + 2 * std::sqrt(2.0) + 6, 1e-12);
  EXPECT_NEAR(outline.box.max.z, 2, 1e-12);
  for (const auto& line : outline.lines) {
    if (line.surface != 2) continue;
    for (const DPoint3& p : line.points) EXPECT_NEAR(p.z, 1 + p.x, 1e-12);
  }
}

// DEBUG PLOTGRID shows each grid that is built, and waits for the user, in the status pane.
TEST(StatusPictures, DebugPicturesOfPlotGrids) {
  StatusView view;
  ParsedScript::shown_by = &view;
  SquareProblem run{R"(
    variables u
    initial values u = x*y
    equations u: u = x*y
    plots
      contour(u)
      elevation(u) from (0.1, 0.2) to (0.9, 0.8))"};
  ParsedScript::shown_by = nullptr;
  run.start();
  PDEData& problem = run.problem;
  problem.assign_panes(false, false);
  EngineExports exports;
  PlotDriver driver{problem, exports, make_plot_kinds(problem)};
  driver.bind_plots();
  set_debug_level(DebugTopic::plotgrid, 1);
  driver.show_plots(problem.plot_list);
  set_debug_level(DebugTopic::plotgrid, 0);
  EXPECT_EQ(view.status.redraws, 2) << "the plane's mesh and the path's";
  driver.show_plots(problem.plot_list);
  EXPECT_EQ(view.status.redraws, 2) << "valid grids are not built again";
}

// A mesher's picture turns with its own view, and only while the mesher waits in a pause: at any
// other time the mesher may be changing what the picture shows.
TEST(StatusPictures, AMeshersPictureTurnsOnlyWhileItsMesherWaits) {
  struct Picture : TurnablePicture {
    Viewpoint seen;
    int redraws = 0;
    Viewpoint view() const override { return seen; }
    void redraw_from(const Viewpoint& view) override {
      seen = view;
      ++redraws;
    }
  } picture;
  struct PausingFrontEnd : RecordingFrontEnd {
    std::function<void()> meanwhile;
    void continuedlg(Text caption, Text message) override {
      RecordingFrontEnd::continuedlg(caption, message);
      if (meanwhile) meanwhile();
    }
  } front_end;
  StatusView view;
  JobState job{view};
  job.start_clock();  // this thread is the job's
  PDEData problem{job};
  EngineExports exports;
  PlotDriver driver{problem, exports, make_plot_kinds(problem)};
  StatusMeshPictures pictures{driver};
  ASSERT_NE(pictures.drawing(), nullptr);
  EXPECT_FALSE(view.last_rotatable);
  pictures.hold(picture);
  EXPECT_TRUE(view.last_rotatable);
  ASSERT_NE(view.status_content, nullptr);
  const double status_polar = problem.status_viewpoint.polar;
  picture.seen.polar = 0.4;
  Viewpoint turned;
  front_end.meanwhile = [&] { turned = view.status_content->viewpoint(); };
  job.pause_quit("where from", true);
  EXPECT_EQ(turned.polar, 0.4);
  turned.polar += 0.3;
  // As the pane turns it: holding the plot lock.
  const auto turn = [&] {
    ASSERT_TRUE(job.plot_lock.lock("pane"));
    view.status_content->redraw_from(turned);
    job.plot_lock.unlock("pane");
  };
  turn();
  EXPECT_EQ(picture.redraws, 0);
  front_end.meanwhile = turn;
  job.pause_quit("look", true);
  EXPECT_EQ(picture.redraws, 1);
  EXPECT_EQ(picture.seen.polar, turned.polar);
  EXPECT_EQ(problem.status_viewpoint.polar, status_polar);
  EXPECT_FALSE(job.waiting_in_pause());
  turn();
  EXPECT_EQ(picture.redraws, 1);

  // Withdrawn, it is never drawn again.
  pictures.withdraw(picture);
  EXPECT_FALSE(view.last_rotatable);
  job.pause_quit("again", true);
  EXPECT_EQ(picture.redraws, 1);
}

TEST(Rotation, OnlyThreeDimensionalPicturesTurnAndAFailedRedrawIsReported) {
  RecordingFrontEnd front_end;
  StatusView view;
  JobState job{view};
  PDEData problem{job};
  const int number = problem.plots.push();
  Plot& contour = problem.plots[number];
  contour.setup(number, PlotKind::contourplot, false, problem.controls);
  contour.panenum = 1;
  EngineExports exports;
  PlotDriver driver{problem, exports, make_plot_kinds(problem)};
  driver.bind_plots();
  ASSERT_NE(view.bound, nullptr);
  Viewpoint turned = view.bound->viewpoint();
  view.bound->redraw_from(turned);
  EXPECT_EQ(front_end.count("illegal rotation request"), 1);
  EXPECT_EQ(view.plot_pane.redraws, 1);

  // A SURFACE whose grid cannot be found says so in a box, and the pane is redrawn all the same.
  contour.kind = PlotKind::surfaceplot;
  contour.meshnum = 7;
  view.bound->redraw_from(turned);
  EXPECT_EQ(front_end.count("ok: "), 1);
  EXPECT_EQ(view.plot_pane.redraws, 2);
}

}  // namespace
}  // namespace quorvex
