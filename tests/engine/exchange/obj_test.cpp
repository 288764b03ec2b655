#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/exchange/obj_reader.h"
#include "tests/support/scratch_folder.h"

namespace quorvex {
namespace {

using testing_support::ScratchFolder;
using Names = std::vector<std::string>;

// A unit cube: one object, three groups (the bottom and top as quadrilaterals, the sides as
// triangles), vertices written with tabs and a comment, vertex/texture/normal triples.
constexpr const char* kCube =
    "# unit cube\n"
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
    "v\t0\t0\t1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
    "vn 0 0 1\n"
    "o cube\n"
    "g bottom\nf 1/1/1 4/1/1 3/1/1 2/1/1\n"
    "g\ttop\nf 5 6 7 8\n"
    "g sides\n"
    "f 1 2 6\nf 1 6 5\nf 2 3 7\nf 2 7 6\nf 3 4 8\nf 3 8 7\nf 4 1 5\nf 4 5 8\n";

TEST(ObjReader, CubeOfOneObjectAndThreeGroups) {
  ScratchFolder folder;
  OBJData record;
  ASSERT_TRUE(read_OBJ(record, folder.write("cube.obj", kCube)));
  ASSERT_EQ(record.vertices.size(), 10u) << "eight corners and two quadrilateral centres";
  EXPECT_EQ(record.vertices[8], (DPoint3{0.5, 0.5, 0}));
  EXPECT_EQ(record.vertices[4], (DPoint3{0, 0, 1})) << "tabs separate items";
  EXPECT_EQ(record.group_names, (Names{"bottom", "top", "sides"}));
  EXPECT_EQ(record.object_names, (Names{"cube", "cube", "cube"})) << "one object, one region";
  EXPECT_EQ(record.distinct_objects, (Names{"cube"}));
  ASSERT_EQ(record.faces.size(), 3u);
  EXPECT_EQ(record.faces[0].size(), 4u);
  EXPECT_EQ(record.faces[0][0], (OBJData::Triangle{1, 4, 9}));
  EXPECT_EQ(record.faces[2].size(), 8u);

  // The closed surface's signed volume is 1: the faces are a watertight, outward cover.
  double volume = 0;
  for (const auto& group : record.faces)
    for (const auto& t : group) {
      const DPoint3 &a = record.vertices[t[0] - 1], &b = record.vertices[t[1] - 1],
                    &c = record.vertices[t[2] - 1];
      volume += (a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) +
                 a.z * (b.x * c.y - b.y * c.x)) /
                6;
    }
  EXPECT_NEAR(volume, 1, 1e-12);

  Names objects, groups;
  ASSERT_EQ(scan_groups(folder / "cube.obj", objects, groups), 0);
  EXPECT_EQ(objects, record.distinct_objects);
  EXPECT_EQ(groups, record.distinct_groups);
}

TEST(ObjReader, GroupsAndNamesFollowTheRecords) {
  ScratchFolder folder;
  OBJData record;
  // No names at all; empty groups; a repeated group name under a second object.
  ASSERT_TRUE(read_OBJ(record, folder.write("a.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n")));
  EXPECT_EQ(record.group_names, (Names{"Unnamed_Group_1"}));
  EXPECT_EQ(record.object_names, (Names{""}));
  ASSERT_TRUE(read_OBJ(record, folder.write("b.obj",
                                            "v 0 0 0\nv 1 0 0\nv 0 1 0\no A\ng x\ng y\nf 1 2 3\n"
                                            "o B\nf 1 3 2\ng y\nf 2 3 1\n")));
  EXPECT_EQ(record.group_names, (Names{"y", "Unnamed_Group_1", "y"}));
  EXPECT_EQ(record.object_names, (Names{"A", "B", "B"})) << "an object spans its groups";
  EXPECT_EQ(record.distinct_groups, (Names{"y", "Unnamed_Group_1"}));
  EXPECT_EQ(record.distinct_objects, (Names{"A", "B"}));
}

TEST(ObjReader, BrokenRecordsFailAndLeaveNoData) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"short vertex", "v 0 0\n"},
      {"vertex at no place", "v 0 nan 0\n"},
      {"vertex at infinity", "v 0 0 1e999\n"},
      {"object without name", "v 0 0 0\no\n"},
      {"short face", "v 0 0 0\nv 1 0 0\nf 1 2\n"},
      {"five corners", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3 1 2\n"},
      {"vertex beyond the list", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n"},
      {"relative vertex", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -1 -2 -3\n"},
      {"long name", "v 0 0 0\ng " + std::string(200, 'n') + "\n"},
  };
  ScratchFolder folder;
  for (const auto& c : cases) {
    OBJData record;
    ASSERT_TRUE(read_OBJ(record, folder.write("good.obj", kCube)));
    EXPECT_FALSE(read_OBJ(record, folder.write("bad.obj", c.text))) << c.name;
    EXPECT_TRUE(record.vertices.empty() && record.faces.empty()) << c.name;
  }
  // A file cut anywhere is read or refused, never read beyond its lists.
  const std::string cube = kCube;
  for (std::size_t cut = 0; cut < cube.size(); ++cut) {
    OBJData part;
    if (!read_OBJ(part, folder.write("cut.obj", cube.substr(0, cut)))) continue;
    for (const auto& group : part.faces)
      for (const auto& t : group)
        for (int v : t) EXPECT_TRUE(v >= 1 && v <= static_cast<int>(part.vertices.size())) << cut;
  }
  OBJData record;
  EXPECT_FALSE(read_OBJ(record, folder / "missing.obj"));
  Names objects, groups;
  EXPECT_EQ(scan_groups(folder / "missing.obj", objects, groups), 1);
}

TEST(ObjReader, ReportsEdgesSharedByThreeTriangles) {
  ScratchFolder folder;
  OBJData record;
  ASSERT_TRUE(read_OBJ(record, folder.write("fin.obj",
                                            "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 -1 0\nv 0 0 1\n"
                                            "f 1 2 3\nf 2 1 4\nf 1 2 5\n")));
  char* text = nullptr;
  std::size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  EXPECT_TRUE(validate_import(record, out));
  std::fclose(out);
  const std::string report(text, size);
  std::free(text);
  EXPECT_NE(report.find("OBJ file error - XYcells found 3 faces sharing a leg :\n    f 1 (1,2,3)\n"
                        "          v 1 (0,0,0)\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(std::count(report.begin(), report.end(), 'O'), 3) << "once per triangle of the edge";
}

TEST(ObjScript, NamesMaterialsAndConditionsAfterTheFile) {
  ScratchFolder folder;
  ASSERT_EQ(
      write_OBJ_script(folder / "PART.pde", "PART.OBJ", {"A", "B's"}, {"top", "Unnamed_Group_1"}),
      0);
  EXPECT_EQ(testing_support::read_file(folder / "PART.pde"),
            "Title \"Import OBJ mesh 'PART.OBJ'\"\n\nCoordinates Cartesian3\n\nVariables U\n\n"
            "Materials\n  'A' : k = 1\n  \"B's\" : k = 2\n  'Default' : k = 0.1\n\n"
            "Boundary Conditions\n  'top' : value(u) = 1\n"
            "  'Unnamed_Group_1' : nobc(u) ! this group was not named explicitly in the OBJ file\n"
            "  'Default' : nobc(u)\n\nEquations\n  u: div(k*grad(u))=0\n\n"
            "Boundaries\n  Import OBJ 'PART.OBJ'\n\nPlots\n  grid(x,y,z)\n  contour(u) on x=0\n\n"
            "End\n");
  EXPECT_EQ(write_OBJ_script(folder / "x.pde", "x.obj", {"a'\"b"}, {}), 1)
      << "a name with both quotes could end its quotes";
  EXPECT_EQ(write_OBJ_script(folder / "no/such/x.pde", "x.obj", {}, {}), 1);
  // A pipe that no program reads in the script's place is refused, not waited on.
  ASSERT_EQ(mkfifo((folder / "pipe.pde").c_str(), 0600), 0);
  EXPECT_EQ(write_OBJ_script(folder / "pipe.pde", "x.obj", {"a"}, {}), 1);
}

}  // namespace
}  // namespace quorvex
