// A volume front that fails: its repairs, its errors, its messages and its pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "baselib/runtime/debug_levels.h"
#include "engine/meshgen/volume/node_front3d.h"
#include "engine/meshgen/volume/volume_mesher.h"
#include "tests/engine/meshgen/shell_fixture.h"
#include "tests/support/captured_log.h"
#include "tests/support/recording_front_end.h"
#include "tests/support/scratch_folder.h"

namespace quorvex {
namespace {

TEST(VolumeMesher, AShellThatCannotBeClosedFailsAndLeavesTheMeshAlone) {
  Fixture f;
  f.cube(3);
  for (ShellFace& face : f.shell.faces) std::swap(face.nodes[1], face.nodes[2]);
  const int nodes = f.mesh.nodes();
  const FillResult result = fill_compartment(f.context, f.mesh, f.shell);
  EXPECT_FALSE(result);
  EXPECT_EQ(f.mesh.cells(), 0);
  EXPECT_EQ(f.mesh.nodes(), nodes);
  EXPECT_EQ(f.job.stop_level, 103);
}

/// Pictures go to one drawing.
struct PictureDrawing : MeshPictures {
  FDrawing picture;
  FDrawing* drawing() override { return &picture; }
};

/// Pictures go to one drawing; from the second held on, each runs `act` as it is held.
struct TrappedPictures : MeshPictures {
  FDrawing picture;
  int held = 0;
  std::function<void()> act;
  FDrawing* drawing() override { return &picture; }
  void hold(TurnablePicture&) override {
    if (++held >= 2) act();
  }
};

/// Turned inside out, a cube never closes: its first front, four regrowths of a cavity, the
/// restart and its four regrowths each end with the picture of the front left open.
void turn_inside_out(Fixture& f) {
  f.cube(2);
  for (ShellFace& face : f.shell.faces) std::swap(face.nodes[1], face.nodes[2]);
}

TEST(VolumeMesher, InTheRepairsAnInternalErrorEndsOneAttemptAndAnyOtherErrorTheRun) {
  const struct {
    const char* name;
    void (*raise)(JobState&);
    RTCategory raised;  ///< no_error when the attempt ends and the repairs go on
    const char* message;
  } cases[] = {
      {"internal error", [](JobState&) { Exec_Error("injected"); }, no_error, nullptr},
      {"trap", [](JobState&) { index_error(5, 4); }, no_error, nullptr},
      {"fatal error", [](JobState&) { Fatal_Error("injected"); }, stop_exec,
       "Error: \ninjected\nRun Halted."},
      {"script error", [](JobState&) { Parse_Error_unlocated("injected"); }, stop_parse,
       "injected"},
      {"system error",
       [](JobState&) {
         errno = EIO;
         throw RTException("injected", sys_err);
       },
       sys_err, nullptr},
      {"halt",
       [](JobState& job) {
         job.stop_word = StopCode::halt;
         job.test_interrupt();
       },
       stop_now, nullptr},
      {"close",
       [](JobState& job) {
         job.stop_word = StopCode::close;
         job.test_interrupt();
       },
       stop_close, nullptr},
      {"interrupt",
       [](JobState& job) {
         job.stop_word = StopCode::interrupt;
         job.test_interrupt();
       },
       stop_exec, "INTERRUPT"},
  };
  for (const auto& c : cases) {
    Fixture f;
    TrappedPictures pictures;
    pictures.act = [&] { c.raise(f.job); };
    const MeshingContext context{f.job, f.controls, pictures};
    turn_inside_out(f);
    const testing_support::CapturedLog quiet;
    const RTException error = testing_support::raised_by(
        [&] { EXPECT_FALSE(fill_compartment(context, f.mesh, f.shell)); });
    EXPECT_EQ(error.category, c.raised) << c.name;
    if (c.message) {
      EXPECT_EQ(error.message, c.message) << c.name;
    }
    if (c.raised == no_error) {
      // Every attempt ran and failed, and the failure was reported.
      EXPECT_EQ(pictures.held, 10) << c.name;
      EXPECT_EQ(f.job.stop_level, stop_grids) << c.name;
      EXPECT_EQ(f.mesh.cells(), 0) << c.name;
      EXPECT_EQ(thread_context().error.category, no_error) << c.name;
    } else {
      EXPECT_EQ(pictures.held, 2) << c.name;
      EXPECT_EQ(f.job.stop_level, 0) << c.name;
    }
  }
}

/// Takes out the cells within `rings` rings of an inner node, and the nodes left inside, and
/// returns the shell of the hole: its faces turned into it, with the tags of the cells taken out.
CompartmentShell cut_cavity(CompMesh& mesh, int centre, int rings) {
  std::set<int> reached{centre}, cut;
  for (int ring = 0; ring < rings; ++ring) {
    const std::set<int> from = reached;
    for (int node : from)
      for (int cell : mesh.NODECELLS[node])
        if (cut.insert(cell).second)
          for (int x : mesh.NODIX[cell]) reached.insert(x);
  }
  std::map<std::array<int, 3>, ShellFace> faces;
  for (int cell : cut)
    for (int k = 1; k <= 4; ++k) {
      const auto& c = kFaceCorners[k];
      const auto& n = mesh.NODIX[cell];
      std::array<int, 3> key{n[c[0]], n[c[1]], n[c[2]]};
      std::sort(key.begin(), key.end());
      if (!faces.erase(key)) faces[key] = {{n[c[0]], n[c[2]], n[c[1]]}, mesh.FACETAGS[cell][k]};
    }
  CompartmentShell shell;
  for (const auto& [key, face] : faces) shell.faces.push_back(face);
  for (int cell : cut) {
    mesh.measure_so_far -= mesh.straight_measure(cell);
    mesh.clear_cell(cell);
  }
  std::set<int> on_shell;
  for (const ShellFace& face : shell.faces) on_shell.insert(face.nodes.begin(), face.nodes.end());
  for (int node : reached)
    if (mesh.NODECELLS[node].empty() && !on_shell.contains(node)) mesh.kill_node(node);
  return shell;
}

/// Pictures go to one drawing, and each runs `act` as it is held.
struct WatchedPictures : MeshPictures {
  FDrawing picture;
  int held = 0;
  std::function<void()> act;
  FDrawing* drawing() override { return &picture; }
  void hold(TurnablePicture&) override {
    ++held;
    act();
  }
};

TEST(VolumeMesher, ACavityCutIntoAFinishedMeshIsClosedByRegrowth) {
  // The cells within two rings of an inner node of the finished 5-degree wedge are taken out and
  // the hole is filled again as a compartment of its own, about one node after another until
  // neither the front nor a centre node closes the hole: then the cells about what is left open
  // are peeled off and the larger cavity is grown again.
  const double angle = 5 * std::numbers::pi / 180, volume = std::tan(angle) / 2 * 0.5;
  const auto finished = [&](Fixture& f) {
    f.prism(wedge(8, angle), 0.5, 4, 0.125);
    const testing_support::CapturedLog quiet;
    return static_cast<bool>(fill_compartment(f.context, f.mesh, f.shell));
  };
  std::vector<int> inner;
  {
    Fixture f;
    ASSERT_TRUE(finished(f));
    for (int node = 1; node <= f.mesh.nodes(); ++node)
      if (f.mesh.node_live(node) && f.mesh.NODEKIND[node] == NodeKind::interior)
        inner.push_back(node);
  }
  bool regrown = false;
  for (int centre : inner) {
    if (regrown) break;
    Fixture f;
    ASSERT_TRUE(finished(f));
    CompartmentShell hole = cut_cavity(f.mesh, centre, 2);
    hole.max_spacing = f.shell.max_spacing;
    // The cells about the hole are of another compartment, which filling it must not touch.
    hole.region = hole.shown_region = f.shell.region + 1;
    const double hole_volume = shell_volume(f.mesh, hole);
    std::vector<Row<4>> around;
    for (int cell = 1; cell <= f.mesh.cells(); ++cell) around.push_back(f.mesh.NODIX[cell]);
    // The hole's shell is made of inner nodes of the cells about it, which improvement would move.
    f.controls.relax = false;
    // A front that is ended may leave a node it has made without a cell: here each picture of a
    // front left open leaves one.
    WatchedPictures pictures;
    pictures.act = [&] {
      const int stray = f.mesh.new_node({0.5, 0.01, 0.25}, f.shell.region);
      f.mesh.SCALE[stray] = 0.125;
    };
    const MeshingContext context{f.job, f.controls, pictures};
    const int first_cell = f.mesh.cells() + 1, first_node = f.mesh.nodes() + 1;
    const testing_support::CapturedLog quiet;
    const FillResult result = fill_compartment(context, f.mesh, hole);
    if (!result) {
      EXPECT_EQ(f.mesh.cells(), first_cell - 1) << centre;
      EXPECT_EQ(f.mesh.nodes(), first_node - 1) << centre;
      for (int cell = 1; cell < first_cell; ++cell)
        EXPECT_EQ(f.mesh.NODIX[cell], around[cell - 1]) << centre << " " << cell;
    }
    if (result.closure != Closure::regrown) continue;
    regrown = true;
    double refilled = 0;
    for (int cell = first_cell; cell <= f.mesh.cells(); ++cell)
      if (f.mesh.cell_live(cell)) refilled += f.mesh.straight_measure(cell);
    EXPECT_NEAR(refilled, hole_volume, 1e-12 * volume);
    EXPECT_GT(pictures.held, 0);
    for (int node = first_node; node <= f.mesh.nodes(); ++node)
      EXPECT_TRUE(!f.mesh.node_live(node) || !f.mesh.NODECELLS[node].empty()) << node;
    for (int cell = 1; cell <= f.mesh.cells(); ++cell)
      if (f.mesh.cell_live(cell)) {
        for (int x : f.mesh.NODIX[cell]) EXPECT_TRUE(f.mesh.node_live(x)) << cell << " " << x;
      }
    // The cells still fill the wedge exactly.
    const Topology t = topology(f.mesh, f.shell);
    EXPECT_GT(t.least_volume, 0);
    EXPECT_NEAR(t.volume, volume, 1e-12);
    EXPECT_TRUE(t.faces_paired);
    EXPECT_TRUE(t.tags_right);
    EXPECT_EQ(t.euler, 1);
  }
  EXPECT_TRUE(regrown);
}

TEST(VolumeMesher, OnlyTheFirstFrontShowsItsMessagesTheRepairsLogThem) {
  Fixture f;
  LoggedJob job;
  RecordingFrontEnd answers;
  PictureDrawing pictures;
  const MeshingContext context{job, f.controls, pictures};
  turn_inside_out(f);
  set_debug_level(DebugTopic::linkhalt, 1);
  const testing_support::CapturedLog quiet;
  EXPECT_FALSE(fill_compartment(context, f.mesh, f.shell));
  set_debug_level(DebugTopic::linkhalt, 0);
  EXPECT_EQ(answers.count("continue: Front left open"), 1);
  EXPECT_EQ(job.lines("Front left open"), 9);
  EXPECT_EQ(answers.count("continue: Mesh Construction Has Failed"), 1);
}

TEST(VolumeMesher, AnOpenShellFailsAtOnce) {
  // No front or repair can fill a shell with a hole; growing and regrowing it ran on for minutes.
  Fixture f;
  LoggedJob job;
  RecordingFrontEnd answers;
  const MeshingContext context{job, f.controls};
  f.cube(4);
  f.shell.faces.pop_back();
  const int cells = f.mesh.cells(), nodes = f.mesh.nodes();
  const testing_support::CapturedLog quiet;
  EXPECT_FALSE(fill_compartment(context, f.mesh, f.shell));
  // Nothing else goes to the debug file: no front was grown, sealed or regrown.
  EXPECT_EQ(job.file.text(),
            "Shell of region 1 is open along 3 sides\nMesh Construction Has Failed\nin Layer 0 "
            "Region 1!\n(this will leave holes in the mesh)\n");
  EXPECT_EQ(answers.count("continue: Mesh Construction Has Failed"), 1);
  EXPECT_EQ(job.stop_level, 103);
  EXPECT_EQ(f.mesh.cells(), cells);
  EXPECT_EQ(f.mesh.nodes(), nodes);
}

TEST(VolumeMesher, Grid3WritesTheTimeOfEachStep) {
  Fixture f;
  LoggedJob job;
  const MeshingContext context{job, f.controls};
  f.cube(4);
  set_debug_level(DebugTopic::grid3, 1);
  EXPECT_TRUE(fill_compartment(context, f.mesh, f.shell));
  set_debug_level(DebugTopic::grid3, 0);
  for (const char* line :
       {" BORDERNODES\n", "BORDERBOX TIME = ", "BUILD_TACOS TIME ", "TESTED ", "LINK_TACO TIME = ",
        "BUILD VERTEX DATA NACTIVE=", "ADVANCE TIME = ", "CHOPUP TIME = ", "RELAX_HOOKS3 TIME = "})
    EXPECT_TRUE(job.file.contains(line)) << line;
  // Of the taco loop: the sides looked at, the links tried among them, and the loop's iterations,
  // which take in sides that had changed since they were queued.
  std::istringstream text(job.file.text());
  int passes = 0, untried = 0;
  for (std::string line; std::getline(text, line);) {
    int tested = -1, tried = -1, loops = -1;
    if (std::sscanf(line.c_str(), "TESTED %d  TRIED %d LINKED %d", &tested, &tried, &loops) != 3)
      continue;
    ++passes;
    EXPECT_LE(tried, tested) << line;
    EXPECT_LE(tested, loops) << line;
    untried += loops > tried;
  }
  EXPECT_GT(passes, 0);
  EXPECT_GT(untried, 0);
}

TEST(VolumeMesher, AFrontLeftOpenIsDrawn) {
  Fixture f;
  PictureDrawing pictures;
  const MeshingContext context{f.job, f.controls, pictures};
  f.cube(2);
  for (ShellFace& face : f.shell.faces) std::swap(face.nodes[1], face.nodes[2]);
  const testing_support::CapturedLog quiet;
  EXPECT_FALSE(fill_compartment(context, f.mesh, f.shell));
  // What Ghostscript reads in the picture: the caption and the numbers of the front's nodes.
  const testing_support::ScratchFolder folder;
  pictures.picture.exportplot(folder / "p", PictureFormat::eps, 1024, 1);
  const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=txtwrite -o '" +
                              folder / "p.txt" + "' '" + folder / "p.eps" + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string text = folder.read("p.txt");
  EXPECT_NE(text.find("Front left open"), std::string::npos) << text;
  EXPECT_NE(text.find("26"), std::string::npos) << text;
}

/// Pictures go to one drawing; the one held for turning is noted.
struct HeldPictures : MeshPictures {
  FDrawing picture;
  TurnablePicture* held = nullptr;
  int withdrawn = 0;
  FDrawing* drawing() override { return &picture; }
  std::array<std::string, 3> axis_names() const override { return {"east", "north", "up"}; }
  void hold(TurnablePicture& turnable) override { held = &turnable; }
  void withdraw(const TurnablePicture& turnable) override {
    if (held == &turnable) held = nullptr, ++withdrawn;
  }

  /// The lines of the picture on show drawn thick: a highlighted link.
  std::vector<std::pair<SPoint, SPoint>> thick_lines() const {
    std::vector<std::pair<SPoint, SPoint>> lines;
    int width = 1;
    OpReader reader = const_cast<FDrawing&>(picture).lists()[GridList].reader();
    while (const auto op = reader.next()) {
      if (op->code == DLpenwidthop) width = op->low(0);
      if (op->code == DLline && width > 1) lines.push_back({op->point(0), op->point(2)});
    }
    return lines;
  }
  /// The words of the picture on show, each at the place where it was written.
  std::map<std::string, SPoint> words() const {
    std::map<std::string, SPoint> at;
    SPoint place{};
    OpReader reader = const_cast<FDrawing&>(picture).lists()[GridList].reader();
    while (const auto op = reader.next()) {
      if (op->code == DLmove) place = op->point(0);
      if (op->code == DLprint) at[op->text()] = place;
    }
    return at;
  }
};

TEST(VolumeMesher, PicturesCentreOnANodeOrALinkAndTurnAgain) {
  Fixture f;
  HeldPictures pictures;
  const MeshingContext context{f.job, f.controls, pictures};
  f.cube(4);
  auto front = std::make_unique<NodeFront3D>(context, f.mesh, f.shell, 1, true);
  front->activate();
  front->prepare();
  const auto at = [&](double x, double y, double z) {
    for (int n = 1; n <= f.mesh.nodes(); ++n)
      if (norm(f.mesh.POS[n] - DPoint3{x, y, z}) < 1e-12) return front->node_of_target(n);
    return 0;
  };
  const int corner = at(0, 0, 0), far = at(1, 1, 1);
  const std::string numbers[] = {std::to_string(corner), std::to_string(at(0.25, 0, 0)),
                                 std::to_string(at(0, 0.25, 0)), std::to_string(at(0, 0, 0.25))};
  // The whole front is numbered; about one node, only what lies near it. The frame bears the
  // job's names of the axes.
  front->show_front("whole", false);
  EXPECT_TRUE(pictures.words().contains(std::to_string(far)));
  for (const char* name : {"east", "north", "up"}) EXPECT_TRUE(pictures.words().contains(name));
  front->show_node(corner, "corner", false);
  std::map<std::string, SPoint> words = pictures.words();
  EXPECT_TRUE(words.contains("corner"));
  for (const std::string& number : numbers) EXPECT_TRUE(words.contains(number)) << number;
  EXPECT_FALSE(words.contains(std::to_string(far)));
  // About two nodes: both, however far apart.
  front->show_node(corner, "two", false, far);
  for (const std::string& number : {numbers[0], std::to_string(far)})
    EXPECT_TRUE(pictures.words().contains(number)) << number;
  front->show_node(corner, "corner", false);

  // Turned, the last picture is drawn again from the new side.
  ASSERT_NE(pictures.held, nullptr);
  Viewpoint turned = pictures.held->view();
  turned.azimuth += 0.6;
  pictures.held->redraw_from(turned);
  const std::map<std::string, SPoint> again = pictures.words();
  EXPECT_TRUE(again.contains("corner"));
  EXPECT_NE(again.at(numbers[1]).x, words.at(numbers[1]).x);
  EXPECT_EQ(pictures.held->view().azimuth, turned.azimuth);

  // A link: its four nodes, which are all on the bottom near the corner.
  const int d = at(0.25, 0.25, 0);
  front->show_link(corner, at(0.25, 0, 0), at(0, 0.25, 0), d, "link", true, false);
  words = pictures.words();
  EXPECT_TRUE(words.contains("link"));
  for (const std::string& number : {numbers[0], numbers[1], numbers[2], std::to_string(d)})
    EXPECT_TRUE(words.contains(number)) << number;
  EXPECT_FALSE(words.contains(std::to_string(far)));

  // The picture cannot be turned once its mesher has gone.
  front.reset();
  EXPECT_EQ(pictures.held, nullptr);
  EXPECT_EQ(pictures.withdrawn, 1);
}

TEST(VolumeMesher, AFaceWithTwoTwinsIsAScriptErrorShownAtItsLink) {
  Fixture f;
  HeldPictures pictures;
  const MeshingContext context{f.job, f.controls, pictures};
  f.cube(2);
  // Two walls inside the compartment on one triangle of the bottom.
  const ShellFace bottom = f.shell.faces[0];
  for (int tag : {4, 5})
    f.shell.faces.push_back({{bottom.nodes[0], bottom.nodes[2], bottom.nodes[1]}, tag});
  NodeFront3D front(context, f.mesh, f.shell, 1, true);
  const testing_support::CapturedLog quiet;
  const RTException error = testing_support::raised_by([&] { front.activate(); });
  EXPECT_EQ(error.category, stop_parse);
  EXPECT_TRUE(error.message.starts_with("Error Bifurcating Cell 1 Match ")) << error.message;
  const std::map<std::string, SPoint> words = pictures.words();
  EXPECT_TRUE(words.contains(error.message)) << error.message;
  for (int t : bottom.nodes) EXPECT_TRUE(words.contains(std::to_string(front.node_of_target(t))));
  // The link highlighted is a side of the triangle: it joins two of its nodes.
  const auto thick = pictures.thick_lines();
  ASSERT_EQ(thick.size(), 1u);
  std::set<int> ends;
  for (int t : bottom.nodes) {
    const SPoint at = words.at(std::to_string(front.node_of_target(t)));
    for (const SPoint& end : {thick[0].first, thick[0].second})
      if (end.x == at.x && end.y == at.y) ends.insert(t);
  }
  EXPECT_EQ(ends.size(), 2u);
}

}  // namespace
}  // namespace quorvex
