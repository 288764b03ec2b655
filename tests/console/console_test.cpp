#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "baselib/runtime/debug_log.h"
#include "console/console_front_end.h"
#include "engine/host/launch_options.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scripted_pipeline.h"

namespace quorvex {
namespace {

using testing_support::ScratchFolder;

int occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

/// A unit square heated evenly and held at 0 around its edge.
const std::string kHeldSquare = R"(EQUATIONS
  div(grad(u)) + 4 = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
)";

int exit_status(int wait_status) { return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1; }

/// Seconds after which a run of the program counts as hung: a minute in the optimised build, more
/// in slower builds.
constexpr int kRunLimit = QUORVEX_RUN_LIMIT;

class Console : public testing::Test {
 protected:
  /// Runs the real program with its input closed; what it prints goes to `shown`.
  int program(const std::string& arguments, const std::string& environment = {}) {
    const std::string command = "cd '" + folder.path() + "' && HOME=$PWD " + environment +
                                " timeout " + std::to_string(kRunLimit) +
                                " " QUORVEX_BIN_DIR "/quorvex-batch " + arguments +
                                " <&- >shown 2>&1";
    const int status = exit_status(std::system(command.c_str()));
    shown = folder.read("shown");
    return status;
  }

  /// The value reported as `name` in the summary export "result" of a search's last pass, whose
  /// number names the file; NaN when there is none.
  double reported(const std::string& output, const std::string& name) {
    int last = -1;
    for (const auto& file : std::filesystem::directory_iterator(folder / output)) {
      const std::string file_name = file.path().filename().string();
      if (file_name.starts_with("result_")) last = std::max(last, std::atoi(file_name.c_str() + 7));
    }
    if (last < 0) return std::nan("");
    const std::string result = folder.read(output + "/result_" + std::to_string(last) + ".txt");
    const auto at = result.rfind(name + "=");
    if (at == std::string::npos) return std::nan("");
    return std::atof(result.c_str() + at + name.size() + 1);
  }

  /// The body of a child process that runs `script` under the console front end.
  [[noreturn]] void be_the_program() {
    alarm(kRunLimit);
    set_debug_file(nullptr, false);
    launch_options().exit_when_done = true;
    ConsoleFrontEnd console{[this] { return std::make_unique<ScriptedPipeline>(script); }};
    const FrontEndScope installed{console};
    _exit(console.run_script(folder / "main.pde") ? 0 : 1);
  }

  int scripted(const std::string& input = {}) {
    const std::string input_path = folder.write("input", input);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      if (!std::freopen(input_path.c_str(), "r", stdin)) _exit(2);
      if (!std::freopen((folder / "shown").c_str(), "w", stdout)) _exit(2);
      be_the_program();
    }
    int status = 0;
    waitpid(child, &status, 0);
    shown = folder.read("shown");
    return exit_status(status);
  }

  const ScratchFolder folder;
  PipelineScript script;
  std::string shown;
};

TEST_F(Console, ReportsAMissingOrFaultyScript) {
  EXPECT_EQ(program(""), 1);
  EXPECT_FALSE(folder.has("Quorvex7user"));
  folder.write("bad.pde", "TITLE 'bad'\nVARIABLES u\nEQUATIONS = =\nEND\n");
  for (const std::string silent : {"-F ", "-S "}) {
    EXPECT_EQ(program(silent), 1);
    EXPECT_EQ(occurrences(shown, "Does not exist!\nNo script was named"), 1) << shown;
    EXPECT_EQ(program(silent + "absent"), 1);
    EXPECT_EQ(occurrences(shown, "absent.pde Does not exist!"), 1) << shown;
    EXPECT_EQ(program(silent + "bad"), 1);
    EXPECT_EQ(occurrences(shown, "***** Line 3 Col"), 1) << shown;
    // A folder in place of the script, with or without the script's extension, or one that
    // the extension completes the name to.
    std::filesystem::create_directory(folder / "runs");
    std::filesystem::create_directory(folder / "old.pde");
    const struct {
      std::string given, named;
    } folders[] = {{"runs", "runs"}, {"old.pde", "old.pde"}, {"old", folder / "old.pde"}};
    for (const auto& [given, named] : folders) {
      EXPECT_EQ(program(silent + given), 1);
      EXPECT_EQ(
          occurrences(shown, "Does not exist!\n" + named + " is a folder: name a script in it."), 1)
          << shown;
    }
  }
}

// The column of an error counts characters, as the window program's editor does: é before it is one
// column, not two.
TEST_F(Console, AnErrorColumnCountsCharacters) {
  folder.write("accent.pde", "TITLE 'R\xC3\xA9seau' )\nVARIABLES u\nEND\n");
  EXPECT_EQ(program("-S accent"), 1);
  EXPECT_EQ(occurrences(shown, "***** Line 1 Col 16:\n"), 1) << shown;
  EXPECT_EQ(occurrences(folder.read("accent_output/accent_log.txt"), "***** Line 1 Col 16:\n"), 1);
}

// Checking a script after a run keeps what the run left for its viewer.
TEST_F(Console, AParseAloneLeavesThePlotFileOfTheLastRun) {
  folder.write("heat.pde",
               "TITLE 'heat'\nVARIABLES u\n" + kHeldSquare + "PLOTS\n  CONTOUR(u)\nEND\n");
  ASSERT_EQ(program("-S heat"), 0) << shown;
  const std::string plots = folder.read("heat_output/heat.pg7");
  ASSERT_GT(plots.size(), 0u);
  for (const std::string parse : {"-P", "-U"}) {
    EXPECT_EQ(program(parse + " heat"), 0) << shown;
    EXPECT_TRUE(folder.read("heat_output/heat.pg7") == plots) << parse << " changed the plot file";
  }
}

// A drawing, surface mesh or plot file named on the command line is read as a script and fails at
// its first lines; the run then says which program turns it into a script or shows it, with the
// name as given, folder and all, quoted where a shell needs it. A failing script gets no such
// line, whatever its name.
TEST_F(Console, ADrawingNamedInPlaceOfAScriptIsSentToTheWindowProgram) {
  const std::string faulty = "TITLE 'bad'\nVARIABLES u\nEQUATIONS = =\nEND\n";
  // The start of a plot file as a run writes it: the program's tag, then the script's name.
  const std::string plot_header = std::string("Quorvex 7.14\x08", 13) + std::string(1, '\0') +
                                  "heat.pde" + std::string("\x02\0\0\0\0\0\0\0\0\0\xfd\x01", 12);
  const struct {
    std::string name, text;
    const char* command;  ///< that the hint gives; null for none
  } cases[] = {
      {"ring.DXF",
       "0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n1\n0\nENDSEC\n0\nEOF\n",
       "(quorvex-gui -S ring.DXF)"},
      {"shapes/corner.obj", "# a corner\n\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
       "(quorvex-gui -S shapes/corner.obj)"},
      {"bad.obj", faulty, nullptr},
      {"runs/heat.pg7", std::string("\x0c\0", 2) + plot_header, "(quorvex-gui runs/heat.pg7)"},
      {"old runs/swapped.PG6", std::string("\0\x0c", 2) + plot_header,
       "(quorvex-gui 'old runs/swapped.PG6')"},
      {"notes.pg7", faulty, nullptr},
      {"bad.pde", faulty, nullptr}};
  for (const auto& [name, text, command] : cases) {
    folder.write(name, text);
    EXPECT_EQ(program("-S '" + name + "'"), 1) << name;
    EXPECT_EQ(occurrences(shown, "***** Line"), 1) << shown;
    EXPECT_EQ(occurrences(shown, name + " was read as a script. quorvex-batch runs scripts only"),
              command ? 1 : 0)
        << shown;
    if (command) EXPECT_EQ(occurrences(shown, command), 1) << shown;
  }
}

TEST_F(Console, SolvesWithoutADisplayAndLeavesItsPicturesAndExports) {
  folder.write("heat.pde", R"(TITLE 'heat'
SELECT regrid = off
VARIABLES u
EQUATIONS
  div(grad(u)) + 4 = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 1 - x^2 - y^2
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(u) EPS
  VTK(u)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5, 0.5) AS 'middle'
END
)");
  EXPECT_EQ(program("-S heat", "env -u DISPLAY"), 0) << shown;
  for (const char* file : {"heat_log.txt", "heat.pg7", "heat_01.eps", "heat_02.vtk"})
    EXPECT_GT(std::filesystem::file_size(folder / ("heat_output/" + std::string(file))), 0u)
        << file;
  const std::string result = folder.read("heat_output/result.txt");
  const auto at = result.find("middle=");
  ASSERT_NE(at, std::string::npos) << result;
  EXPECT_NEAR(std::stod(result.substr(at + 7)), 0.5, 1e-9);
  // Linking the toolkit's window library would need a display to start.
  const std::string libraries = "ldd " QUORVEX_BIN_DIR "/quorvex-batch | grep -qi gtk";
  EXPECT_NE(std::system(libraries.c_str()), 0);
}

TEST_F(Console, SaysSoWhenAnIntegralSelectsNothing) {
  // The layer 'top' lies between surfaces 2 and 3, so no face of surface 1 belongs to it.
  folder.write("slab.pde", R"(TITLE 'slab'
COORDINATES cartesian3
SELECT regrid = off  ngrid = 2
VARIABLES u
EQUATIONS
  div(grad(u)) = 0
EXTRUSION
  SURFACE z = 0
    LAYER 'bottom'
  SURFACE z = 0.5
    LAYER 'top'
  SURFACE z = 1
BOUNDARIES
  SURFACE 1 VALUE(u) = 1
  SURFACE 3 VALUE(u) = 0
  REGION 1
    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT SURF_INTEGRAL(1, 1, 'top') AS 'nothing'
END
)");
  EXPECT_EQ(program("-S slab"), 0) << shown;
  EXPECT_EQ(occurrences(shown, "No Evaluation Regions Found for"), 1) << shown;
  EXPECT_NE(folder.read("slab_output/result.txt").find("nothing=  0.000000"), std::string::npos);
}

// A divergence limit below 1 gives up every solve at its first test, and FALLBACK hands on an
// approximation in its place.
TEST_F(Console, ARunThatFallbackCarriedPastUnconvergedSolvesFails) {
  folder.write(
      "float.pde",
      "TITLE 'float'\nSELECT regrid = off  ngrid = 6  FALLBACK  cgabort = 0.5\nVARIABLES u\n" +
          kHeldSquare + "END\n");
  for (const std::string silent : {"-S ", ""}) {
    EXPECT_EQ(program(silent + "float"), 1) << shown;
    const std::string log = folder.read("float_output/float_log.txt");
    const int solves = occurrences(
        log, "***** Solver Failed to Converge! FALLBACK goes on with an approximate solution.\n");
    ASSERT_GT(solves, 1) << log;
    EXPECT_EQ(occurrences(log, "The search's parameters"), 0) << log;  // there is no search
    const std::string warning =
        "Results rest on " + std::to_string(solves) + " unconverged solves (SELECT FALLBACK)";
    EXPECT_EQ(occurrences(log, "| ***** " + warning + "\n"), 1) << log;
    EXPECT_EQ(occurrences(shown, "Warning: float: " + warning + "\n"), 1) << shown;
  }
}

// The objective falls without bound, so the search runs off until it overflows: that is no best
// set. Bounded, the same search ends at its bound.
TEST_F(Console, ASearchWhoseObjectiveHasNoLeastValueFails) {
  const std::string script = R"(TITLE 'search'
COORDINATES cartesian1
SELECT regrid = off  ngrid = 4
VARIABLES u
DEFINITIONS power = 1
EQUATIONS
  u: dxx(u) + power = 0
BOUNDARIES
  REGION 1
    START (0) POINT VALUE(u) = 0
    LINE TO (1) POINT VALUE(u) = 0
MINIMIZE -power^100 VERSUS power(2, 3RANGE)
PLOTS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT power AS 'power'
END
)";
  const auto with = [&](const std::string& range) {
    std::string text = script;
    return text.replace(text.find("RANGE"), 5, range);
  };
  folder.write("search.pde", with(""));
  EXPECT_EQ(program("-S search"), 1) << shown;
  // The advice is given in the script's own terms.
  EXPECT_EQ(
      occurrences(shown,
                  "The optimisation found no best value: the objective is not finite at the "
                  "best set tried.\nThe goal has no least (or, with MAXIMIZE, greatest) value "
                  "within reach; give the parameters bounds after their scales, as in "
                  "POWER(2, 3, low, high).\n"),
      1)
      << shown;
  folder.write("search.pde", with(", 0, 10"));
  EXPECT_EQ(program("-S search"), 0) << shown;
  // A search names its export after the step that found the best set.
  std::string reports;
  for (const auto& file : std::filesystem::directory_iterator(folder / "search_output")) {
    const std::string name = file.path().filename().string();
    if (name.starts_with("result")) reports += folder.read("search_output/" + name);
  }
  EXPECT_NE(reports.find("power=  10.0000"), std::string::npos) << reports;
}

// The second square touches the first nowhere, so its level is free, and a source that does not
// balance leaves it without a solution; a value held on it, or a balanced source, gives one.
TEST_F(Console, ADisjointRegionWithoutAHeldValueNeedsBalancedSources) {
  const auto script = [](const std::string& source, const std::string& condition) {
    return "TITLE 'apart'\nSELECT regrid = off\nVARIABLES u\nEQUATIONS\n  div(grad(u)) + " +
           source +
           " = 0\nBOUNDARIES\n  REGION 1\n    START (0, 0) VALUE(u) = 0\n"
           "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n  REGION 2\n    START (2, 0) " +
           condition + "\n    LINE TO (3, 0) TO (3, 1) TO (2, 1) TO CLOSE\nEND\n";
  };
  folder.write("apart.pde", script("1", "NATURAL(u) = 0"));
  EXPECT_EQ(program("-S apart"), 1) << shown;
  EXPECT_EQ(occurrences(folder.read("apart_output/apart_log.txt"),
                        "Solver Failed to Converge!\nA variable that no condition fixes has "
                        "sources that do not balance.\n"),
            1)
      << folder.read("apart_output/apart_log.txt");
  folder.write("apart.pde", script("1", "VALUE(u) = 0"));
  EXPECT_EQ(program("-S apart"), 0) << shown;
  folder.write("apart.pde", script("cos(pi*x)", "NATURAL(u) = 0"));
  EXPECT_EQ(program("-S apart"), 0) << shown;
}

// The error limit cannot be met within the cell limit: each kind of run ends normally, and says
// so once, though a time run meets the limit again at every step.
TEST_F(Console, ARefinementStoppedByTheCellLimitEndsWithAWarning) {
  const std::string peak = "100*exp(-100*((x - 0.3)^2 + (y - 0.3)^2))";
  const std::string square = R"(BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
END
)";
  const std::pair<const char*, std::string> runs[] = {
      {"steady",
       "SELECT ngrid = 4  errlim = 1e-6  cell_limit = 150\nVARIABLES u\nEQUATIONS\n"
       "  div(grad(u)) + " +
           peak + " = 0\n"},
      {"time",
       "SELECT ngrid = 4  errlim = 1e-6  cell_limit = 150\nVARIABLES u(threshold = 0.1)\n"
       "EQUATIONS\n  dt(u) = div(grad(u)) + " +
           peak +
           "\nINITIAL VALUES\n  u = 0\n"
           "TIME 0 TO 0.05\n"},
      {"modes",
       "SELECT ngrid = 4  errlim = 1e-7  cell_limit = 150  modes = 2\nVARIABLES u\n"
       "EQUATIONS\n  div((1 + " +
           peak + ")*grad(u)) + lambda*u = 0\n"},
  };
  for (const auto& [name, body] : runs) {
    folder.write(std::string(name) + ".pde", "TITLE 'limit'\n" + body + square);
    EXPECT_EQ(program(std::string("-S ") + name), 0) << shown;
    const std::string log = folder.read(std::string(name) + "_output/" + name + "_log.txt");
    EXPECT_EQ(occurrences(log, "| ***** Cells>Limit (150): "), 1) << name << log;
    EXPECT_EQ(occurrences(log, " cells exceed ERRLIM\n"), 1) << name << log;
    EXPECT_EQ(occurrences(shown, std::string("Warning: ") + name + ": Cells>Limit (150): "), 1)
        << shown;
    EXPECT_EQ(occurrences(shown, "--DONE--"), 1) << shown;
  }
}

// Held to 20 iterations, the solver converges on the drum's first mesh and fails on the second,
// whose error still asks for refinement: the run ends there, failed, and says why.
TEST_F(Console, ModesWhoseSolvesFailOnAMeshAreNotRefinedFurther) {
  folder.write("drum.pde", R"(TITLE 'drum'
SELECT ngrid = 5  errlim = 1e-5  modes = 6  iterate = 20  random_seed = 5
VARIABLES u
EQUATIONS
  u: div(grad(u)) + lambda*u = 0
BOUNDARIES
  REGION 1
    START (1, 0) VALUE(u) = 0
    ARC (CENTER = 0, 0) ANGLE = 360
END
)");
  EXPECT_EQ(program("-S -T1 drum"), 1) << shown;
  const std::string log = folder.read("drum_output/drum_log.txt");
  EXPECT_EQ(occurrences(log, "| GRID 2 "), 1) << log;
  EXPECT_EQ(occurrences(log, "| GRID 3 "), 0) << log;
  EXPECT_EQ(occurrences(shown,
                        "Warning: drum: Solver Failed to Converge!\nThe linear solver "
                        "failed on the last system, so the mesh was not refined further.\n"),
            1)
      << shown;
}

// A search whose trial at a negative emissivity fails goes on: the run's status is that of the
// set it ends on, and the failure names the trial's values.
TEST_F(Console, AFailedTrialOfASearchFailsTheRunOnlyWhenItsSetIsKept) {
  const auto script = [](const std::string& objective) {
    return "TITLE 'wire'\nSELECT ngrid = 4  regrid = off\nVARIABLES temp(threshold = 1)\n"
           "DEFINITIONS\n  R = 0.01  sigma = 5.670374e-8  emis = 0.3\nEQUATIONS\n"
           "  temp: div(20*grad(temp)) + 2e5 = 0\nBOUNDARIES\n  REGION 1\n"
           "    START (R, 0) NATURAL(temp) = -emis*sigma*(temp^4 - 300^4)\n"
           "    ARC (CENTER = 0, 0) ANGLE = 360\nMINIMIZE " +
           objective +
           " VERSUS emis(0.1, 1)\nPLOTS\n  SUMMARY EXPORT FILE 'result.txt'\n"
           "    REPORT emis AS 'emissivity'\nEND\n";
  };
  const struct {
    const char* objective;
    int status;
    double emissivity;  ///< q R/(2 sigma (420^4 - 300^4)), or the failing set the search seeks
  } cases[] = {
      {"(VAL(temp, R, 0) - 420)^2", 0, 0.7661968},
      {"(emis + 0.4)^2", 1, -0.4},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(folder / "wire_output");
    folder.write("wire.pde", script(c.objective));
    EXPECT_EQ(program("-S -T1 wire"), c.status) << c.objective << shown;
    // At a negative emissivity the wire gains heat as it warms, and has no steady state.
    EXPECT_GE(occurrences(shown,
                          "Warning: wire: Solver Failed to Converge!\nThe Newton iterations ran "
                          "out without settling"),
              1)
        << shown;
    EXPECT_GE(
        occurrences(shown, "nearer the solution.\nThe search's parameters were EMIS = -0.4.\n"), 1)
        << shown;
    EXPECT_NEAR(reported("wire_output", "emissivity"), c.emissivity, 2e-4) << c.objective;
  }
}

// A search over a number that draws the domain meshes each trial anew, STAGEGRID or not: kept,
// the first mesh made every trial the first, and the search ended where it started. The number
// may draw a plane's path or a solid's layer surface.
TEST_F(Console, ASearchOverTheDomainsSizeMeshesEachTrial) {
  const struct {
    const char* name;
    const char* coordinates;
    const char* extrusion;
    const char* corner;
  } cases[] = {
      {"plate", "", "", "(wd, 0) TO (wd, 1)"},
      {"slab", "COORDINATES cartesian3\n", "EXTRUSION z = 0, wd\n", "(1, 0) TO (1, 1)"},
  };
  for (const auto& c : cases) {
    folder.write(std::string(c.name) + ".pde",
                 std::string("TITLE 'plate'\n") + c.coordinates +
                     "SELECT regrid = off  ngrid = 4\nVARIABLES u\nDEFINITIONS\n  wd = 1\n"
                     "EQUATIONS\n  u: div(grad(u)) + 1 = 0\n" +
                     c.extrusion +
                     "BOUNDARIES\n  REGION 1\n    START (0, 0) VALUE(u) = 0 LINE TO " + c.corner +
                     " TO (0, 1) TO CLOSE\nMINIMIZE (INTEGRAL(1) - 1.5)^2 VERSUS wd(1, 1)\n"
                     "PLOTS\n  SUMMARY EXPORT FILE 'result.txt'\n    REPORT wd AS 'width'\nEND\n");
    EXPECT_EQ(program(std::string("-S -T1 ") + c.name), 0) << shown;
    EXPECT_NEAR(reported(std::string(c.name) + "_output", "width"), 1.5, 1e-3) << c.name << shown;
  }
}

// VAL takes its point once, as the script is read: a point that the search moves is taken anew
// only when each trial is read anew. Read once, every trial would probe x = 0.2, the goal would
// not move and the search would end at its start. Here u = x, so the goal is met at p = 0.7.
TEST_F(Console, ASearchOverAValPointReadsThePointEachTrial) {
  folder.write(
      "probe.pde",
      "TITLE 'probe'\nSELECT regrid = off  ngrid = 4\nVARIABLES u\nDEFINITIONS\n  p = 0.2\n"
      "EQUATIONS\n  u: div(grad(u)) = 0\nBOUNDARIES\n  REGION 1\n"
      "    START (0, 0) VALUE(u) = x LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
      "MINIMIZE (VAL(u, p, 0.5) - 0.7)^2 VERSUS p(0.2, 0.1)\n"
      "PLOTS\n  SUMMARY EXPORT FILE 'result.txt'\n    REPORT p AS 'probe'\nEND\n");
  EXPECT_EQ(program("-S -T1 probe"), 0) << shown;
  EXPECT_NEAR(reported("probe_output", "probe"), 0.7, 1e-3) << shown;
}

// The same for the other solves that can fail a trial: a linear solve that FALLBACK carries past
// (BICGSTAB gives up on the strongly indefinite system of c = 100 and no other) and a FIT that
// does not converge (its smoothing weight 10^6 at k = 6 and no other).
TEST_F(Console, ATrialWhoseSolveFallsBackOrWhoseFitFailsFailsTheRunOnlyWhenItsSetIsKept) {
  const std::string fallback =
      "TITLE 'trial'\nSELECT regrid = off  ngrid = 6  FALLBACK  cgabort = 3  bicgstab\n"
      "VARIABLES u\nDEFINITIONS\n  p = 40\nEQUATIONS\n  div(grad(u)) + p*u + 4 = 0\n";
  const std::string fit =
      "TITLE 'trial'\nSELECT regrid = off  ngrid = 20\nVARIABLES u\nDEFINITIONS\n  p = 3\n"
      "  g = FIT(sin(3*x), 10^p)\nEQUATIONS\n  div(grad(u)) + 4 + g = 0\n";
  const std::string rest =
      "BOUNDARIES\n  REGION 1\n    START (0, 0) VALUE(u) = 0\n"
      "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nMINIMIZE (p - GOAL)^2 VERSUS "
      "p(FIRST)\nPLOTS\n  SUMMARY EXPORT FILE 'result.txt'\n    REPORT p AS 'p'\nEND\n";
  // Each failure names the trial's value, as a steady solve that fails does.
  const std::string fell_back =
      "***** Solver Failed to Converge! FALLBACK goes on with an approximate solution.\nThe "
      "search's parameters were P = 100.\n";
  const std::string fit_failed =
      "***** FIT Failed to Converge!\nThe search's parameters were P = 6.\n";
  const struct {
    const std::string& head;
    const char* goal;
    const char* first;
    const std::string failure;  ///< in the log
    int status;
    double p;
  } cases[] = {
      {fallback, "10", "40, 120", fell_back, 0, 10},
      {fallback, "100", "40, 120", fell_back, 1, 100},
      {fit, "1", "3, 6", fit_failed, 0, 1},
      {fit, "6", "3, 6", fit_failed, 1, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head + c.goal);
    std::string script = c.head + rest;
    script.replace(script.find("GOAL"), 4, c.goal);
    script.replace(script.find("FIRST"), 5, c.first);
    std::filesystem::remove_all(folder / "trial_output");
    folder.write("trial.pde", script);
    EXPECT_EQ(program("-S trial"), c.status) << shown;
    EXPECT_GE(occurrences(folder.read("trial_output/trial_log.txt"), c.failure), 1);
    // Only a last pass that fell back leaves results that rest on such a solve.
    EXPECT_EQ(occurrences(shown, "unconverged solve"), c.status == 1 && &c.head == &fallback)
        << shown;
    EXPECT_NEAR(reported("trial_output", "p"), c.p, 0.01);
  }
}

// A plot time after the end of the range is never reached: the run says so once, and a time at
// the very end is no such time.
TEST_F(Console, APlotTimeAfterTheEndOfTheRangeIsReported) {
  const auto script = [](const std::string& times) {
    return "TITLE 'late'\nSELECT ngrid = 4\nVARIABLES u\nINITIAL VALUES u = sin(pi*x)\n"
           "EQUATIONS\n  dt(u) = div(grad(u))\nBOUNDARIES\n  REGION 1\n"
           "    START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
           "TIME 0 TO 0.1\nPLOTS\n  FOR t = " +
           times + "\n  SUMMARY\n    REPORT VAL(u, 0.5, 0.5)\nEND\n";
  };
  for (const auto& [times, warned] : {std::pair{"0.05, 0.2", 1}, {"0.05, 0.1", 0}}) {
    folder.write("late.pde", script(times));
    EXPECT_EQ(program("-S late"), 0) << shown;
    EXPECT_EQ(occurrences(shown,
                          "Warning: late: Plot time 0.2 lies after the end of the TIME "
                          "range (0.1): nothing is drawn then"),
              warned)
        << times << shown;
    EXPECT_EQ(occurrences(folder.read("late_output/late_log.txt"), "| ***** Plot time "), warned)
        << times;
  }
}

// A path or cut plane that misses the domain draws only the words EMPTY PLOT DOMAIN and writes no
// export: the run says so once, for that plot alone, however many times it is due.
TEST_F(Console, APlotThatMissesTheDomainIsReported) {
  folder.write("miss.pde",
               "TITLE 'miss'\nSELECT ngrid = 4\nVARIABLES u\nINITIAL VALUES u = sin(pi*x)\n"
               "EQUATIONS\n  dt(u) = div(grad(u))\nBOUNDARIES\n  REGION 1\n"
               "    START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
               "TIME 0 TO 0.1\nPLOTS\n  FOR t = 0.05, 0.1\n"
               "  ELEVATION(u) FROM (0, 0.5) TO (1, 0.5) EXPORT FILE 'inside.txt'\n"
               "  ELEVATION(u) FROM (2, 0) TO (3, 1) EXPORT FILE 'outside.txt'\nEND\n");
  EXPECT_EQ(program("-S miss"), 0) << shown;
  EXPECT_EQ(occurrences(shown,
                        "Warning: miss: EMPTY PLOT DOMAIN: the plot at line 14 holds no "
                        "part of the domain"),
            1)
      << shown;
  EXPECT_EQ(occurrences(shown, "EMPTY PLOT DOMAIN"), 1) << shown;
  EXPECT_EQ(occurrences(folder.read("miss_output/miss_log.txt"), "| ***** EMPTY PLOT DOMAIN: "), 1);
  EXPECT_FALSE(folder.read("miss_output/inside_2.txt").empty());
}

// A HISTORY point in no cell records 0 as if it were a value: the run names the first such point
// once, and points on the boundary are no such points. A staged run through time parses every
// stage anew, and still says each thing once.
TEST_F(Console, AHistoryPointOutsideTheDomainIsReportedOnce) {
  folder.write("away.pde",
               "TITLE 'away'\nSELECT ngrid = 4  stages = 2\nVARIABLES u\n"
               "DEFINITIONS\n  k = STAGED(1, 2)\nINITIAL VALUES u = sin(pi*x)\n"
               "EQUATIONS\n  dt(u) = k*div(grad(u))\nBOUNDARIES\n  REGION 1\n"
               "    START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
               "TIME 0 TO 0.1\nPLOTS\n  FOR t = 0.05, 0.1\n"
               "  HISTORY(u) AT (0.5, 0.5) (1, 1) (0, 0.5) (1.5, 0.5) (2, 2)\n"
               "  HISTORY(u) AT (0.5, 0.5) (1, 0)\n"
               "  ELEVATION(u) FROM (2, 0) TO (3, 1)\nEND\n");
  EXPECT_EQ(program("-S away"), 0) << shown;
  EXPECT_EQ(occurrences(shown,
                        "Warning: away: HISTORY POINT OUTSIDE DOMAIN: point d (1.5, 0.5) of the "
                        "history at line 15 lies in no cell at t = 0, and its value is recorded "
                        "as 0 there"),
            1)
      << shown;
  EXPECT_EQ(occurrences(shown, "HISTORY POINT OUTSIDE DOMAIN"), 1) << shown;
  EXPECT_EQ(occurrences(shown, "EMPTY PLOT DOMAIN"), 1) << shown;
  EXPECT_EQ(occurrences(folder.read("away_output/away_log.txt"), "| ***** HISTORY POINT OUTSIDE"),
            1);
}

// A rod's GRID plot along a path beside the rod draws nothing, and the run says so.
TEST_F(Console, ARodGridBesideTheRodIsReported) {
  folder.write("rod.pde",
               "TITLE 'rod'\nCOORDINATES cartesian1\nVARIABLES u\nEQUATIONS\n  dxx(u) + 1 = 0\n"
               "BOUNDARIES\n  REGION 1\n"
               "    START (0) POINT VALUE(u) = 0 LINE TO (1) POINT VALUE(u) = 0\n"
               "PLOTS\n  GRID(x + u) FROM (0.2) TO (0.8)\n  GRID(x + u) FROM (2) TO (3)\nEND\n");
  EXPECT_EQ(program("-S rod"), 0) << shown;
  EXPECT_EQ(occurrences(shown, "Warning: rod: EMPTY PLOT DOMAIN: the plot at line 11 holds no "), 1)
      << shown;
  EXPECT_EQ(occurrences(shown, "EMPTY PLOT DOMAIN"), 1) << shown;
}

// A MAP clause after PERIODIC is kept but changes nothing: the run says so, and solves the
// periodic problem that it can.
TEST_F(Console, AMapAfterPeriodicIsSaidToChangeNothing) {
  folder.write("mapped.pde",
               "TITLE 'mapped'\nSELECT ngrid = 4\nVARIABLES u\nEQUATIONS\n  div(grad(u)) = 0\n"
               "BOUNDARIES\n  REGION 1\n    START (0, 0) VALUE(u) = y LINE TO (1, 0)\n"
               "    PERIODIC (x - 1, y) MAP(u) = -u LINE TO (1, 1)\n"
               "    VALUE(u) = y LINE TO (0, 1) NOBC(u) LINE TO CLOSE\nEND\n");
  EXPECT_EQ(program("-S mapped"), 0) << shown;
  EXPECT_EQ(occurrences(shown,
                        "Warning: mapped: MAP(U) at line 9 is not applied: a periodic image takes "
                        "the values of its source unchanged"),
            1)
      << shown;
}

/// Slow flow in a channel, its pressure by the equation given, with the outlet's pressure held or
/// not.
std::string channel_flow(const std::string& select, const std::string& pressure_equation,
                         bool outlet_pressure) {
  return "TITLE 'flow'\nSELECT " + select +
         "\nVARIABLES u, v, p\nEQUATIONS\n  u: del2(u) - dx(p) = 0\n  v: del2(v) - dy(p) = 0\n"
         "  p: " +
         pressure_equation +
         "\nBOUNDARIES\n  REGION 1\n    START (0, 0) VALUE(u) = 0 VALUE(v) = 0 LINE TO (4, 0)\n"
         "    NATURAL(u) = 0 VALUE(v) = 0" +
         (outlet_pressure ? " VALUE(p) = 0 LINE TO (4, 1)\n    NATURAL(p) = 0"
                          : " LINE TO (4, 1)\n   ") +
         " VALUE(u) = 0 VALUE(v) = 0 LINE TO (0, 1)\n"
         "    VALUE(u) = 6*y*(1 - y) VALUE(v) = 0 LINE TO CLOSE\nEND\n";
}

// Stokes flow with continuity as the pressure's equation: the pressure is held by nothing on its
// rows, and on a coarse mesh the run ends quietly with the pressure drop wrong (16 for 24). The
// run warns of it; a pressure by the penalty method, a stream function held by its vorticity's
// second derivatives and a first-order equation of its own variable are no such constraint.
TEST_F(Console, AConstraintWithoutItsOwnVariableIsWarnedOf) {
  const std::string coarse = "ngrid = 4  regrid = off";
  const struct {
    const char* name;
    std::string script;
    bool warned;
  } cases[] = {
      {"mixed", channel_flow(coarse, "dx(u) + dy(v) = 0", true), true},
      {"penalty", channel_flow(coarse, "del2(p) = 1e4*(dx(u) + dy(v))", true), false},
      {"stream",
       "TITLE 'flow'\nSELECT ngrid = 4  regrid = off\nVARIABLES psi, w\nEQUATIONS\n"
       "  psi: del2(w) + 1 = 0\n  w: del2(psi) + w = 0\nBOUNDARIES\n  REGION 1\n"
       "    START (0, 0) VALUE(psi) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n",
       false},
      {"advected",
       "TITLE 'flow'\nCOORDINATES cartesian1\nVARIABLES u\nEQUATIONS\n  u: dx(u) - 1 = 0\n"
       "BOUNDARIES\n  REGION 1\n    START (0) POINT VALUE(u) = 0 LINE TO (1)\nEND\n",
       false},
  };
  for (const auto& c : cases) {
    folder.write(std::string(c.name) + ".pde", c.script);
    program(std::string("-S -T1 ") + c.name);
    const std::string warning = std::string("Warning: ") + c.name +
                                ": The equation of P at line 7 holds no P and no second derivative";
    EXPECT_EQ(occurrences(shown, warning), c.warned ? 1 : 0) << c.name << shown;
    EXPECT_EQ(occurrences(shown, "and no second derivative"), c.warned ? 1 : 0) << shown;
  }
}

// A solve that fails with SELECT DIRECT in force is not sent to SELECT DIRECT: the system is
// singular, as the pressure of the mixed channel is; nor are modes that no VALUE holds, whose
// direct passes go through and wander, left without the reason.
TEST_F(Console, ADirectSolveThatFailsNamesTheSystemNotTheSolver) {
  folder.write("mixed.pde", channel_flow("direct  ngrid = 6", "dx(u) + dy(v) = 0", false));
  EXPECT_EQ(program("-S -T1 mixed"), 1) << shown;
  EXPECT_EQ(occurrences(shown,
                        "Solver Failed to Converge!\nThe linear solver failed on the last system, "
                        "so the mesh was not refined further.\nIt was solved directly (SELECT "
                        "DIRECT), so the system itself is singular or nearly so:\n"),
            1)
      << shown;
  EXPECT_EQ(occurrences(shown, "SELECT DIRECT solves systems"), 0) << shown;

  folder.write("room.pde",
               "TITLE 'room'\nSELECT modes = 4  direct  ngrid = 6\nVARIABLES p\nEQUATIONS\n"
               "  p: del2(p) + lambda*p = 0\nBOUNDARIES\n  REGION 1\n"
               "    START (0, 0) LINE TO (2, 0) TO (2, 1) TO (0, 1) TO CLOSE\nEND\n");
  EXPECT_EQ(program("-S -T1 room"), 1) << shown;
  EXPECT_EQ(occurrences(shown,
                        "Warning: room: Solver Failed to Converge!\nNo VALUE condition holds a "
                        "variable anywhere, so a constant may be a mode with the eigenvalue 0,\n"),
            1)
      << shown;
}

// A region that the regions written after it cover has no cells, nor has one whose path encloses
// nothing: the run names it and why, in the plane and in a solid, and an integral over it finds
// nothing to measure. A region partly covered, or
// void in every layer, is what the script meant, and its integral is a quiet zero.
TEST_F(Console, ARegionThatLaterRegionsCoverIsReported) {
  const auto script = [](const std::string& extrusion, const std::string& small_corner) {
    return "TITLE 'covered'\nSELECT ngrid = 4\n" +
           std::string(extrusion.empty() ? "" : "COORDINATES cartesian3\n") +
           "VARIABLES u\nDEFINITIONS\n  k = 1\nEQUATIONS\n  div(k*grad(u)) + 1 = 0\n" + extrusion +
           "BOUNDARIES\n  REGION 'small'\n    k = 5\n"
           "    START (0.2, 0.2) LINE TO (" +
           small_corner + ", 0.2) TO (" + small_corner + ", 0.4) TO (0.2, 0.4) TO CLOSE\n" +
           (extrusion.empty()
                ? ""
                : "  REGION 'hole'\n    LAYER 1 VOID\n    START (0.6, 0.6) LINE TO (0.8, 0.6) "
                  "TO (0.8, 0.8) TO (0.6, 0.8) TO CLOSE\n") +
           "  REGION 'big'\n    START (0, 0) VALUE(u) = 0\n"
           "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
           "PLOTS\n  SUMMARY\n    REPORT INTEGRAL(1, 'small')\n" +
           (extrusion.empty() ? "" : "    REPORT INTEGRAL(1, 'hole')\n") + "END\n";
  };
  const struct {
    std::string extrusion, small_corner, warning;
  } cases[] = {
      {"", "0.4", "Region 1 \"small\" has no area: the regions written after it cover all of it"},
      {"EXTRUSION z = 0, 1\n", "0.4",
       "Region 1 \"small\" has no volume: the regions written after it cover all of it"},
      {"", "1.2", ""},
      {"EXTRUSION z = 0, 1\n", "1.2", ""},
      // A path that encloses nothing is not covered, whatever comes after it.
      {"", "0.2", "Region 1 \"small\" has no area: its boundary encloses none"},
      {"EXTRUSION z = 0, 1\n", "0.2",
       "Region 1 \"small\" has no volume: its boundary encloses none"},
  };
  for (const auto& [extrusion, small_corner, warning] : cases) {
    SCOPED_TRACE(extrusion + small_corner);
    folder.write("covered.pde", script(extrusion, small_corner));
    ASSERT_EQ(program("-S covered"), 0) << shown;
    const int warned = warning.empty() ? 0 : 1;
    EXPECT_EQ(occurrences(shown, "Warning: covered: " + warning + "\n"), warned) << shown;
    EXPECT_EQ(occurrences(shown, "has no "), warned) << shown;
    EXPECT_EQ(occurrences(folder.read("covered_output/covered_log.txt"), "| ***** Region 1 "),
              warned);
    EXPECT_EQ(occurrences(shown, "No Evaluation Regions Found for Volume Integral"), warned)
        << shown;
  }
}

// Sixteen unknowns cannot carry 108 independent vectors, and 50008 vectors make a reduced
// pencil past any dense matrix: both stop before the first solve, where three modes run.
TEST_F(Console, AskingForMoreModesThanTheSystemCanCarryStopsBeforeAnySolve) {
  const auto run = [&](int modes) {
    folder.write("many.pde",
                 "TITLE 'many'\nSELECT regrid = off  ngrid = 1  modes = " + std::to_string(modes) +
                     "\nVARIABLES u\nEQUATIONS\n  u: div(grad(u)) + lambda*u = 0\n"
                     "BOUNDARIES\n  REGION 1\n    START (0, 0) VALUE(u) = 0\n"
                     "    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\nEND\n");
    return program("-S many");
  };
  const std::pair<int, std::string> refused[] = {
      {50000,
       "MODES = 50000 needs a subspace of 50008 vectors,\nmore than the eigenvalue solver "
       "can hold.\n"},
      {100,
       "MODES = 100 needs a subspace of 108 vectors,\nbut the system has only 16 unknowns.\n"}};
  for (const auto& [modes, message] : refused) {
    EXPECT_EQ(run(modes), 1) << modes << shown;
    const std::string log = folder.read("many_output/many_log.txt");
    EXPECT_EQ(occurrences(log, message), 1) << log;
    EXPECT_EQ(occurrences(log, " Pass "), 0) << log;
  }
  EXPECT_EQ(run(3), 0) << shown;
  EXPECT_GT(occurrences(folder.read("many_output/many_log.txt"), " Pass "), 0);
}

TEST_F(Console, StoresTheThreadCountUnlessToldToKeepNoSettings) {
  folder.write("heat.pde", "");
  EXPECT_EQ(program("-E -NI -T4 heat"), 0);
  EXPECT_FALSE(folder.has("Quorvex7user/quorvex7.ini"));
  EXPECT_EQ(program("-E -K -T4 heat"), 0);
  EXPECT_EQ(shown,
            "Halt: Quorvex: Invalid Switch\n-K is no switch of this program: the help page "
            "Command lines (Help/index.html beside it) lists them.\n");
  EXPECT_EQ(occurrences(folder.read("Quorvex7user/quorvex7.ini"), "[THREADS] 4\n"), 1);
  EXPECT_FALSE(folder.has("heat_output"));
  // No job uses more than 24: a larger count is kept as 24, and the run says so.
  EXPECT_EQ(program("-E -T999 heat"), 0);
  EXPECT_EQ(shown,
            "Warning: Quorvex: -T999 asks for more threads than a job uses: the thread count is "
            "set to 24.\n");
  EXPECT_EQ(occurrences(folder.read("Quorvex7user/quorvex7.ini"), "[THREADS] 24\n"), 1);
}

TEST_F(Console, ABatchGoesOnAfterAFailureAndHandsDownItsControls) {
  folder.write("file", "");
  for (const std::string second : {"good", "bad", "file/unmakable"}) {
    script.at["parse"] = [&](PDEData& p) {
      if (p.job.files.name == "bad") Parse_Error({nullptr, 12, 5, 12, 6}, "typo");
      if (p.job.files.name != "main") return;
      p.job.batch.is_master = true;
      p.job.batch.entries = {folder / "a", folder / second, folder / "c"};
      select_number(p, SelectMode::script, "NEWTON", 7, {});
      IDRecord& errlim = p.symbols.outermost().insert("ERRLIM");
      errlim.index = p.formulas.parameters.new_param("ERRLIM", errlim.kind = IdKind::parameter);
      p.formulas.parameters.define_param(errlim.index, 0, 0, trees::new_real(1e-4));
    };
    script.at["solve"] = [](PDEData& p) {
      p.job.log.print("%s: %d %g\n", p.job.files.name.c_str(), p.controls.newton,
                      p.controls.xerrlim);
    };
    EXPECT_EQ(scripted(), second == "good" ? 0 : 1) << shown;
    EXPECT_EQ(occurrences(shown, "--START--"), 3);
    EXPECT_EQ(occurrences(shown, "***** Line 12 Col 5:\ntypo\n"), second == "bad");
    const std::string log = folder.read("main_output/main_log.txt");
    EXPECT_EQ(occurrences(log, "a: 7 0.0001") + occurrences(log, "c: 7 0.0001"), 2) << log;
  }
}

TEST_F(Console, PipedAnswersWaitForTheirQuestion) {
  script.at["solve"] = [](PDEData& p) {
    for (int i = 0; i < 3; ++i) p.tick(), sleep_ms(110);
    p.job.pause_quit("Go on?", true);
  };
  EXPECT_EQ(scripted("yes" + std::string(100, 'q') + "\n"), 0);
  EXPECT_EQ(occurrences(shown, "main: Go on?: ") + occurrences(shown, "--DONE--"), 2) << shown;
  // A user who answers no stopped the run; input that ends before an answer did not, and the
  // run fails on the message it stopped at. Neither is a fault that a mesher's next attempt
  // could get round, which would only ask again.
  script.at["solve"] = [](PDEData& p) {
    try {
      p.job.pause_quit("Go on?", true);
    } catch (const RTException& stop) {
      if (stop.fault) p.job.log.print("taken for a fault\n");
      throw;
    }
  };
  for (const bool answered : {true, false}) {
    EXPECT_EQ(scripted(answered ? "n\n" : ""), 1);
    EXPECT_EQ(occurrences(shown, "--DONE--"), 0);
    const std::string log = folder.read("main_output/main_log.txt");
    EXPECT_EQ(occurrences(log, "User Interrupt"), answered) << log;
    EXPECT_EQ(occurrences(log, "Stopped by the user at: Go on?\n"), answered) << log;
    EXPECT_EQ(occurrences(log, "***** Go on?\n"), !answered) << log;
    EXPECT_EQ(occurrences(log, "taken for a fault"), 0) << log;
  }
}

TEST_F(Console, AnAnswerNoInTheMeshStepSaysWhetherTheMeshWasMade) {
  // (where the question comes, whether the mesh was made by then)
  for (const auto& [step, made] : {std::pair{"mesh", false}, {"mesh_dump", true}}) {
    script.at = {{step, [](PDEData& p) { p.job.pause_quit("Go on?", true); }}};
    EXPECT_EQ(scripted("n\n"), 1);
    const std::string log = folder.read("main_output/main_log.txt");
    EXPECT_EQ(occurrences(log, "Stopped by the user at: Go on?\n"), 1) << step << log;
    EXPECT_EQ(occurrences(log, "Mesh Generation Complete\n"), made) << step << log;
    EXPECT_EQ(occurrences(log, "Mesh Generation Interrupted\n"), !made) << step << log;
    EXPECT_EQ(occurrences(log, "User Interrupt"), 1) << step << log;
  }
}

TEST_F(Console, TheKeyQOffersToEndTheRun) {
  script.at["solve"] = [](PDEData& p) {
    for (;; sleep_ms(5)) p.tick();
  };
  int terminal = -1;
  std::fflush(nullptr);
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) be_the_program();
  termios before{}, after{};
  tcgetattr(terminal, &before);
  const auto type_after = [&](const std::string& prompt, const std::string& keys) {
    shown.clear();
    for (char c; !shown.ends_with(prompt) && read(terminal, &c, 1) == 1;) shown += c;
    return shown.ends_with(prompt) && write(terminal, keys.data(), keys.size()) > 0;
  };
  EXPECT_TRUE(type_after("START JOB main", "q"));
  EXPECT_TRUE(type_after("Terminate main (Y/N)?", "N\nq"));
  EXPECT_TRUE(type_after("Terminate main (Y/N)?", "y\n"));
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(exit_status(status), 0);
  tcgetattr(terminal, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_TRUE(after.c_lflag & ICANON);
  close(terminal);
}

}  // namespace
}  // namespace quorvex
