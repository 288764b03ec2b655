#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "baselib/runtime/text_ref.h"
#include "tests/support/scratch_folder.h"

namespace quorvex {
namespace {

using testing_support::command_output;
using testing_support::read_file;
using testing_support::ScratchFolder;

/// Runs quorvex-batch on the script `name` in the folder with HOME there, so that no settings of
/// this machine are read, sending what it prints to `output`; returns the shell's status.
int run_batch(const ScratchFolder& folder, const std::string& name,
              const std::string& output = ">/dev/null 2>&1") {
  const std::string command = "cd " + folder.path() + " && HOME=" + folder.path() + " " +
                              QUORVEX_BIN_DIR + "/quorvex-batch -S -T1 " + name + " " + output;
  return std::system(command.c_str());
}

constexpr const char* kArcScript =
    "TITLE 'arc'\nSELECT regrid = off\nVARIABLES u\nEQUATIONS\n  u: div(grad(u)) + 4 = 0\n"
    "BOUNDARIES\n  REGION 1\n    START (1, 0) VALUE(u) = 0\n"
    "    ARC (CENTER = CX, CY) TO (0, 1)\n    LINE TO (0, 0) TO CLOSE\n"
    "PLOTS\n  SUMMARY EXPORT FILE 'result.txt'\n    REPORT INTEGRAL(1) AS 'area'\n"
    "    REPORT VAL(u, 0.3, 0.3) AS 'u'\nEND\n";

struct ScriptRun {
  int status = -1;
  std::string result, log, restart;
};

/// Writes the script as `name`.pde in the folder and runs it there, as a user would a second time.
ScriptRun run_script(const ScratchFolder& folder, const std::string& name,
                     const std::string& script) {
  folder.write(name + ".pde", script);
  ScriptRun run;
  run.status = run_batch(folder, name + ".pde");
  const std::string output = folder / (name + "_output/");
  run.result = read_file(output + "result.txt");
  run.log = read_file(output + name + "_log.txt");
  run.restart = read_file(output + name + "_restart.xfr");
  return run;
}

/// Runs the script of the arc about (cx, cy) in the folder.
ScriptRun run_arc(const ScratchFolder& folder, const std::string& cx, const std::string& cy) {
  std::string script = kArcScript;
  script.replace(script.find("CX"), 2, cx);
  script.replace(script.find("CY"), 2, cy);
  return run_script(folder, "arc", script);
}

double reported(const std::string& result, const std::string& label) {
  const auto at = result.rfind(" " + label + "=");
  return at == std::string::npos ? -1 : std::atof(result.c_str() + at + label.size() + 2);
}

/// A transfer file from its mesh on, past the header that names the time of the run.
std::string mesh_and_fields(const std::string& transfer) {
  return transfer.substr(std::min(transfer.find(" NODES\n"), transfer.size()));
}

// The second run of a script takes the mesh it saved, to the bit, and so gives the numbers of the
// first; an edited arc between the same joints, or a damaged saved mesh, makes it mesh the domain
// afresh.
TEST(SavedMesh, SecondRunImportsAndAnEditedArcRemeshes) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  ScratchFolder folder;
  const ScriptRun first = run_arc(folder, "0", "0");
  ASSERT_EQ(first.status, 0) << first.log;
  EXPECT_NE(first.log.find("Mesh Generation Complete"), std::string::npos);
  ASSERT_TRUE(folder.has("arc_output/arc_initialmesh.xfr"));
  const double area = reported(first.result, "area");
  EXPECT_NEAR(area, std::atan(1.0), 1e-4) << "a quarter disk";

  const ScriptRun second = run_arc(folder, "0", "0");
  ASSERT_EQ(second.status, 0);
  EXPECT_NE(second.log.find("Mesh Import Complete"), std::string::npos) << second.log;
  EXPECT_EQ(reported(second.result, "area"), area);
  EXPECT_EQ(reported(second.result, "u"), reported(first.result, "u"));
  ASSERT_FALSE(mesh_and_fields(first.restart).empty());
  EXPECT_EQ(mesh_and_fields(second.restart), mesh_and_fields(first.restart));

  // The arc now bulges beyond the chord the other way round: a half disk of radius 1/sqrt(2)
  // on the chord, and the triangle below it.
  const ScriptRun edited = run_arc(folder, "0.5", "0.5");
  ASSERT_EQ(edited.status, 0);
  EXPECT_NE(edited.log.find("Mesh Generation Complete"), std::string::npos) << edited.log;
  EXPECT_NEAR(reported(edited.result, "area"), 0.5 + std::atan(1.0), 1e-4);

  const std::string saved = read_file(folder / "arc_output/arc_initialmesh.xfr");
  folder.write("arc_output/arc_initialmesh.xfr", saved.substr(0, saved.size() / 2));
  const ScriptRun damaged = run_arc(folder, "0.5", "0.5");
  ASSERT_EQ(damaged.status, 0) << "an unreadable saved mesh is not the run's error";
  EXPECT_NE(damaged.log.find("Mesh Generation Complete"), std::string::npos);
  EXPECT_NEAR(reported(damaged.result, "area"), 0.5 + std::atan(1.0), 1e-4);
}

// Opening a contact gives the nodes on it lists of cells in the order of a walk around them, which
// refinement follows; the saved mesh holds the cells in order, so the lists must be walked again
// for the second run to refine the same cells into the same numbers.
TEST(SavedMesh, SecondRunOfARefinedContactGivesTheSameNumbers) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  constexpr const char* kLayers =
      "TITLE 'layers'\nCOORDINATES cartesian3\nSELECT ngrid = 4\nVARIABLES u(threshold = 0.01)\n"
      "DEFINITIONS\n  k = 1\nINITIAL VALUES u = 0\nEQUATIONS\n  u: div(k*grad(u)) = dt(u)\n"
      "EXTRUSION\n  SURFACE 'bottom' z = 0\n    LAYER 'lower'\n  SURFACE 'middle' z = 1\n"
      "    LAYER 'upper'\n  SURFACE 'top' z = 2\nBOUNDARIES\n"
      "  SURFACE 'bottom' VALUE(u) = URAMP(t, t - 0.1)\n"
      "  SURFACE 'middle' CONTACT(u) = 2*JUMP(u)\n  SURFACE 'top' VALUE(u) = 0\n"
      "  REGION 1\n    LAYER 'upper' k = 2\n"
      "    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
      "TIME 0 TO 0.002\nPLOTS\n  FOR t = 0.002\n  SUMMARY EXPORT FILE 'result.txt'\n"
      "    REPORT VAL(u, 0.3, 0.6, 0.5) AS 'low'\nEND\n";
  ScratchFolder folder;
  const ScriptRun first = run_script(folder, "layers", kLayers);
  ASSERT_EQ(first.status, 0) << first.log;
  const ScriptRun second = run_script(folder, "layers", kLayers);
  ASSERT_EQ(second.status, 0) << second.log;
  EXPECT_NE(second.log.find("Mesh Import Complete"), std::string::npos) << second.log;
  const auto cells = first.log.rfind("Cells=");
  ASSERT_NE(cells, std::string::npos) << first.log;
  EXPECT_GT(std::atoi(first.log.c_str() + cells + 6), 96) << "the 96 cells were refined";
  // From the domain on: a volume mesh read back names no joint nodes, as a generated one.
  const auto domain_on = [](const std::string& transfer) {
    return transfer.substr(std::min(transfer.find(" JOINTS\n"), transfer.size()));
  };
  ASSERT_FALSE(domain_on(first.restart).empty());
  EXPECT_EQ(domain_on(second.restart), domain_on(first.restart));
}

// A pipe under the saved mesh's name would be waited on, and a device read until memory runs
// out: neither is read, the domain is meshed as without a saved mesh, and the dump that follows
// is refused by the pipe, which no program reads, or goes to the device.
TEST(SavedMesh, ADeviceOrAPipeInItsPlaceIsNotRead) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  namespace fs = std::filesystem;
  ScratchFolder folder;
  const fs::path saved = folder / "arc_output/arc_initialmesh.xfr";
  fs::create_directories(saved.parent_path());
  const struct {
    bool pipe;
    int status;
    const char* dump_line;
  } cases[] = {{true, 1, "Can't Open TRANSFER Output File"}, {false, 0, "Mesh dump written to"}};
  for (const auto& [pipe, status, dump_line] : cases) {
    fs::remove(saved);
    if (pipe)
      ASSERT_EQ(mkfifo(saved.c_str(), 0600), 0);
    else
      fs::create_symlink("/dev/zero", saved);
    const ScriptRun run = run_arc(folder, "0", "0");
    EXPECT_EQ(WEXITSTATUS(run.status), status) << run.log;
    EXPECT_NE(run.log.find("Mesh Generation Complete"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find(dump_line), std::string::npos) << run.log;
    EXPECT_NEAR(reported(run.result, "area"), std::atan(1.0), 1e-4);
    EXPECT_NE(read_file(folder / "arc_output/arc_debug.txt").find("is not a plain file"),
              std::string::npos);
    EXPECT_EQ(fs::is_fifo(saved), pipe) << "left as it was";
  }
}

// A layered domain is compared with the layered domain the saved mesh was made on, not with its
// plan, so the second run of an extruded script reuses its mesh.
TEST(SavedMesh, SecondExtrudedRunImports) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  ScratchFolder folder;
  folder.write("slab.pde",
               "TITLE 'slab'\nCOORDINATES cartesian3\nSELECT regrid = off  ngrid = 3\n"
               "VARIABLES u\nEQUATIONS\n  u: div(grad(u)) + 6 = 0\nEXTRUSION\n"
               "  SURFACE z = 0\n  SURFACE z = 0.5\n  SURFACE z = 1\nBOUNDARIES\n  REGION 1\n"
               "    START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
               "PLOTS\n  SUMMARY EXPORT FILE 'result.txt'\n"
               "    REPORT VOL_INTEGRAL(1) AS 'volume'\n    REPORT VAL(u, 0.4, 0.5, 0.3) AS 'u'\n"
               "END\n");
  ASSERT_EQ(run_batch(folder, "slab.pde"), 0) << read_file(folder / "slab_output/slab_log.txt");
  const std::string first = read_file(folder / "slab_output/result.txt");
  EXPECT_NEAR(reported(first, "volume"), 1, 1e-12);
  ASSERT_TRUE(folder.has("slab_output/slab_initialmesh.xfr"));

  ASSERT_EQ(run_batch(folder, "slab.pde"), 0);
  const std::string log = read_file(folder / "slab_output/slab_log.txt");
  EXPECT_NE(log.find("Mesh Import Complete"), std::string::npos) << log;
  EXPECT_EQ(log.find("ABORTED"), std::string::npos) << log;
  const std::string second = read_file(folder / "slab_output/result.txt");
  EXPECT_EQ(reported(second, "volume"), reported(first, "volume"));
  EXPECT_EQ(reported(second, "u"), reported(first, "u"));
}

// A film 0.0019 thick on a surface that bends more than that across a cell keeps its volume on
// curved cells, and so do the layers above and below it: the legs across the film bend with its
// sheets, and no cell of the film folds.
TEST(CurvedCells, AThinFilmOnABentSurfaceKeepsItsVolume) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  const struct {
    const char *select, *bend, *top;
    double below, above;  // exact: 0.37 + the bend's mean, and top - 0.3719 - the bend's mean
  } cases[] = {{"", "0.5*x^2", "1", 0.37 + 1.0 / 6, 1 - 0.3719 - 1.0 / 6},
               {"ngrid = 4", "0.6*y^2", "1.2", 0.37 + 0.2, 1.2 - 0.3719 - 0.2}};
  for (const auto& c : cases) {
    ScratchFolder folder;
    const std::string bend = c.bend;
    const ScriptRun run = run_script(
        folder, "film",
        "TITLE 'film'\nCOORDINATES cartesian3\nSELECT regrid = off " + std::string(c.select) +
            "\nVARIABLES u\nEQUATIONS\n  u: div(grad(u)) = 0\nEXTRUSION\n  SURFACE z = 0\n"
            "    LAYER 'below'\n  SURFACE z = 0.37 + " +
            bend +
            "\n    LAYER 'film'\n"
            "  SURFACE z = 0.3719 + " +
            bend + "\n    LAYER 'above'\n  SURFACE z = " + c.top +
            "\nBOUNDARIES\n  SURFACE 1 VALUE(u) = 1\n  SURFACE 4 VALUE(u) = 0\n  REGION 1\n"
            "    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
            "PLOTS\n  SUMMARY EXPORT FILE 'result.txt'\n"
            "    REPORT VOL_INTEGRAL(1, 'below') AS 'below'\n"
            "    REPORT VOL_INTEGRAL(1, 'film') AS 'film'\n"
            "    REPORT VOL_INTEGRAL(1, 'above') AS 'above'\nEND\n");
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_NEAR(reported(run.result, "film"), 0.0019, 1e-8) << c.bend;
    EXPECT_NEAR(reported(run.result, "below"), c.below, 1e-4) << c.bend;
    EXPECT_NEAR(reported(run.result, "above"), c.above, 1e-4) << c.bend;
  }
}

// Quadratic cells whose legs follow a sphere hold u = 1 - r^2 with u = 0 on it to order 3 in the
// worst point, and straight cells, which hold it on a polyhedron, only to order 2. Bulges a tenth
// short or twice too long cost the curved cells their order.
TEST(CurvedCells, ABallConvergesAtOrderThreeWhereStraightCellsGiveOrderTwo) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  const auto worst = [](const std::string& curvegrid, int ngrid) {
    ScratchFolder folder;
    const ScriptRun run = run_script(
        folder, "ball",
        "TITLE 'ball'\nCOORDINATES cartesian3\nSELECT regrid = off order = 2 zcurvature = 0 "
        "curvegrid = " +
            curvegrid + " ngrid = " + std::to_string(ngrid) +
            "\nVARIABLES u\nDEFINITIONS dome = SPHERE((0, 0, 0), 1)\nEQUATIONS\n"
            "  u: div(grad(u)) + 6 = 0\nEXTRUSION\n  SURFACE z = -dome\n  SURFACE z = dome\n"
            "BOUNDARIES\n  SURFACE 1 VALUE(u) = 0\n  SURFACE 2 VALUE(u) = 0\n  REGION 1\n"
            "    START (1, 0) ARC (CENTER = 0, 0) ANGLE = 360\n"
            "PLOTS\n  SUMMARY EXPORT FILE 'result.txt'\n"
            "    REPORT GLOBALMAX(ABS(u - (1 - x^2 - y^2 - z^2))) AS 'worst'\nEND\n");
    EXPECT_EQ(run.status, 0) << run.log;
    return reported(run.result, "worst");
  };
  const double curved_coarse = worst("on", 4), curved_fine = worst("on", 8);
  const double straight_coarse = worst("off", 4), straight_fine = worst("off", 8);
  ASSERT_GT(curved_fine, 0);
  ASSERT_GT(straight_fine, 0);
  // Measured: 9.6e-3 and 1.2e-3 (order 3.0) curved, 0.118 and 0.035 (order 1.75) straight.
  EXPECT_GT(std::log2(curved_coarse / curved_fine), 2.5);
  EXPECT_LT(std::log2(straight_coarse / straight_fine), 2.2);
  EXPECT_LT(curved_fine, straight_fine / 10);
}

// The saved mesh of an earlier time-dependent run brings no time step: a second run keeps the
// script's fixed step, and so its step count and its answer.
TEST(SavedMesh, SecondTimeDependentRunKeepsItsFixedStep) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  ScratchFolder folder;
  folder.write("cool.pde",
               "TITLE 'cool'\nSELECT regrid = off  ngrid = 6  fixdt = 0.01\nVARIABLES u\n"
               "INITIAL VALUES\n  u = 1\nEQUATIONS\n  u: div(grad(u)) = dt(u)\n"
               "BOUNDARIES\n  REGION 1\n    START (0, 0) NATURAL(u) = 0 LINE TO (1, 0) TO (1, 1) "
               "TO (0, 1) TO CLOSE\nTIME 0 TO 0.1\nPLOTS\n  FOR t = 0.1\n"
               "  SUMMARY EXPORT FILE 'result.txt'\n    REPORT VAL(u, 0.5, 0.5) AS 'u'\nEND\n");
  ASSERT_EQ(run_batch(folder, "cool.pde"), 0) << read_file(folder / "cool_output/cool_log.txt");
  const std::string first_log = read_file(folder / "cool_output/cool_log.txt");
  const double first = reported(read_file(folder / "cool_output/result_1.txt"), "u");
  EXPECT_NEAR(first, 1, 1e-6) << "an insulated body keeps its heat";
  ASSERT_NE(first_log.find("Dt= 0.010000"), std::string::npos) << first_log;

  ASSERT_EQ(run_batch(folder, "cool.pde"), 0);
  const std::string log = read_file(folder / "cool_output/cool_log.txt");
  EXPECT_NE(log.find("Mesh Import Complete"), std::string::npos) << log;
  EXPECT_EQ(log.find("Dt= 1.000e-4"), std::string::npos) << "the step of the saved mesh was taken";
  EXPECT_NE(log.find("Dt= 0.010000"), std::string::npos) << log;
  EXPECT_EQ(reported(read_file(folder / "cool_output/result_1.txt"), "u"), first);
}

// The saved mesh of a moving problem was made before any node moved: it is taken again for the
// same slab, and a slab drawn longer is meshed afresh rather than solved on the old mesh.
TEST(SavedMesh, AMovingProblemRemeshesAnEditedDomain) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  ScratchFolder folder;
  const auto run = [&](const std::string& length) {
    folder.write("slab.pde",
                 "TITLE 'slab'\nSELECT regrid = off\nVARIABLES u, xm = MOVE(x)\n"
                 "INITIAL VALUES\n  u = 1\nEULERIAN EQUATIONS\n  u: div(grad(u)) = dt(u)\n"
                 "  xm: div(grad(xm)) = 0\nBOUNDARIES\n  REGION 1\n    START (0, 0) LINE TO (" +
                     length + ", 0)\n    VELOCITY(xm) = 0.5 LINE TO (" + length +
                     ", 1)\n    NOBC(xm) LINE TO (0, 1)\n    VELOCITY(xm) = 0 LINE TO CLOSE\n"
                     "TIME 0 TO 0.2\nPLOTS\n  FOR t = 0.2\n  SUMMARY EXPORT FILE 'result.txt'\n"
                     "    REPORT INTEGRAL(1) AS 'area'\nEND\n");
    EXPECT_EQ(run_batch(folder, "slab.pde"), 0) << read_file(folder / "slab_output/slab_log.txt");
    return std::pair{read_file(folder / "slab_output/slab_log.txt"),
                     reported(read_file(folder / "slab_output/result_1.txt"), "area")};
  };
  const struct {
    const char* length;
    const char* mesh_line;
    double area;
  } runs[] = {{"1", "Mesh Generation Complete", 1.1},
              {"1", "Mesh Import Complete", 1.1},
              {"1.5", "Mesh Generation Complete", 1.6}};
  for (const auto& [length, mesh_line, area] : runs) {
    const auto [log, reported_area] = run(length);
    EXPECT_NE(log.find(mesh_line), std::string::npos) << length << "\n" << log;
    EXPECT_NEAR(reported_area, area, 1e-9) << length;
  }
}

/// Runs a script in the folder; the last value reported under the label.
double run_for(const ScratchFolder& folder, const std::string& name, const std::string& script,
               const std::string& label) {
  folder.write(name + ".pde", script);
  if (run_batch(folder, name + ".pde") != 0) return -1;
  return reported(read_file(folder / (name + "_output/result.txt")), label);
}

// u is linear, so u^2 lies in the quadratic and cubic bases: the file carries it exactly, under
// a name that is no plain word, and another run evaluates it on its own mesh.
TEST(TransferredField, PolynomialNamedUSquaredComesBackIn1D2DAnd3D) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  const struct {
    const char* coordinates;
    const char* write_boundary;
    const char* read_boundary;
    const char* at;
    double want, maximum;
    const char* layers = "";  // the extrusion and its surfaces' conditions, u's then w's
    const char* write_surfaces = "";
    const char* read_surfaces = "";
  } cases[] = {
      {"cartesian1", "START (0) POINT VALUE(u) = 1\n LINE TO (1) POINT VALUE(u) = 3\n",
       "START (0) POINT VALUE(w) = 0\n LINE TO (2) POINT VALUE(w) = 0\n", "0.3", 1.6 * 1.6, 9},
      {"cartesian2",
       "START (0, 0) VALUE(u) = 1 + x + y\n LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n",
       "START (0, 0) VALUE(w) = 0\n LINE TO (2, 0) TO (2, 2) TO (0, 2) TO CLOSE\n", "0.13, 0.41",
       1.54 * 1.54, 9},
      {"cartesian3",
       "START (0, 0) VALUE(u) = 1 + x + y + z\n LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n",
       "START (0, 0) VALUE(w) = 0\n LINE TO (2, 0) TO (2, 2) TO (0, 2) TO CLOSE\n",
       "0.13, 0.41, 0.6", 2.14 * 2.14, 16,
       "EXTRUSION\n SURFACE 'bottom' z = 0\n SURFACE 'top' z = 1\n",
       " SURFACE 'bottom' VALUE(u) = 1 + x + y\n SURFACE 'top' VALUE(u) = 2 + x + y\n",
       " SURFACE 'bottom' VALUE(w) = 0\n SURFACE 'top' VALUE(w) = 0\n"},
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    const std::string head =
        std::string("COORDINATES ") + c.coordinates + "\nSELECT regrid = off\n";
    run_for(folder, "field",
            head + "VARIABLES u\nEQUATIONS\n u: div(grad(u)) = 0\n" + c.layers + "BOUNDARIES\n" +
                c.write_surfaces + " REGION 1\n " + c.write_boundary +
                "PLOTS\n TRANSFER(u^2) FILE 'sq.xfr'\nEND\n",
            "");
    ASSERT_TRUE(folder.has("field_output/sq.xfr")) << c.coordinates;
    EXPECT_NE(read_file(folder / "field_output/sq.xfr").find("\n \"u^2\"\n"), std::string::npos);
    const double back =
        run_for(folder, "back",
                head +
                    "VARIABLES w\nDEFINITIONS\n TRANSFER('field_output/sq.xfr', f)\n"
                    "EQUATIONS\n w: div(grad(w)) = 0\n" +
                    c.layers + "BOUNDARIES\n" + c.read_surfaces + " REGION 1\n " + c.read_boundary +
                    "PLOTS\n SUMMARY EXPORT FILE 'result.txt'\n" + "  REPORT VAL(f, " + c.at +
                    ") AS 'back'\nEND\n",
                "back");
    EXPECT_NEAR(back, c.want, 1e-7 * c.maximum) << c.coordinates;
  }
}

// A restart carries the histories on: the second half's HISTORY begins with the first half's
// samples, the very values, and goes on from the restart time.
TEST(Restart, HistoriesGoOnFromTheFirstRun) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  ScratchFolder folder;
  const auto script = [](const std::string& initial, const std::string& from,
                         const std::string& to) {
    return "SELECT regrid = off  ngrid = 6\nVARIABLES u\nINITIAL VALUES " + initial +
           "\nEQUATIONS\n u: div(grad(u)) = dt(u)\nBOUNDARIES\n REGION 1\n"
           "  START (0, 0) VALUE(u) = 0\n  LINE TO (pi, 0) TO (pi, pi) TO (0, pi) TO CLOSE\n"
           "TIME " +
           from + " TO " + to +
           "\nPLOTS\n FOR cycle = 1\n"
           "  HISTORY(u) AT (pi/2, pi/2) EXPORT FORMAT '#t#b#1' FILE 'h.txt'\nEND\n";
  };
  const auto run = [&](const std::string& name, const std::string& text) {
    folder.write(name + ".pde", text);
    return run_batch(folder, name + ".pde");
  };
  ASSERT_EQ(run("first", script("u = sin(x)*sin(y)", "0", "0.25")), 0);
  EXPECT_NE(read_file(folder / "first_output/first_restart.xfr").find(" 1 HISTORIES "),
            std::string::npos);
  ASSERT_EQ(run("second", script("RESTART('first_output/first_restart.xfr')", "0.25", "0.5")), 0);
  const auto samples = [&](const std::string& path) {
    std::vector<std::pair<double, double>> rows;
    std::istringstream in(read_file(path));
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      double t, u;
      if (fields >> t >> u) rows.emplace_back(t, u);
    }
    return rows;
  };
  // The FORMAT echo names the value by its AT point.
  EXPECT_NE(read_file(folder / "first_output/h.txt").find("<Time> \t<u(1.5708,1.5708)> \n"),
            std::string::npos)
      << read_file(folder / "first_output/h.txt");
  const auto first = samples(folder / "first_output/h.txt");
  const auto second = samples(folder / "second_output/h.txt");
  ASSERT_GT(first.size(), 5u);
  ASSERT_GT(second.size(), first.size() + 5);
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_DOUBLE_EQ(second[i].first, first[i].first) << i;
    EXPECT_NEAR(second[i].second, first[i].second, 1e-9) << i;
  }
  EXPECT_NEAR(first.back().first, 0.25, 1e-12);
  EXPECT_NEAR(second.back().first, 0.5, 1e-12);
  EXPECT_NEAR(second.back().second, std::exp(-1.0), 2e-3);
}

// A name that does not vary over the domain is written as its value; one that differs between
// regions is a field, and both come back in another run.
TEST(TransferredField, ConstantsAreWrittenAsValues) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  ScratchFolder folder;
  const std::string square =
      "BOUNDARIES\n REGION 1\n  START (0, 0) VALUE(u) = x\n"
      "  LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
      " REGION 2 k = 3\n  START (0.5, 0) LINE TO (1, 0) TO (1, 1) TO (0.5, 1) TO CLOSE\n";
  run_for(folder, "field",
          "SELECT regrid = off\nVARIABLES u\nDEFINITIONS k = 1\nEQUATIONS\n"
          " u: div(grad(u)) = 0\n" +
              square + "PLOTS\n TRANSFER(u, 2*pi, k) FILE 'u.xfr'\nEND\n",
          "");
  const std::string text = read_file(folder / "field_output/u.xfr");
  EXPECT_NE(text.find(" 3 VARIABLES\n u\n \"2*pi\" = 6.2831853071795862 \n k\n"), std::string::npos)
      << text.substr(0, 600);
  const auto back = [&](const std::string& what) {
    return run_for(folder, "back",
                   "SELECT regrid = off\nVARIABLES u\nDEFINITIONS k = 1\n"
                   " TRANSFER('field_output/u.xfr', a, b, c)\nEQUATIONS\n u: div(grad(u)) = 0\n" +
                       square + "PLOTS\n SUMMARY EXPORT FILE 'result.txt'\n  REPORT " + what +
                       " AS 'v'\nEND\n",
                   "v");
  };
  EXPECT_NEAR(back("b"), 2 * M_PI, 1e-6);
  EXPECT_NEAR(back("VAL(c, 0.2, 0.5)"), 1, 1e-6);
  EXPECT_NEAR(back("VAL(c, 0.8, 0.5)"), 3, 1e-6);
  EXPECT_NEAR(back("VAL(a, 0.8, 0.5)"), 0.8, 1e-6);
}

// A transfer export opens with the header block of the text exports unless NOHEADER; a file
// that cannot be opened or written is reported and costs only that export, and the run ends with
// status 1.
TEST(TransferredField, HeaderBlockAndAFileThatCannotBeWritten) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  ScratchFolder folder;
  const std::string square =
      "BOUNDARIES\n REGION 1\n  START (0, 0) VALUE(u) = x\n"
      "  LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n";
  folder.write("field.pde",
               "TITLE 'slope {a}'\nSELECT regrid = off\nVARIABLES u\nEQUATIONS\n"
               " u: div(grad(u)) = 0\n" +
                   square +
                   "PLOTS\n TRANSFER(u) FILE 'nowhere/u.xfr'\n"
                   " TRANSFER(u) FILE '/dev/full'\n"
                   " TRANSFER(u, u*u) FILE 'u.xfr'\n"
                   " TRANSFER(u) FILE 'bare.xfr' NOHEADER\n"
                   " SUMMARY EXPORT FILE 'result.txt'\n  REPORT VAL(u, 0.25, 0.5) "
                   "AS 'v'\nEND\n");
  const int status = run_batch(folder, "field.pde", ">said.txt 2>&1");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_NEAR(reported(read_file(folder / "field_output/result.txt"), "v"), 0.25, 1e-9);
  const std::string log = read_file(folder / "field_output/field_log.txt");
  EXPECT_NE(log.find("Can't Open TRANSFER Output File"), std::string::npos) << log;
  // A device that is always full fails while it is written: the box of a failed export, which
  // without dialogs is only shown, and the reason in the log and on the terminal.
  const std::string said = read_file(folder / "said.txt");
  const std::string reason = "TRANSFER Output File /dev/full was not written: ";
  EXPECT_NE(log.find("Warning: Quorvex: EXPORT FAILED.\n"), std::string::npos) << log;
  EXPECT_NE(log.find(reason), std::string::npos) << log;
  EXPECT_NE(said.find("\nQuorvex: EXPORT FAILED.: \n"), std::string::npos) << said;
  EXPECT_NE(said.find(reason), std::string::npos) << said;

  const std::string text = read_file(folder / "field_output/u.xfr");
  ASSERT_TRUE(text.starts_with("{\n")) << text.substr(0, 300);
  EXPECT_NE(text.find("\nFile: field.pde\nTitle: slope {a)\nOutput: u, \"u*u\"\n}\n Quorvex v700 "),
            std::string::npos)
      << text.substr(0, 300);
  EXPECT_TRUE(read_file(folder / "field_output/bare.xfr").starts_with(" Quorvex v700 "));
  // The dumps carry the same block, with the names they hold.
  for (const char* dump : {"field_restart.xfr", "field_initialmesh.xfr"}) {
    const std::string saved = read_file(folder / ("field_output/" + std::string(dump)));
    EXPECT_TRUE(saved.starts_with("{\n")) << dump;
    EXPECT_NE(saved.find("\nFile: field.pde\nTitle: slope {a)\nOutput: "), std::string::npos)
        << dump;
  }
  for (const char* file : {"u.xfr", "bare.xfr"})
    EXPECT_NEAR(
        run_for(folder, "back",
                "SELECT regrid = off\nVARIABLES u\nDEFINITIONS\n TRANSFER('field_output/" +
                    std::string(file) + "', a)\nEQUATIONS\n u: div(grad(u)) = 0\n" + square +
                    "PLOTS\n SUMMARY EXPORT FILE 'result.txt'\n  REPORT VAL(a, 0.75, "
                    "0.5) AS 'a'\nEND\n",
                "a"),
        0.75, 1e-9)
        << file;
}

// PLOTARCS draws the curved sides of a cylinder's cells as curves, each such face an outline of
// its own; without it every face is a flat triangle.
TEST(RunPictures, PlotArcsChoosesCurvedOrStraightSidesIn3D) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  ScratchFolder folder;
  const auto outlines = [&](const std::string& arcs) {
    folder.write("drum.pde",
                 "COORDINATES cartesian3\nSELECT ngrid = 4 regrid = off plotarcs = " + arcs +
                     "\nVARIABLES u\nEQUATIONS\n u: div(grad(u)) + 1 = 0\n"
                     "EXTRUSION z = 0, 1\nBOUNDARIES\n REGION 1\n"
                     "  START (1, 0) VALUE(u) = 0\n  ARC (CENTER = 0, 0) ANGLE = 360\n"
                     "PLOTS\n GRID(x, y, z) EPS\nEND\n");
    EXPECT_EQ(run_batch(folder, "drum.pde"), 0) << arcs;
    std::istringstream picture(read_file(folder / "drum_output/drum_01.eps"));
    int count = 0;
    for (std::string line; std::getline(picture, line);) count += line.ends_with(" M");
    return count;
  };
  // The frame and the axes are outlines too, the same in both.
  const int curved = outlines("on");
  EXPECT_GT(curved, outlines("off"));
}

// A surface with listed levels stands in a box that holds the surface, in the plane and on a cut
// of a solid: the box once kept the unset range of 1e300 and the picture was empty.
TEST(RunPictures, ASurfaceWithListedLevelsIsBoxedByItsValues) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  ScratchFolder folder;
  for (const std::string solid : {"", "COORDINATES cartesian3\n"}) {
    folder.write("hill.pde", solid +
                                 "SELECT ngrid = 4 regrid = off\nVARIABLES u\nEQUATIONS\n"
                                 " u: div(grad(u)) + 1 = 0\n" +
                                 (solid.empty() ? "" : "EXTRUSION z = 0, 1\n") +
                                 "BOUNDARIES\n REGION 1\n  START (0, 0) VALUE(u) = 0 LINE TO "
                                 "(1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nPLOTS\n SURFACE(u) " +
                                 (solid.empty() ? "" : "ON z = 0.5 ") +
                                 "LEVELS = 0.02, 0.04, 0.06 EPS\nEND\n");
    EXPECT_EQ(run_batch(folder, "hill.pde"), 0) << solid;
    const std::string picture = read_file(folder / "hill_output/hill_01.eps");
    EXPECT_EQ(picture.find("e+300"), std::string::npos) << solid;
    // The axis of values ends at the largest value, 0.0737 for the unit square.
    EXPECT_NE(picture.find("( 0.07"), std::string::npos) << solid;
  }
}

// The box of a solid's key map beside a history carries the axes' display names, so that an
// ALIAS shows there; the history's own axis keeps the name of time.
TEST(RunPictures, AHistoryKeyMapNamesItsAxesByTheirAliases) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  ScratchFolder folder;
  folder.write("cube.pde",
               "COORDINATES cartesian3\nSELECT ngrid = 2 regrid = off alias(x) = 'Depth'\n"
               "VARIABLES u(threshold = 0.1)\nINITIAL VALUES u = 1\nEQUATIONS\n"
               " u: div(grad(u)) = dt(u)\nEXTRUSION z = 0, 1\nBOUNDARIES\n REGION 1\n"
               "  START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
               "TIME 0 TO 0.1\nPLOTS\n FOR t = 0.1\n"
               " HISTORY(VAL(u, 0.5, 0.5, 0.5)) AT (0.5, 0.5, 0.5) EPS\nEND\n");
  ASSERT_EQ(run_batch(folder, "cube.pde"), 0);
  const std::string picture = read_file(folder / "cube_output/cube_01_1.eps");
  for (const char* name : {"(Depth)", "(Y)", "(Z)", "(T)"})
    EXPECT_NE(picture.find(name), std::string::npos) << name;
  EXPECT_EQ(picture.find("(X)"), std::string::npos);
}

// A TABLE on a plane of a three-dimensional problem is refused with a warning, after the header
// and the blocks of the plane's two coordinates.
TEST(RunExports, TableOnAPlaneIn3DStopsAfterTheCoordinates) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  ScratchFolder folder;
  run_for(folder, "box",
          "COORDINATES cartesian3\nSELECT regrid = off\nVARIABLES u\nEQUATIONS\n"
          " u: div(grad(u)) = 0\nEXTRUSION\n SURFACE z = 0\n SURFACE z = 1\nBOUNDARIES\n"
          " SURFACE 1 VALUE(u) = 0\n SURFACE 2 VALUE(u) = 1\n REGION 1\n"
          "  START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
          "PLOTS\n TABLE(u) ON z = 0.5 POINTS=(3, 3) FILE 'cut.tbl'\nEND\n",
          "");
  const std::string text = read_file(folder / "box_output/cut.tbl");
  const std::string blocks =
      "}\n\n X 3\n   0.0000000000   0.5000000000   1.0000000000\n"
      "\n Y 3\n   0.0000000000   0.5000000000   1.0000000000\n";
  EXPECT_TRUE(text.ends_with(blocks)) << text;
  EXPECT_NE(
      read_file(folder / "box_output/box_log.txt").find("TABLE on Surface not yet implemented."),
      std::string::npos);
}

/// The first `count` numbers of a table's DATA block of u.
std::vector<double> data_of(const std::string& table, int count) {
  std::vector<double> values;
  const auto data = table.find(" DATA { u }\n");
  if (data == std::string::npos) return values;
  std::istringstream in(table.substr(data + 12));
  for (double v; static_cast<int>(values.size()) < count && in >> v;) values.push_back(v);
  return values;
}

/// Runs quorvex-batch on `name` in the folder and returns the most memory it held, in kilobytes;
/// -1 when it did not end normally, as when it ran for longer than `seconds`. The run is started
/// by a small process of its own: a child forked from this test program counts the pages it
/// shares with it in its peak, and keeps that figure across exec, so a large test program would
/// seem to be a large run.
long peak_memory_of_run(const ScratchFolder& folder, const std::string& name, int seconds = 120) {
  const std::string program = std::string(QUORVEX_BIN_DIR) + "/quorvex-batch";
  const std::string peak = folder / "peak.txt";
  const char* starter =
      "import resource, subprocess, sys\n"
      "try:\n"
      "    code = subprocess.run(sys.argv[3:], stdout=subprocess.DEVNULL,\n"
      "                          timeout=int(sys.argv[2])).returncode\n"
      "except subprocess.TimeoutExpired:\n"
      "    code = -1\n"
      "kilobytes = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss\n"
      "open(sys.argv[1], 'w').write(str(kilobytes if code == 0 else -1))\n";
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.path().c_str()) != 0) _exit(127);
    setenv("HOME", folder.path().c_str(), 1);
    const std::string limit = std::to_string(seconds);
    execlp("python3", "python3", "-c", starter, peak.c_str(), limit.c_str(), program.c_str(), "-S",
           "-T1", name.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return -1;
  std::ifstream in(peak);
  long kilobytes = -1;
  in >> kilobytes;
  return kilobytes;
}

// A plot window of no area, or a cut plane through a plane problem, whose box is a line, gives the
// plot grid no size to refine to: the run ends in a few megabytes, with the script error for the
// cut plane, instead of splitting every cell ten times over.
TEST(RunPictures, AWindowOfNoAreaRefinesNothing) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  ScratchFolder folder;
  const std::string head =
      "SELECT regrid = off  ngrid = 4\nVARIABLES u\nEQUATIONS\n u: div(grad(u)) + 4 = 0\n"
      "BOUNDARIES\n REGION 1\n  START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1)"
      " TO CLOSE\nPLOTS\n";
  folder.write("flat.pde", head + " CONTOUR(u) FRAME(0, 0.5, 1, 0)\nEND\n");
  const long flat = peak_memory_of_run(folder, "flat.pde");
  EXPECT_GT(flat, 0);
  EXPECT_LT(flat, 200000) << "kilobytes";
  EXPECT_NE(read_file(folder / "flat_output/flat_log.txt").find("--DONE--"), std::string::npos);

  // In three dimensions a zoomed section grows its window until it meets enough cells; a window
  // of no width and no height grows all the same, and the run ends.
  folder.write(
      "point.pde",
      "SELECT regrid = off  ngrid = 4\nCOORDINATES cartesian3\nVARIABLES u\nEQUATIONS\n"
      " u: div(grad(u)) = 0\nEXTRUSION\n SURFACE 'bottom' z = 0\n SURFACE 'top' z = 1\n"
      "BOUNDARIES\n SURFACE 'bottom' VALUE(u) = 0\n SURFACE 'top' VALUE(u) = 1\n REGION 1\n"
      "  START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nPLOTS\n"
      " CONTOUR(u) ON z = 0.5 ZOOM(0.37, 0.2, 0, 0)\n"
      " CONTOUR(u) ON x = 0.5 ZOOM(0.3, 0.3, 0, 0.4)\nEND\n");
  EXPECT_GT(peak_memory_of_run(folder, "point.pde", 60), 0) << "the run did not end";
  EXPECT_NE(read_file(folder / "point_output/point_log.txt").find("--DONE--"), std::string::npos);

  folder.write("cut.pde", head + " CONTOUR(u) ON x = 0.5\nEND\n");
  const int status = run_batch(folder, "cut.pde", "> cut.txt 2>&1");
  EXPECT_NE(status, 0);
  EXPECT_NE(
      read_file(folder / "cut.txt").find("Line 9 Col 2:\nThis Plot Form is not supported in 2D"),
      std::string::npos)
      << read_file(folder / "cut.txt");
}

// A formatted history at two points names each column in its header by the function and the
// point whose values the rows hold: x names the point, and 2*u is twice the u of that point.
TEST(RunExports, FormattedHistoryHeaderNamesTheColumnsItWrites) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  ScratchFolder folder;
  run_for(folder, "rod",
          "SELECT regrid = off  ngrid = 4\nVARIABLES u (threshold = 0.1)\nEQUATIONS\n"
          " u: div(grad(u)) = dt(u)\nINITIAL VALUES\n u = 0\nBOUNDARIES\n REGION 1\n"
          "  START (0, 0) VALUE(u) = 1 LINE TO (1, 0) NATURAL(u) = 0 LINE TO (1, 1) TO (0, 1)"
          " TO CLOSE\nTIME 0 TO 0.05\nPLOTS\n FOR t = 0.05\nHISTORIES\n"
          " HISTORY(u, 2*u, x) AT (0.25, 0.25) (0.75, 0.5) EXPORT FORMAT '#t#R #i#E'"
          " FILE 'h.txt'\nEND\n",
          "");
  const std::string text = read_file(folder / "rod_output/h.txt");
  const auto echo = text.find("<Time>");
  ASSERT_NE(echo, std::string::npos) << text;
  std::vector<std::string> names;
  std::istringstream header(text.substr(echo, text.find('\n', echo) - echo));
  for (std::string name; header >> name;) names.push_back(name);
  const std::vector<std::string> expected = {
      "<Time>",          "<u(0.25,0.25)>", "<u(0.75,0.5)>", "<2*u(0.25,0.25)>",
      "<2*u(0.75,0.5)>", "<x(0.25,0.25)>", "<x(0.75,0.5)>"};
  ASSERT_EQ(names, expected) << text;
  std::istringstream data(text.substr(text.find("}\n", echo) + 2));
  int rows = 0;
  for (double t, u1, u2, w1, w2, x1, x2; data >> t >> u1 >> u2 >> w1 >> w2 >> x1 >> x2; ++rows) {
    EXPECT_NEAR(w1, 2 * u1, 1e-9) << "at t = " << t;
    EXPECT_NEAR(w2, 2 * u2, 1e-9) << "at t = " << t;
    EXPECT_NEAR(x1, 0.25, 1e-9);
    EXPECT_NEAR(x2, 0.75, 1e-9);
  }
  EXPECT_GT(rows, 3) << text;

  // In an eigenvalue problem the modes of a history without AT points are its columns, and those
  // of a history at AT points its rows: every value of a row is named, mode by mode.
  run_for(folder, "drum",
          "SELECT regrid = off  ngrid = 4  modes = 2  stages = 2\nVARIABLES u\n"
          "DEFINITIONS\n w = STAGED(1.1, 1.25)\nEQUATIONS\n u: div(grad(u)) + lambda*u = 0\n"
          "BOUNDARIES\n REGION 1\n  START (0, 0) VALUE(u) = 0 LINE TO (w, 0) TO (w, 1) TO (0, 1)"
          " TO CLOSE\nHISTORIES\n"
          " HISTORY(LAMBDA, 2*LAMBDA) EXPORT FORMAT '#t#R #i#E' FILE 'lambda.txt'\n"
          " HISTORY(u^2) AT (0.3, 0.5) (0.6, 0.5) EXPORT FORMAT '#t#R #i#E' FILE 'at.txt'\nEND\n",
          "");
  const auto columns = [](const std::string& file) {
    std::vector<std::string> names;
    const auto at = file.find("<Time>");
    std::istringstream line(file.substr(at, file.find('\n', at) - at));
    for (std::string name; line >> name;) names.push_back(name);
    std::vector<double> first_row;
    std::istringstream row(file.substr(file.find("}\n", at) + 2));
    std::string values;
    std::getline(row, values);
    std::istringstream numbers(values);
    for (double v; numbers >> v;) first_row.push_back(v);
    return std::pair{names, first_row};
  };
  const std::string lambda = read_file(folder / "drum_output/lambda.txt");
  ASSERT_NE(lambda.find("<Time>"), std::string::npos) << lambda;
  const auto [lambda_names, lambdas] = columns(lambda);
  EXPECT_EQ(lambda_names, (std::vector<std::string>{"<Time>", "<LAMBDA_mode1>", "<LAMBDA_mode2>",
                                                    "<2*LAMBDA_mode1>", "<2*LAMBDA_mode2>"}))
      << lambda;
  ASSERT_EQ(lambdas.size(), 5u) << lambda;
  EXPECT_LT(lambdas[1], lambdas[2]);
  EXPECT_NEAR(lambdas[3], 2 * lambdas[1], 1e-6 * lambdas[1]);
  EXPECT_NEAR(lambdas[4], 2 * lambdas[2], 1e-6 * lambdas[2]);
  const std::string at = read_file(folder / "drum_output/at.txt");
  ASSERT_NE(at.find("<Time>"), std::string::npos) << at;
  const auto [at_names, at_values] = columns(at);
  EXPECT_EQ(at_names,
            (std::vector<std::string>{"<Time>", "<u^2(0.3,0.5)_mode1>", "<u^2(0.6,0.5)_mode1>",
                                      "<u^2(0.3,0.5)_mode2>", "<u^2(0.6,0.5)_mode2>"}))
      << at;
  EXPECT_EQ(at_values.size(), at_names.size()) << at;
}

// A TABLE keeps to its FRAME as a picture does: u = x + 2y is exact on the frame's grid. A frame
// of no positive width takes the domain's extent, as an empty zoom does. A frame or a zoom of x
// and y alone in three dimensions spans the domain's depth, and a netCDF export keeps to its frame
// too.
TEST(RunExports, AFramedTableCoversItsFrame) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  ScratchFolder folder;
  run_for(folder, "plate",
          "SELECT regrid = off\nVARIABLES u\nEQUATIONS\n u: div(grad(u)) = 0\nBOUNDARIES\n"
          " REGION 1\n  START (0, 0) VALUE(u) = x + 2*y\n"
          "  LINE TO (2, 0) TO (2, 1) TO (0, 1) TO CLOSE\n"
          "PLOTS\n TABLE(u) FRAME(0.5, 0.25, 1, 0.5) POINTS=(3, 3) FILE 'framed.tbl'\n"
          " TABLE(u) FRAME(1.5, 0.25, -1, 0.5) POINTS=(3, 3) FILE 'backward.tbl'\nEND\n",
          "");
  // A frame of no positive width gives way to the whole domain.
  const std::string backward = read_file(folder / "plate_output/backward.tbl");
  EXPECT_NE(backward.find(" X 3\n   0.0000000000   1.0000000000   2.0000000000\n"),
            std::string::npos)
      << backward;
  const std::string plate = read_file(folder / "plate_output/framed.tbl");
  EXPECT_NE(plate.find(" X 3\n   0.5000000000   1.0000000000   1.5000000000\n"), std::string::npos)
      << plate;
  EXPECT_NE(plate.find(" Y 3\n   0.2500000000   0.5000000000   0.7500000000\n"), std::string::npos)
      << plate;
  const std::vector<double> u = data_of(plate, 9);
  ASSERT_EQ(u.size(), 9u) << plate;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(u[3 * j + i], 0.5 * (i + 1) + 0.5 * (j + 1), 1e-9);

  run_for(folder, "box",
          "COORDINATES cartesian3\nSELECT regrid = off  ngrid = 5\nVARIABLES u\nEQUATIONS\n"
          " u: div(grad(u)) = 0\nEXTRUSION z = 0, 2\nBOUNDARIES\n"
          " SURFACE 1 VALUE(u) = 0\n SURFACE 2 VALUE(u) = 2\n REGION 1\n"
          "  START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
          "PLOTS\n TABLE(u) FRAME(0, 0, 0.5, 0.5) POINTS=(2, 2, 3) FILE 'framed.tbl'\n"
          " TABLE(u) ZOOM(0, 0, 0.5, 0.5) POINTS=(2, 2, 3) FILE 'zoomed.tbl'\n"
          " CDF(u) FRAME(0.25, 0, 0.5, 0.5) POINTS=(2, 2, 3) FILE 'framed.cdf'\nEND\n",
          "");
  // A window of x and y alone, framed or zoomed, spans the depth, where u = z.
  for (const char* name : {"box_output/framed.tbl", "box_output/zoomed.tbl"}) {
    const std::string box = read_file(folder / name);
    EXPECT_NE(box.find(" X 2\n   0.0000000000   0.5000000000\n"), std::string::npos) << box;
    EXPECT_NE(box.find(" Z 3\n   0.0000000000   1.0000000000   2.0000000000\n"), std::string::npos)
        << box;
    const std::vector<double> u = data_of(box, 12);
    ASSERT_EQ(u.size(), 12u) << box;
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(u[k], k / 4, 1e-9) << name << " " << k;
  }
  // The frame holds for netCDF exports as it does for tables.
  const std::string dump = command_output("ncdump " + folder / "box_output/framed.cdf" + " 2>&1");
  EXPECT_NE(dump.find(" X = 0.25, 0.75 ;"), std::string::npos) << dump;
  EXPECT_NE(dump.find(" Y = 0, 0.5 ;"), std::string::npos) << dump;
  EXPECT_NE(dump.find(" Z = 0, 1, 2 ;"), std::string::npos) << dump;
  EXPECT_NE(dump.find("u:valid_range = 0., 2. ;"), std::string::npos) << dump;
}

// A slab whose right side moves out at 1/2 is 1.1 long at t = 0.2: its table spans that length,
// not the length it was drawn with, a zoom may look into the part it has grown into, and a framed
// contour keeps its frame, even when a picture of the same grid came before it.
TEST(RunExports, TheTableOfAMovingMeshSpansWhereItHasGone) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  ScratchFolder folder;
  run_for(folder, "slab",
          "SELECT regrid = off\nVARIABLES u, xm = MOVE(x)\nINITIAL VALUES\n u = 1\n"
          "EULERIAN EQUATIONS\n u: div(grad(u)) = dt(u)\n xm: div(grad(xm)) = 0\nBOUNDARIES\n"
          " REGION 1\n  START (0, 0) LINE TO (1, 0)\n  VELOCITY(xm) = 0.5 LINE TO (1, 1)\n"
          "  NOBC(xm) LINE TO (0, 1)\n  VELOCITY(xm) = 0 LINE TO CLOSE\nTIME 0 TO 0.2\n"
          "PLOTS\n FOR t = 0.2\n TABLE(u) POINTS=(3, 2) FILE 'slab.tbl'\n"
          " CONTOUR(u) FRAME(0, 0, 0.5, 1)\n"
          " CONTOUR(u) FRAME(0, 0, 0.5, 1) EXPORT(3, 2) FILE 'framed.txt'\n"
          " CONTOUR(u) ZOOM(1.02, 0, 0.05, 1) EXPORT(3, 2) FILE 'zoomed.txt'\nEND\n",
          "");
  const std::string text = read_file(folder / "slab_output/slab_1.tbl");
  EXPECT_NE(text.find(" X 3\n   0.0000000000   0.5500000000   1.1000000000\n"), std::string::npos)
      << text;
  const auto data = text.find(" DATA { u }\n");
  ASSERT_NE(data, std::string::npos) << text;
  EXPECT_NEAR(std::atof(text.c_str() + data + 12), 1, 1e-9) << "insulated, it keeps u = 1";
  const std::string framed = read_file(folder / "slab_output/framed_1.txt");
  EXPECT_NE(framed.find(" X 3\n   0.0000000000   0.2500000000   0.5000000000\n"), std::string::npos)
      << framed;
  const std::string zoomed = read_file(folder / "slab_output/zoomed_1.txt");
  const auto x = zoomed.find(" X 3\n");
  ASSERT_NE(x, std::string::npos) << read_file(folder / "slab_output/slab_log.txt");
  EXPECT_GT(std::atof(zoomed.c_str() + x + 5), 1) << zoomed;
}

// Exports on a cut plane bind its normal, so NORMAL(grad(u)) is the gradient's component across
// it; TECPLOT evaluates at the least radius where a cylinder's radius is 0.
TEST(RunExports, CutPlaneNormalAndLeastRadius) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  ScratchFolder folder;
  run_for(folder, "plane",
          "COORDINATES cartesian3\nSELECT regrid = off  ngrid = 5\nVARIABLES u\nEQUATIONS\n"
          " u: div(grad(u)) = 0\nEXTRUSION z = 0, 1\nBOUNDARIES\n"
          " SURFACE 1 VALUE(u) = x + 2*y\n SURFACE 2 VALUE(u) = x + 2*y + 3\n REGION 1\n"
          "  START (0, 0) VALUE(u) = x + 2*y + 3*z\n"
          "  LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
          "PLOTS\n VTK(normal(grad(u))) ON x + y + z = 1 FILE 'n.vtk'\n"
          " TECPLOT(normal(grad(u))) ON x + y + z = 1 FILE 'n.tec'\nEND\n",
          "");
  const double across = 6 / std::sqrt(3.0);
  const std::string vtk = read_file(folder / "plane_output/n.vtk");
  const auto values = vtk.find("LOOKUP_TABLE default\n", vtk.find("POINT_DATA"));
  ASSERT_NE(values, std::string::npos) << "the export was written";
  std::istringstream in(vtk.substr(values + 21, vtk.find("CELL_DATA") - values - 21));
  int count = 0;
  for (double v; in >> v; ++count) ASSERT_NEAR(v, across, 1e-4) << count;
  EXPECT_GT(count, 8);
  std::istringstream tec(read_file(folder / "plane_output/n.tec"));
  int rows = 0;
  for (std::string line; std::getline(tec, line);) {
    std::istringstream fields(line);
    double x, y, z, v;
    // Node lines; the connectivity that follows has whole numbers only.
    if (line.find('.') == std::string::npos || !(fields >> x >> y >> z >> v)) continue;
    ++rows;
    ASSERT_NEAR(v, across, 1e-4) << line;
  }
  EXPECT_GT(rows, 8);

  // u / r on the axis: evaluated at the least radius, where it is large but finite.
  run_for(folder, "axis",
          "COORDINATES ycylinder\nSELECT regrid = off\nVARIABLES u\nEQUATIONS\n"
          " u: div(grad(u)) = 0\nBOUNDARIES\n REGION 1\n  START (0, 0) VALUE(u) = 1 + z\n"
          "  LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
          "PLOTS\n TECPLOT(u/r) FILE 'c.tec'\nEND\n",
          "");
  std::istringstream axis(read_file(folder / "axis_output/c.tec"));
  int on_axis = 0;
  for (std::string line; std::getline(axis, line);) {
    std::istringstream fields(line);
    double r, z, v;
    if (!(fields >> r >> z >> v) || r != 0) continue;
    ++on_axis;
    EXPECT_TRUE(std::isfinite(v) && v > 1e5) << line;
  }
  EXPECT_GT(on_axis, 2);
}

// TRANSFERMESH takes the mesh of the file, and refuses it at the statement for another domain.
TEST(TransferredMesh, TakenForTheSameDomainAndRefusedForAnother) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  ScratchFolder folder;
  const std::string square =
      " REGION 1\n  START (0, 0) VALUE(u) = x + y\n  LINE TO (1, 0) TO (1, 1) TO (0, 1) TO "
      "CLOSE\n";
  run_for(folder, "field",
          "SELECT regrid = off\nVARIABLES u\nEQUATIONS\n u: div(grad(u)) = 0\nBOUNDARIES\n" +
              square + "PLOTS\n TRANSFER(u) FILE 'u.xfr'\nEND\n",
          "");
  const auto script = [&](const std::string& boundary) {
    return "SELECT regrid = off\nVARIABLES u\nDEFINITIONS\n TRANSFERMESH('field_output/u.xfr', "
           "f)\nEQUATIONS\n u: div(grad(u)) = 0\nBOUNDARIES\n" +
           boundary +
           "PLOTS\n SUMMARY EXPORT FILE 'result.txt'\n  REPORT VAL(f, 0.3, 0.4) AS "
           "'f'\nEND\n";
  };
  EXPECT_NEAR(run_for(folder, "same", script(square), "f"), 0.7, 1e-6);
  EXPECT_NE(read_file(folder / "same_output/same_log.txt").find("Mesh Import Complete"),
            std::string::npos);
  std::string moved = square;
  moved.replace(moved.find("(1, 0)"), 6, "(2, 0)");
  EXPECT_EQ(run_for(folder, "moved", script(moved), "f"), -1) << "the run fails";
  const std::string log = read_file(folder / "moved_output/moved_log.txt");
  EXPECT_NE(log.find("Joint Positions Don't Match"), std::string::npos) << log;
  EXPECT_NE(log.find("Line 4"), std::string::npos) << "at the statement: " << log;

  // A boundary side whose boundary number is lost is the file's fault, said at the statement.
  std::string text = read_file(folder / "field_output/u.xfr");
  ASSERT_NE(text.find(" SIDES"), std::string::npos);
  std::size_t row = text.find('\n', text.find(" SIDES")) + 1;
  for (;; row = text.find('\n', row) + 1) {
    std::istringstream fields(text.substr(row, text.find('\n', row) - row));
    int number = 0, flags = 0, boundary = 0;
    ASSERT_TRUE(fields >> number >> flags >> boundary) << "no side on the boundary";
    if (boundary > 0) break;
  }
  std::size_t tag = row;  // the third number of the row
  for (int field = 1; field <= 3; ++field) {
    tag = text.find_first_not_of(' ', tag);
    if (field < 3) tag = text.find(' ', tag);
  }
  text.replace(tag, text.find_first_of(" \n", tag) - tag, "0");
  folder.write("field_output/u.xfr", text);
  EXPECT_EQ(run_for(folder, "untagged", script(square), "f"), -1) << "the run fails";
  const std::string refused = read_file(folder / "untagged_output/untagged_log.txt");
  EXPECT_NE(refused.find("Illegal Side Tag"), std::string::npos) << refused;
  EXPECT_EQ(refused.find("internal processing error"), std::string::npos) << refused;
}

// Materials are the reading script's: where an inner region that shared the outer one's
// coefficient has its own, the transferred mesh solves as a mesh made afresh, in 2D and 3D.
TEST(TransferredMesh, TakesTheMaterialsOfTheScriptThatReadsIt) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  const struct {
    const char* name;
    std::string head, at;
  } cases[] = {
      {"plane", "", "0.6, 0.5"},
      {"solid", "COORDINATES cartesian3\nEXTRUSION SURFACE z = 0 SURFACE z = 0.5\n",
       "0.6, 0.5, 0.25"},
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    const auto script = [&](const std::string& inner, const std::string& taken,
                            const std::string& plots) {
      return c.head + "SELECT regrid = off  ngrid = 6\nVARIABLES u\nDEFINITIONS\n k = 1\n" + taken +
             "EQUATIONS\n u: div(k*grad(u)) + 1 = 0\nBOUNDARIES\n REGION 1\n" +
             "  START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n" +
             " REGION 2 k = " + inner +
             "\n  START (0.5, 0.25) LINE TO (0.75, 0.25) TO (0.75, 0.75) TO (0.5, 0.75) TO CLOSE\n"
             "PLOTS\n" +
             plots + "END\n";
    };
    const std::string report =
        " SUMMARY EXPORT FILE 'result.txt'\n  REPORT VAL(u, " + c.at + ") AS 'u'\n";
    // One material written and two read, then two written and one read.
    for (const auto& [written, read] : {std::pair{"1", "5"}, std::pair{"5", "1"}}) {
      ASSERT_GT(run_for(folder, "written",
                        script(written, "", " TRANSFER(u) FILE 'm.xfr'\n" + report), "u"),
                0)
          << c.name;
      const double fresh = run_for(folder, "fresh", script(read, "", report), "u");
      const double taken = run_for(
          folder, "taken", script(read, " TRANSFERMESH('written_output/m.xfr', f)\n", report), "u");
      ASSERT_GT(fresh, 0) << c.name;
      EXPECT_NEAR(taken, fresh, 1e-9 * fresh)
          << c.name << " k = " << read << ": " << read_file(folder / "taken_output/taken_log.txt");
    }
  }
}

// Surface integrals measure each face of the solid once. Where the top layer thins out to
// nothing, the faces there lie on the middle and the top surfaces together; a FEATURE inside the
// region has cells on both sides and is no part of the hull.
TEST(RunIntegrals, ThinnedLayersAndFeatureWallsAreMeasuredOnce) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  ScratchFolder folder;
  const std::string head =
      "COORDINATES cartesian3\nSELECT ngrid = 4\nVARIABLES u\nEQUATIONS\n u: div(grad(u)) = 0\n";
  const std::string thin =
      head +
      "EXTRUSION\n SURFACE 'bottom' z = 0\n SURFACE 'middle' z = 1\n"
      " SURFACE 'top' z = 1 + MAX(0, x - 0.2)\nBOUNDARIES\n SURFACE 1 VALUE(u) = 0\n"
      " SURFACE 3 VALUE(u) = 1\n REGION 1 MESH_SPACING = 0.1\n"
      "  START (0, 0) LINE TO (2, 0) TO (2, 1) TO (0, 1) TO CLOSE\n"
      "PLOTS\n SUMMARY EXPORT FILE 'result.txt'\n  REPORT VAL(u, 0.05, 0.5, 1) AS 'pinched'\n"
      "  REPORT SURF_INTEGRAL(1, 'top') AS 'top'\n"
      "  REPORT SURF_INTEGRAL(1, 'middle') AS 'middle'\n"
      "  REPORT SURF_INTEGRAL(1) AS 'hull'\nEND\n";
  // The top is 0.2 flat and 1.8 at 45 degrees; the planar triangles across its kink at x = 0.2
  // cut it by a few thousandths.
  const double top = 0.2 + 1.8 * std::sqrt(2.0);
  EXPECT_NEAR(run_for(folder, "thin", thin, "top"), top, 5e-3);
  const std::string result = read_file(folder / "thin_output/result.txt");
  EXPECT_NEAR(reported(result, "middle"), 2, 1e-9);
  EXPECT_NEAR(reported(result, "hull"), 2 + top + 2 * (2 + 1.8 * 1.8 / 2) + 1 + 2.8, 5e-3);
  EXPECT_NEAR(reported(result, "pinched"), 1, 1e-9);

  const std::string feature =
      head +
      "EXTRUSION SURFACE z = 0 SURFACE z = 1\nBOUNDARIES\n SURFACE 1 VALUE(u) = 0\n"
      " SURFACE 2 VALUE(u) = 1\n REGION 1 START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO "
      "CLOSE\n"
      " FEATURE 'cut' START (0.5, 0.2) LINE TO (0.5, 0.8)\n"
      "PLOTS\n SUMMARY EXPORT FILE 'result.txt'\n  REPORT SURF_INTEGRAL(1) AS 'hull'\n"
      "  REPORT SURF_INTEGRAL(1, 'cut') AS 'cut'\n  REPORT VAL(u, 0.5, 0.5, 0.3) AS 'u'\nEND\n";
  EXPECT_NEAR(run_for(folder, "feature", feature, "hull"), 6, 1e-9);
  const std::string walled = read_file(folder / "feature_output/result.txt");
  EXPECT_NEAR(reported(walled, "cut"), 0.6, 1e-9);
  // The wall holds no condition: u = z is exact.
  EXPECT_NEAR(reported(walled, "u"), 0.3, 1e-6);
}

// The iterative solver stops with a residual in the rows that tie an image to its node, the larger
// the looser XERRLIM; tied values are equal all the same, so a point on one end and its image on
// the other read the same value to rounding. Untied, they differ here by 3e-14 to 3e-13.
TEST(RunPeriodic, ImagesAcrossTheEndsOfAPeriodicColumnReadTheSameValue) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  ScratchFolder folder;
  const struct {
    double x, y;
  } points[] = {{0.91, 0.1}, {0.93, 0.25}, {0.5, 0.1}, {0.5, 0.4}, {0.3, 0.7}, {0.97, 0.55}};
  std::string reports;
  for (int k = 0; k < std::ssize(points); ++k)
    reports += format_text("  REPORT VAL(u, %g, %g, 0) - VAL(u, %g, %g, 2) AS 'jump%d'\n",
                           points[k].x, points[k].y, points[k].x, points[k].y, k);
  const std::string script =
      "COORDINATES cartesian3\nSELECT ngrid = 6  errlim = 3e-4  xerrlim = 1e-3\nVARIABLES u\n"
      "DEFINITIONS wave = sin(pi*z + 1)\nEQUATIONS\n"
      " u: div(grad(u)) - u + ((1 + pi^2)*(1 + x^2) - 2)*wave = 0\n"
      "PERIODIC EXTRUSION z = 0, 1, 2\nBOUNDARIES\n REGION 1\n"
      "  START (0, 0) NATURAL(u) = 0 LINE TO (1, 0)\n  NATURAL(u) = 2*wave LINE TO (1, 1)\n"
      "  NATURAL(u) = 0 LINE TO (0, 1) TO CLOSE\n"
      " FEATURE START (0.1, 0.5) LINE TO (0.9, 0.5)\n"
      "PLOTS\n SUMMARY EXPORT FILE 'result.txt'\n  REPORT 1 AS 'ran'\n" +
      reports + "END\n";
  ASSERT_EQ(run_for(folder, "column", script, "ran"), 1);
  const std::string result = read_file(folder / "column_output/result.txt");
  for (int k = 0; k < std::ssize(points); ++k) {
    const std::string label = format_text("jump%d", k);
    ASSERT_NE(result.find(" " + label + "="), std::string::npos) << label;
    // u is about 2 and the cubic basis sums a few terms: some units of 1e-16 each.
    EXPECT_LT(std::abs(reported(result, label)), 1e-14) << points[k].x << ", " << points[k].y;
  }
}

// A staged run adds one netCDF record per stage to one file, and writes a VTK file per stage;
// third-party readers read both. u = k (x + 2y) is exact in every stage.
TEST(RunExports, StagedRunWritesRecordsThatReadersRead) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  ScratchFolder folder;
  run_for(folder, "st",
          "TITLE 'staged'\nSELECT regrid = off  stages = 3\nVARIABLES u\n"
          "DEFINITIONS k = staged(1, 2, 3)\nEQUATIONS\n u: div(grad(u)) = 0\nBOUNDARIES\n"
          " REGION 1\n  START (0, 0) VALUE(u) = k*(x + 2*y)\n"
          "  LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
          "PLOTS\n CDF(u) FILE 'u.cdf'\n VTK(u) FILE 'u.vtk'\nEND\n",
          "");
  const std::string dump =
      command_output("ncdump -v Stage " + folder / "st_output/u.cdf" + " 2>&1");
  EXPECT_NE(dump.find("Stage = UNLIMITED ; // (3 currently)"), std::string::npos) << dump;
  EXPECT_NE(dump.find("u:valid_range = 0., 9. ;"), std::string::npos) << dump;
  EXPECT_NE(dump.find("Stage = 1, 2, 3 ;"), std::string::npos) << dump;
  const std::string read = command_output("/usr/bin/python3 -c \"import meshio; m = meshio.read('" +
                                          folder / "st_output/u_3.vtk" +
                                          "'); print('max %.6f' % m.point_data['u'].max())\" 2>&1");
  EXPECT_NE(read.find("max 9.000000"), std::string::npos) << read;
}

// A solve that starts from a random shadow vector (a right-hand side that is nearly all zeros)
// gives the same numbers in two runs seeded alike, even when the clock has moved between them.
TEST(RandomSeed, TwoRunsSeededAlikeGiveTheSameNumbers) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  constexpr const char* kScript =
      "TITLE 'seeded'\nSELECT regrid = off  ngrid = 6  errlim = 1e-5  random_seed = 7\n"
      "VARIABLES u\nGLOBAL VARIABLES power\nEQUATIONS\n  u: div(grad(u)) + power = 0\n"
      "  power: power + 48*INTEGRAL(u) = 30\nBOUNDARIES\n  REGION 1\n"
      "    START (0, 0) LINE TO (1, 0)\n    VALUE(u) = 0 LINE TO (1, 1)\n"
      "    NATURAL(u) = 0 LINE TO (0, 1)\n    VALUE(u) = 0 LINE TO CLOSE\nEND\n";
  const auto run = [&](const ScratchFolder& folder) {
    folder.write("seeded.pde", kScript);
    EXPECT_EQ(run_batch(folder, "seeded.pde"), 0);
    const std::string restart = read_file(folder / "seeded_output/seeded_restart.xfr");
    const auto at = restart.find(" COEFFICIENTS");
    EXPECT_NE(at, std::string::npos);
    return at == std::string::npos ? std::string() : restart.substr(at);
  };
  ScratchFolder first, second;
  const std::string numbers = run(first);
  // The unseeded generator takes the clock's seconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(run(second), numbers);
}

// A script over the square -1 < x, y < 1 where u = x^2 + y^2 on the rim, whose MONITORS hold a
// 3 by 3 TABLE of u.
std::string monitored_square(const std::string& head, const std::string& monitors) {
  return "SELECT regrid = off\n" + head +
         "BOUNDARIES\n REGION 1\n  START (-1, -1) VALUE(u) = x^2 + y^2\n"
         "  LINE TO (1, -1) TO (1, 1) TO (-1, 1) TO CLOSE\n" +
         monitors + " TABLE(u) POINTS = 3 FILE 'mt.txt'\nEND\n";
}

// An export written among the MONITORS has no export list of its own: a steady run writes it with
// the monitors, and a run through time at every time of its FOR clause, as PLOTS exports are.
TEST(MonitorExports, ATableAmongTheMonitorsIsWritten) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  ScratchFolder folder;
  folder.write("steady.pde", monitored_square("VARIABLES u\nEQUATIONS\n u: div(grad(u)) - 4 = 0\n",
                                              "MONITORS\n"));
  ASSERT_EQ(run_batch(folder, "steady.pde"), 0);
  const std::string table = read_file(folder / "steady_output/mt.txt");
  const auto data = table.find(" DATA { u }\n");
  ASSERT_NE(data, std::string::npos) << table;
  // The middle row runs through (-1, 0), (0, 0) and (1, 0), where the solution is x^2 + y^2.
  std::istringstream rows(table.substr(data + 12));
  std::vector<double> values(9);
  for (double& v : values) rows >> v;
  EXPECT_NEAR(values[3], 1, 1e-6);
  EXPECT_NEAR(values[4], 0, 1e-6);
  EXPECT_NEAR(values[5], 1, 1e-6);

  folder.write("timed.pde", monitored_square("VARIABLES u(threshold = 0.01)\nINITIAL VALUES u = 0\n"
                                             "EQUATIONS\n u: div(grad(u)) + 1 = dt(u)\n",
                                             "TIME 0 TO 1\nMONITORS\n FOR t = 0.5 BY 0.5 TO 1\n"));
  ASSERT_EQ(run_batch(folder, "timed.pde"), 0);
  EXPECT_NE(read_file(folder / "timed_output/mt_1.txt").find(" Time 0.5\n"), std::string::npos);
  EXPECT_NE(read_file(folder / "timed_output/mt_2.txt").find(" Time 1\n"), std::string::npos);
}

// A trial that passes a pole of the equations is one value among many: it fails its pass and
// says which values it had, and the search goes on to a best value that stays clear of the pole.
TEST(RunSearch, ATrialThatPassesAPoleFailsOnlyItsPass) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  ScratchFolder folder;
  const ScriptRun run = run_script(
      folder, "pole",
      "TITLE 'pole'\nCOORDINATES cartesian1\nVARIABLES u\nDEFINITIONS\n  a = 1\nEQUATIONS\n"
      "  u: dxx(u) + 1e-30/(u - a) = 0\nBOUNDARIES\n  REGION 1\n"
      "    START (0) POINT VALUE(u) = 0 LINE TO (1) POINT VALUE(u) = 1\n"
      "MINIMIZE (a - 1.5)^2 + INTEGRAL(u) VERSUS a(0.2, 2)\n"
      "PLOTS\n  SUMMARY EXPORT FILE 'result.txt'\n    REPORT a AS 'a'\nEND\n");
  EXPECT_EQ(run.status, 0) << run.log;
  EXPECT_NE(run.log.find("The equations divide by an expression that takes both signs in region 1 "
                         "(line 7, column 24):\nthe solution passes a value at which they are "
                         "infinite, and is no solution there.\nThe search's parameters were A = "),
            std::string::npos)
      << run.log;
  // The report of the best pass is numbered by its trial.
  std::string result;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "pole_output"))
    if (entry.path().filename().string().starts_with("result_"))
      result = read_file(entry.path().string());
  const auto at = result.find("a=");
  ASSERT_NE(at, std::string::npos) << result;
  EXPECT_NEAR(std::stod(result.substr(at + 2)), 1.5, 1e-3);
}

// An eigenvalue run writes a monitor export once a mode. On the unit disc the first mode peaks at
// the centre and the second, antisymmetric one, is zero there.
TEST(MonitorExports, AnEigenvalueRunWritesOneTableAMode) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  ScratchFolder folder;
  folder.write("drum.pde",
               "SELECT regrid = off  ngrid = 8  modes = 2\nVARIABLES u\n"
               "EQUATIONS\n u: div(grad(u)) + lambda*u = 0\n"
               "BOUNDARIES\n REGION 1\n  START (1, 0) VALUE(u) = 0\n"
               "  ARC (CENTER = 0, 0) ANGLE = 360\n"
               "MONITORS\n TABLE(u) POINTS = 3 FILE 'me.txt'\nEND\n");
  ASSERT_EQ(run_batch(folder, "drum.pde"), 0);
  const auto centre = [&](const char* name) {
    const std::string table = read_file(folder / (std::string("drum_output/") + name));
    const auto data = table.find(" DATA { u }\n");
    EXPECT_NE(data, std::string::npos) << name << ": " << table;
    if (data == std::string::npos) return 0.0;
    std::istringstream rows(table.substr(data + 12));
    std::vector<double> values(9);
    for (double& v : values) rows >> v;
    return values[4];
  };
  EXPECT_GT(std::abs(centre("me_1.txt")), 0.5);
  // Zero up to the coarse mesh's error, against a peak near 1.
  EXPECT_NEAR(centre("me_2.txt"), 0, 2e-2);
}

}  // namespace
}  // namespace quorvex
