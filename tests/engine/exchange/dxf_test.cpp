#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "engine/exchange/dxf_reader.h"
#include "tests/support/recording_front_end.h"
#include "tests/support/scratch_folder.h"

namespace quorvex {
namespace {

using testing_support::read_file;
using testing_support::ScratchFolder;
constexpr double kPi = std::numbers::pi;

/// The area enclosed by each path of a converted script: start, line to, line to close,
/// arc(center=..) angle=.. and arc(center=..) to .. (the shorter way).
std::vector<double> path_areas(const std::string& script) {
  std::vector<double> areas;
  std::istringstream lines(script);
  std::string line;
  double x0 = 0, y0 = 0, x = 0, y = 0;
  const auto move_to = [&](double x1, double y1, double extra) {
    areas.back() += (x * y1 - x1 * y) / 2 + extra;
    x = x1;
    y = y1;
  };
  const auto arc = [&](double cx, double cy, double sweep) {
    const double r = std::hypot(x - cx, y - cy), t0 = std::atan2(y - cy, x - cx);
    const double x1 = cx + r * std::cos(t0 + sweep), y1 = cy + r * std::sin(t0 + sweep);
    // Half the integral of x dy - y dx along the arc.
    areas.back() += (r * r * sweep + cx * (y1 - y) - cy * (x1 - x)) / 2;
    x = x1;
    y = y1;
  };
  while (std::getline(lines, line)) {
    double a, b, c, d;
    if (std::sscanf(line.c_str(), " start(%lf,%lf)", &a, &b) == 2) {
      areas.push_back(0);
      x = x0 = a;
      y = y0 = b;
    } else if (line.find("line to close") != std::string::npos) {
      move_to(x0, y0, 0);
    } else if (std::sscanf(line.c_str(), " line to (%lf,%lf)", &a, &b) == 2) {
      move_to(a, b, 0);
    } else if (std::sscanf(line.c_str(), " arc(center=%lf,%lf) angle=%lf", &a, &b, &c) == 3) {
      arc(a, b, c * kPi / 180);
    } else if (std::sscanf(line.c_str(), " arc(center=%lf,%lf) to (%lf,%lf)", &a, &b, &c, &d) ==
               4) {
      double sweep = std::atan2(d - b, c - a) - std::atan2(y - b, x - a);
      if (sweep > kPi) sweep -= 2 * kPi;
      if (sweep <= -kPi) sweep += 2 * kPi;
      arc(a, b, sweep);
    }
  }
  for (double& area : areas) area = std::abs(area);
  return areas;
}

struct Converted {
  int result = 0;
  std::string script;
};

Converted convert(const ScratchFolder& folder, const std::string& name, const std::string& dxf) {
  const std::string path = folder.write(name, dxf);
  ReadDXF reader;
  reader.dxf_files(path);
  Converted done;
  done.result = reader.scan_dxf();
  done.script = read_file(reader.output_name());
  return done;
}

// A drawing made by a third-party writer: line weights (370) before the points, 330 and 100 in
// every VERTEX, a width group in the LWPOLYLINE, bulges of 2 and -1 and a POLYLINE of two half
// circles (bulge 1), texts and an MTEXT paragraph, a layer named "0_...".
TEST(DxfConversion, ThirdPartyDrawingGivesPathsOfTheExactArea) {
  RecordingFrontEnd user;
  ScratchFolder folder;
  const std::string path = folder.write(
      "PLATE.DXF",
      read_file(std::string(QUORVEX_SOURCE_DIR) + "/tests/engine/exchange/data/plate.dxf"));
  ReadDXF reader;
  reader.dxf_files(path);
  ASSERT_EQ(reader.scan_dxf(), 0) << testing::PrintToString(user.events());
  EXPECT_EQ(reader.output_name(), folder / "PLATE.pde");
  const std::string script = read_file(reader.output_name());

  // The plate: a 4 x 4 square, a bulge of 2 outwards (a circle of radius 2.5, sweep 4 atan 2)
  // and a half circle of radius 2 inwards. The disk: a unit circle of two halves.
  const double sweep = 4 * std::atan(2.0), r = 2.5;
  const double plate = 16 + r * r / 2 * (sweep - std::sin(sweep)) - 2 * kPi;
  const std::vector<double> areas = path_areas(script);
  ASSERT_EQ(areas.size(), 3u) << script;  // the 0_ layer's line, the plate, the disk
  EXPECT_NEAR(areas[1], plate, 1e-5) << script;
  EXPECT_NEAR(areas[2], kPi, 1e-5) << script;

  const auto at = [&](const std::string& part) { return script.find(part); };
  for (const char* part : {"TITLE 'converted plate'\nVARIABLES\nu\nEQUATIONS",
                           "SELECT MERGEDIST=0.0021\nBOUNDARIES\n", "  REGION 1 '0'\n",
                           "  REGION 2 'plate'\n    k=2\n    start( 0., 0.)\n    VALUE(u)=0\n"
                           "    line to ( 4., 0.)\n    arc(center= 5.5, 2.) angle= 253.7398\n",
                           "    arc(center= 0., 2.) angle=-180.\n  REGION 3", "  REGION 3 'disk'\n",
                           "angle= 180.\n", "angle= 180.\nPLOTS\ncontour(u)\nEND\n"})
    EXPECT_NE(at(part), std::string::npos) << part << "\n---\n" << script;
  EXPECT_EQ(at("Defpoints"), std::string::npos) << "a layer without boundaries makes no region";
}

TEST(DxfConversion, SmallDrawingsLinkReverseAndCloseTheirPaths) {
  RecordingFrontEnd user;
  ScratchFolder folder;
  // Two lines that meet, the second drawn backwards; a circle; a text beside the bottom line.
  const std::string entities =
      "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\n0\n70\n0\n0\nLAYER\n2\n"
      "edge\n70\n0\n0\nLAYER\n2\nquote's\n0\nENDTAB\n0\nENDSEC\n"
      "0\nSECTION\n2\nENTITIES\n"
      "0\nLINE\n8\nedge\n10\n0\n20\n0\n11\n2\n21\n0\n"
      "0\nLINE\n8\nedge\n10\n2\n20\n2\n11\n2.0000001\n21\n0\n"
      "0\nTEXT\n8\nedge\n10\n1\n20\n-0.05\n40\n0.1\n1\nNATURAL(u)=1\n"
      "0\nCIRCLE\n8\nquote's\n10\n5\n20\n5\n40\n1\n"
      "0\nENDSEC\n0\nEOF\n";
  const Converted done = convert(folder, "small.dxf", entities);
  EXPECT_EQ(done.result, 0) << testing::PrintToString(user.events());
  EXPECT_NE(done.script.find("REGION 1 'edge'\n    start( 0., 0.)\n    NATURAL(u)=1\n    line to ( "
                             "2., 0.)\n    line to ( 2., 2.)\n"),
            std::string::npos)
      << done.script;
  EXPECT_NE(done.script.find("REGION 2 \"quote's\"\n    start( 6., 5.)\n    arc(center= 5., 5.) "
                             "angle= 360.\n"),
            std::string::npos)
      << done.script;
  EXPECT_EQ(done.script.find("REGION 3"), std::string::npos);
}

// Many writers leave the TABLES section out. Every layer the entities name then counts: layer 0,
// which no table lists, first, and the others in the order the entities first name them.
TEST(DxfConversion, DrawingWithoutLayerTableHasTheLayersItsEntitiesName) {
  RecordingFrontEnd user;
  ScratchFolder folder;
  const std::string bare_head = "0\nSECTION\n2\nENTITIES\n";
  const std::string tail =
      "0\nTEXT\n8\n0\n10\n0\n20\n2\n40\n0.1\n1\nVARIABLES u\n0\nENDSEC\n0\nEOF\n";
  const struct {
    const char* name;
    std::string entities;
    const char* boundaries;
    std::vector<double> areas;
  } cases[] = {
      {"ring",
       "0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n1\n"
       "0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n0.5\n"
       "0\nTEXT\n8\n0\n10\n1.02\n20\n0\n40\n0.05\n1\nVALUE(u)=1\n",
       "VARIABLES u\nSELECT MERGEDIST=0.0002\nBOUNDARIES\n  REGION 1 '0'\n    start( 1., 0.)\n    "
       "VALUE(u)=1\n    arc(center= 0., 0.) angle= 360.\n    start( 0.5, 0.)\n",
       {kPi, kPi / 4}},
      {"plate",
       "0\nCIRCLE\n8\nplate\n10\n0\n20\n0\n40\n1\n"
       "0\nTEXT\n8\nplate\n10\n1.02\n20\n0\n40\n0.05\n1\nVALUE(u)=1\n"
       "0\nCIRCLE\n8\ncore\n10\n0\n20\n0\n40\n0.5\n"
       "0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n3\n",
       "BOUNDARIES\n  REGION 1 '0'\n    start( 3., 0.)\n    arc(center= 0., 0.) angle= 360.\n  "
       "REGION 2 'plate'\n    start( 1., 0.)\n    VALUE(u)=1\n    arc(center= 0., 0.) angle= "
       "360.\n  REGION 3 'core'\n    start( 0.5, 0.)\n",
       {9 * kPi, kPi, kPi / 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted done =
        convert(folder, std::string(c.name) + ".dxf", bare_head + c.entities + tail);
    EXPECT_EQ(done.result, 0) << testing::PrintToString(user.events());
    EXPECT_NE(done.script.find(c.boundaries), std::string::npos) << done.script;
    const std::vector<double> areas = path_areas(done.script);
    ASSERT_EQ(areas.size(), c.areas.size()) << done.script;
    for (std::size_t i = 0; i < areas.size(); ++i) EXPECT_NEAR(areas[i], c.areas[i], 1e-6);
  }

  // A table still decides alone which layers there are.
  const Converted listed =
      convert(folder, "listed.dxf",
              "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\nplate\n0\n"
              "ENDTAB\n0\nENDSEC\n" +
                  bare_head + cases[1].entities + tail);
  EXPECT_EQ(listed.result, 0) << testing::PrintToString(user.events());
  EXPECT_NE(listed.script.find("REGION 1 'plate'\n    start( 1., 0.)\n"), std::string::npos)
      << listed.script;
  EXPECT_EQ(listed.script.find("core"), std::string::npos) << listed.script;
  EXPECT_EQ(listed.script.find("REGION 2"), std::string::npos) << listed.script;
}

// The example drawing converts to the example script beside it, which the examples' test runs
// against its exact answer.
TEST(DxfConversion, ExampleDrawingGivesTheExampleScript) {
  RecordingFrontEnd user;
  ScratchFolder folder;
  const std::string examples = std::string(QUORVEX_SOURCE_DIR) + "/examples/exchange/";
  const Converted done = convert(folder, "drawn_ring.dxf", read_file(examples + "drawn_ring.dxf"));
  EXPECT_EQ(done.result, 0) << testing::PrintToString(user.events());
  EXPECT_EQ(done.script, read_file(examples + "drawn_ring.pde"));
}

// Damaged drawings end in the reader's errors and still write what was read.
TEST(DxfConversion, DamagedDrawingsFailCleanly) {
  const struct {
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
      {"missing y", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n1\n30\n0\n",
       "Invalid Y-coord code"},
      {"bad code", "0\nSECTION\n2\nENTITIES\n0\nLINE\nten\n1\n", "Illegal Group ID"},
      {"bad head", "0\nSECTION\n0\nENTITIES\n", "Illegal Group ID"},
      {"cut value", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n", "Invalid Y-coord code"},
      {"not a number", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\nnan\n11\n1\n21\n1\n",
       "Invalid number"},
      {"overflowing", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1e400\n20\n0\n", "Invalid number"},
      // Each end is a double, but the distance between them is not, nor the merge distance.
      {"too wide", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n-9e307\n20\n0\n11\n9e307\n21\n0\n",
       "Invalid number"},
      // Finite points whose arcs end or centre beyond a double: refused at the entity.
      {"arc beyond", "0\nSECTION\n2\nENTITIES\n0\nARC\n10\n1.7e308\n20\n0\n40\n1e308\n51\n90\n",
       "Invalid number\nat line 6"},
      // Angles that are each a double, but whose sweep is not.
      {"sweep beyond",
       "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\n0\n0\nENDTAB\n0\nENDSEC\n"
       "0\nSECTION\n2\nENTITIES\n0\nARC\n40\n1\n50\n-1.7e308\n51\n1.7e308\n",
       "Invalid number\nat line 22"},
      {"ellipse beyond",
       "0\nSECTION\n2\nENTITIES\n0\nELLIPSE\n10\n1.7e308\n20\n0\n11\n1e308\n21\n0\n40\n0.5\n",
       "Invalid number\nat line 6"},
      {"flat bulge",
       "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n0\n0\nLWPOLYLINE\n90\n2\n10\n0\n"
       "20\n0\n42\n1e-310\n10\n1\n20\n0\n",
       "Invalid number\nat line 16"},
      // Nearly as wide, but measurable: it converts.
      {"wide", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n-8e307\n20\n0\n11\n8e307\n21\n0\n0\nENDSEC\n",
       nullptr},
      // Cut short: after an entity, after a code, and in a section that is passed over. A file
      // whose sections are all closed, or that holds its EOF group, is whole.
      {"cut after an entity", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n0\n",
       "The drawing ends inside a section: the file is cut short\nat line 14"},
      {"cut after a code", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n0\n0\n",
       "The drawing ends inside a section: the file is cut short\nat line 16"},
      {"cut in the header", "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n",
       "The drawing ends inside a section: the file is cut short"},
      {"cut in the tables",
       "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\nplate\n",
       "The drawing ends inside a section: the file is cut short"},
      {"no EOF group", "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n", nullptr},
      {"EOF group in a section", "0\nSECTION\n2\nENTITIES\n0\nEOF\n", nullptr},
      // Turns round an ellipse beyond the count of pieces that an int holds.
      {"endless ellipse",
       "0\nSECTION\n2\nENTITIES\n0\nELLIPSE\n10\n0\n20\n0\n11\n1\n21\n0\n40\n0.5\n42\n1e12\n",
       "DXF Line buffer overflow!"},
      {"empty", "", nullptr},
  };
  for (const auto& c : cases) {
    RecordingFrontEnd user;
    ScratchFolder folder;
    const Converted done = convert(folder, "bad.dxf", c.text);
    EXPECT_EQ(done.result != 0, c.message != nullptr) << c.name;
    if (c.message) {
      EXPECT_EQ(user.count(c.message), 1) << c.name;
    }
    EXPECT_TRUE(done.script.ends_with("END\n")) << c.name;
    for (const char* word : {"inf", "nan"})
      EXPECT_EQ(done.script.find(word), std::string::npos) << c.name << "\n" << done.script;
  }
  // The third-party drawing cut anywhere still converts to a finished script, and a cut among its
  // entities is refused: the boundaries after it are lost.
  const std::string plate =
      read_file(std::string(QUORVEX_SOURCE_DIR) + "/tests/engine/exchange/data/plate.dxf");
  const std::size_t entities = plate.find("ENTITIES\n"),
                    entities_end = plate.find("ENDSEC", entities);
  ASSERT_NE(entities_end, std::string::npos);
  for (std::size_t cut = 0; cut < plate.size(); cut += 211) {
    RecordingFrontEnd quiet;
    ScratchFolder folder;
    const Converted done = convert(folder, "cut.dxf", plate.substr(0, cut));
    EXPECT_TRUE(done.script.ends_with("END\n")) << cut;
    if (cut > entities + 9 && cut < entities_end) {
      // A cut inside a group may meet another of the reader's errors first.
      EXPECT_NE(done.result, 0) << cut;
      EXPECT_EQ(quiet.count("\nat line "), 1) << cut;
    }
  }
  RecordingFrontEnd user;
  ReadDXF reader;
  reader.dxf_files("/nonexistent/drawing.dxf");
  EXPECT_NE(reader.scan_dxf(), 0) << "a drawing that cannot be opened is a failure";
  EXPECT_EQ(user.count("/nonexistent/drawing.dxf"), 1);
  // A pipe that no program reads in the script's place is refused, not waited on.
  ScratchFolder folder;
  ASSERT_EQ(mkfifo((folder / "pipe.pde").c_str(), 0600), 0);
  reader.dxf_files(folder.write("pipe.dxf", "0\nEOF\n"));
  EXPECT_NE(reader.scan_dxf(), 0);
  EXPECT_EQ(user.count("Can't Open PDE Output File"), 1);
}

TEST(DxfReader, DistanceToArcsFollowsTheSignedSweep) {
  ReadDXF reader;
  DxfSegment upper{
      .start = {1, 0, 0}, .end = {-1, 0, 0}, .radius = 1, .angle = 180, .kind = DxfKind::arc};
  DxfSegment lower = upper;
  lower.angle = -180;
  DxfSegment circle{
      .start = {1, 0, 0}, .end = {1, 0, 0}, .radius = 1, .angle = 360, .kind = DxfKind::arc};
  DxfSegment ellipse{.start = {0, -2, 0},
                     .end = {0, 2, 0},
                     .radius = 2,
                     .angle = 90,
                     .ratio = 0.5,
                     .kind = DxfKind::ellipse};
  EXPECT_NEAR(reader.how_far({0, 1.5, 0}, upper), 0.5, 1e-12);
  EXPECT_NEAR(reader.how_far({0, 1.5, 0}, lower), std::hypot(1, 1.5), 1e-12);
  EXPECT_NEAR(reader.how_far({0, -1.25, 0}, lower), 0.25, 1e-12);
  EXPECT_NEAR(reader.how_far({-3, 0, 0}, circle), 2, 1e-12);
  // The ellipse's major axis is vertical: its right half runs through (1, 0).
  EXPECT_NEAR(reader.how_far({1.5, 0, 0}, ellipse), 0.5, 1e-12);
}

}  // namespace
}  // namespace quorvex
