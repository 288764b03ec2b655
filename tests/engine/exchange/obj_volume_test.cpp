#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "baselib/geometry/cell_quality.h"
#include "engine/exchange/obj_volume.h"
#include "engine/exchange/transfer_import.h"
#include "engine/problem/run_setup.h"
#include "tests/engine/script/parsed_script.h"
#include "tests/support/recording_front_end.h"
#include "tests/support/region_volumes.h"
#include "tests/support/scratch_folder.h"

namespace quorvex {
namespace {

using testing_support::ScratchFolder;

/// An axis-aligned box as quadrilaterals that turn anticlockwise seen from outside, one group per
/// face in the order x = lo, x = hi, y = lo, y = hi, z = lo, z = hi. Vertices are numbered from
/// `first`.
std::string box(const std::string& object, const std::array<std::string, 6>& groups, DPoint3 lo,
                DPoint3 hi, int first = 1) {
  std::ostringstream s;
  for (int k = 0; k < 8; ++k)
    s << "v " << (k & 1 ? hi.x : lo.x) << ' ' << (k & 2 ? hi.y : lo.y) << ' '
      << (k & 4 ? hi.z : lo.z) << '\n';
  // Corner numbers: 1 + x + 2y + 4z.
  static constexpr int kFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                       {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
  for (int f = 0; f < 6; ++f) {
    s << "o " << object << "\ng " << groups[f] << "\nf";
    for (int c : kFaces[f]) s << ' ' << first + c;
    s << '\n';
  }
  return s.str();
}

struct ImportInstalled {
  std::unique_ptr<DataImport> import = make_data_import();
  DataImportScope scope{*import};
};

/// The script, with IMPORT OBJ of the file, meshed at order 1 as a job would mesh it.
struct MeshedOBJ : ImportInstalled, ParsedScript {
  MeshedOBJ(const std::string& head, const std::string& obj_path)
      : ParsedScript(head + "\nBOUNDARIES IMPORT OBJ '" + obj_path + "'\n") {
    if (!error.empty()) return;
    control::apply_selects(problem);
    control::order_selection(problem);
    control::sizes(problem);
    problem.order_in_force = problem.geometry_order = 1;
    problem.mesh.set_basis(3, 1, 1);
    ProblemMeshing meshing(problem, MeshPictures::none());
    ReadOBJ::grid3dCAD(meshing, *problem.obj_record);
  }

  std::map<int, double> volumes() const { return region_volumes(problem.mesh); }

  /// The name of the face of every boundary side, with the coordinate that the side's nodes share
  /// (x, y or z and its value), or "mixed".
  std::map<std::string, std::set<std::string>> boundary_faces() const {
    const CompMesh& mesh = problem.mesh;
    std::map<std::string, std::set<std::string>> found;
    for (int side = 1; side <= mesh.sides(); ++side) {
      if (!mesh.side_live(side) || mesh.SBDID[side] <= 0) continue;
      const Row<3> n = mesh.side_node_list(side);
      std::string plane = "mixed";
      for (int axis = 1; axis <= 3; ++axis) {
        const double v = mesh.POS[n[1]][axis];
        if (mesh.POS[n[2]][axis] == v && mesh.POS[n[3]][axis] == v)
          plane = std::string(1, "xyz"[axis - 1]) + "=" + std::to_string(static_cast<int>(v));
      }
      found[problem.domain->faces[mesh.SBDID[side]].name].insert(plane);
    }
    return found;
  }
};

constexpr const char* kCubeScript =
    "COORDINATES cartesian3\nVARIABLES u\n"
    "MATERIALS 'cube': k = 2\n"
    "BOUNDARY CONDITIONS 'bottom': VALUE(u) = 0  'top': VALUE(u) = 1  'sides': NATURAL(u) = 0\n"
    "EQUATIONS u: div(k*grad(u)) = 0";

// A unit cube of one object and three groups fills to its volume, and each group's sides lie on
// its own faces of the cube and carry its conditions.
TEST(ObjVolume, UnitCubeOfThreeGroupsFillsExactly) {
  ScratchFolder folder;
  const std::array<std::string, 6> groups{"sides", "sides", "sides", "sides", "bottom", "top"};
  const std::string path = folder.write("cube.obj", box("cube", groups, {0, 0, 0}, {1, 1, 1}));
  MeshedOBJ meshed(kCubeScript, path);
  ASSERT_EQ(meshed.error, "");
  const auto volumes = meshed.volumes();
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_NEAR(volumes.at(1), 1.0, 1e-9);
  EXPECT_GT(meshed.problem.mesh.live_cells(), 12) << "the long front edges were split";

  const domain& obj = *meshed.problem.domain;
  ASSERT_EQ(obj.regions.size(), 1);
  EXPECT_EQ(obj.regions[1].name, "cube");
  EXPECT_EQ(meshed.value_of("K", 1), 2) << "the object takes the material of its name";
  using Planes = std::set<std::string>;
  const auto faces = meshed.boundary_faces();
  EXPECT_EQ(faces.at("bottom"), Planes{"z=0"});
  EXPECT_EQ(faces.at("top"), Planes{"z=1"});
  EXPECT_EQ(faces.at("sides"), (Planes{"x=0", "x=1", "y=0", "y=1"}));
  const bcs& conditions = *obj.conditions;
  for (int f = 1; f <= obj.faces.size(); ++f) {
    const Face& face = obj.faces[f];
    EXPECT_EQ(face.below, 1) << face.name;
    const BcKind wanted = face.name == "sides" ? BcKind::natural : BcKind::value;
    EXPECT_TRUE(conditions.tag_holds(face.tag, wanted)) << face.name;
  }
  // The four vertical edges join "sides" to itself only and make no edge; the rims of the bottom
  // and the top each join two faces.
  EXPECT_EQ(obj.edges.size(), 2);
}

// Two bricks stacked on a shared square: the fronts are refined alike there, so the two volume
// meshes meet face to face.
TEST(ObjVolume, TwoObjectsOnASharedSurfaceMeetConformingly) {
  ScratchFolder folder;
  const std::string file =
      box("lower", {"wall", "wall", "wall", "wall", "floor", "middle"}, {0, 0, 0}, {1, 1, 1}) +
      box("upper", {"wall", "wall", "wall", "wall", "middle", "roof"}, {0, 0, 1}, {1, 1, 3}, 9);
  const std::string path = folder.write("stack.obj", file);
  MeshedOBJ meshed(
      "COORDINATES cartesian3\nVARIABLES u\nMATERIALS 'lower': k = 1  'upper': k = 3\n"
      "BOUNDARY CONDITIONS 'floor': VALUE(u) = 0  'roof': VALUE(u) = 1  'wall': NATURAL(u) = 0\n"
      "  'middle': NOBC(u)\n"
      "EQUATIONS u: div(k*grad(u)) = 0",
      path);
  ASSERT_EQ(meshed.error, "");
  const auto volumes = meshed.volumes();
  EXPECT_NEAR(volumes.at(1), 1.0, 1e-9);
  EXPECT_NEAR(volumes.at(2), 2.0, 1e-9);
  EXPECT_EQ(meshed.value_of("K", 2), 3);

  const CompMesh& mesh = meshed.problem.mesh;
  std::map<std::array<int, 3>, int> faces;
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (!mesh.cell_live(cell)) continue;
    for (int k = 1; k <= 4; ++k) {
      std::array<int, 3> face{};
      for (int j = 1, i = 0; j <= 4; ++j)
        if (j != k) face[i++] = mesh.NODIX[cell][j];
      std::ranges::sort(face);
      ++faces[face];
    }
  }
  int open_inside = 0;
  for (const auto& [face, count] : faces) {
    ASSERT_LE(count, 2);
    const bool on_middle = std::ranges::all_of(face, [&](int n) { return mesh.POS[n].z == 1; });
    if (count == 1 && on_middle) ++open_inside;
  }
  EXPECT_EQ(open_inside, 0) << "every triangle of the shared square has a cell on both sides";
  const Face& middle = meshed.problem.domain->faces[3];
  ASSERT_EQ(middle.name, "middle");
  EXPECT_EQ(std::min(middle.below, middle.above), 1);
  EXPECT_EQ(std::max(middle.below, middle.above), 2);
}

TEST(ObjVolume, NamesWithoutSetsAndClashingConditionsStopTheRun) {
  ScratchFolder folder;
  const std::string stack = folder.write(
      "stack.obj", box("lower", {"a", "a", "a", "a", "a", "low"}, {0, 0, 0}, {1, 1, 1}) +
                       box("upper", {"b", "b", "b", "b", "high", "b"}, {0, 0, 1}, {1, 1, 2}, 9));
  const std::string head = "COORDINATES cartesian3\nVARIABLES u\nEQUATIONS u: div(grad(u)) = 0\n";
  const std::string sets = "BOUNDARY CONDITIONS 'a': NATURAL(u) = 0  'b': NATURAL(u) = 0\n";
  const struct {
    std::string script, error;
  } cases[] = {
      // Questions go unanswered in tests, and the answer is NO.
      {head + "MATERIALS 'lower': k = 1\n" + sets + "'low': VALUE(u) = 0 'high': VALUE(u) = 0",
       "\nFailed to construct regions from OBJ file data\n"},
      {head + "MATERIALS 'lower': k = 1 'upper': k = 2\n" + sets + "'low': VALUE(u) = 0",
       "\nFailed to construct regions from OBJ file data\n"},
      // A default material answers for every object, but a parameter still needs a value.
      {head + "MATERIALS 'lower': k = 1  'default': h = 1\n" + sets +
           "'low': VALUE(u) = 0 'high': VALUE(u) = 0",
       "\nFailed to construct regions from OBJ file data\n"},
      {head + "MATERIALS 'lower': k = 1 'upper': k = 2\n" + sets +
           "'low': VALUE(u) = 0 'high': VALUE(u) = 1",
       "\nConflicting boundary conditions!\n"},
  };
  for (const auto& c : cases) {
    ImportInstalled installed;
    JobState job;
    PDEData problem{job};
    std::string error;
    try {
      parse_script(problem, {.path = "stack.pde",
                             .text = c.script + "\nBOUNDARIES IMPORT OBJ '" + stack + "'\nEND"});
      control::apply_selects(problem);
      control::sizes(problem);
      ProblemMeshing meshing(problem, MeshPictures::none());
      ReadOBJ::grid3dCAD(meshing, *problem.obj_record);
    } catch (const RTException& fault) {
      error = fault.message;
    }
    EXPECT_NE(error.find(c.error), std::string::npos) << error << " in\n" << c.script;
  }
}

// A front that encloses no volume fails at once, before the mesher grows cells out of it: a box
// without its top, a box of no height, and one whose far corner merges everything else away.
TEST(ObjVolume, ShellsThatCannotBeFilledFailAtOnce) {
  ScratchFolder folder;
  const std::array<std::string, 6> groups{"sides", "sides", "sides", "sides", "bottom", "top"};
  const std::string cube = box("cube", groups, {0, 0, 0}, {1, 1, 1});
  std::string far = cube;
  far.replace(far.find("v 1 1 1"), 7, "v 1e30 1 1");
  // A corner pushed through the bottom: the shell passes through itself, yet its edges balance
  // and it encloses a positive volume.
  std::string folded = cube;
  folded.replace(folded.find("v 1 1 1"), 7, "v 0.5 0.5 -0.5");
  // The error's second line says what is wrong with the surface, and where it is open. The box
  // of no height is open too: its top and bottom are one place, whose corners run the same way.
  const std::string open = "\nThe surface of the object 'cube' is not closed: its edge at (";
  const std::string flat = "\nThe faces of the object 'cube' enclose no volume.";
  const struct {
    std::string shell, why, said;
  } cases[] = {{cube.substr(0, cube.rfind("o cube")), "this will leave holes", open},
               {box("cube", groups, {0, 0, 0}, {1, 1, 0}), "this will leave holes", open},
               {far, "this will leave holes", flat},
               {folded, "passes through itself", ""}};
  // Handed to the mesher, such a shell grows cells for minutes before it fails with the same
  // message; under a small cell limit it would fail at once with the limit's.
  const std::string limited_cube = std::string("SELECT cell_limit = 2000\n") + kCubeScript;
  for (const auto& [shell, why, said] : cases) {
    RecordingFrontEnd front;
    std::string error;
    TextLoc where;
    try {
      MeshedOBJ meshed(limited_cube, folder.write("bad.obj", shell));
      error = meshed.error;
    } catch (const RTException& fault) {
      error = fault.message;
      if (fault.location) where = *fault.location;
    }
    EXPECT_EQ(error.substr(0, 22 + said.size()), "Mesh Generation Failed" + said) << shell;
    // The error points at the file's name in the IMPORT OBJ statement, the script's seventh line.
    EXPECT_NE(where.file, nullptr) << shell;
    EXPECT_EQ(where.start_line, 7) << shell;
    EXPECT_EQ(where.start_column, 23) << shell;
    EXPECT_EQ(front.count(why), 1) << shell;
  }
}

// A top of two squares beside sides of one rectangle each: the top's middle corners lie on the
// middle of the sides' long edges. The refinement splits those edges there, and the node it makes
// is the same point of the mesh, so the shell closes.
TEST(ObjVolume, ACornerOnTheMiddleOfAnEdgeJoinsItOnceSplit) {
  ScratchFolder folder;
  const std::string shell =
      "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 0 1 0\nv 0 0 1\nv 2 0 1\nv 2 1 1\nv 0 1 1\nv 1 0 1\n"
      "v 1 1 1\no cube\ng bottom\nf 1 4 3 2\ng sides\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\n"
      "f 4 1 5 8\ng top\nf 5 9 10 8\nf 9 6 7 10\n";
  MeshedOBJ meshed(kCubeScript, folder.write("split.obj", shell));
  ASSERT_EQ(meshed.error, "");
  const auto volumes = meshed.volumes();
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_NEAR(volumes.at(1), 2.0, 1e-9);
}

/// The face records of an OBJ text turned the other way round.
std::string turned(const std::string& obj) {
  std::istringstream in(obj);
  std::ostringstream out;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("f ")) {
      std::istringstream items(line.substr(2));
      std::vector<std::string> corners{std::istream_iterator<std::string>(items), {}};
      line = "f";
      for (auto c = corners.rbegin(); c != corners.rend(); ++c) line += ' ' + *c;
    }
    out << line << '\n';
  }
  return out.str();
}

// Objects whose volumes would overlap, or that share a surface without sharing its triangles,
// are refused before any cell is made: their meshes would cover some places twice, or meet along
// a crack that a solution cannot cross, and so is an object any of whose shells lies inside
// another. A core that fills a hollow, triangle for triangle, meets it face to face, one that
// floats in it is outside the hollow object, and an object that touches another at one corner
// only is neither inside it nor out. Two objects on the same side of a shared triangle overlap.
// An open shell is refused as such, even where it also passes through another.
TEST(ObjVolume, ObjectsMustMeetOnTheirOwnTriangles) {
  ScratchFolder folder;
  const std::array<std::string, 6> outside{"skin", "skin", "skin", "skin", "skin", "skin"};
  const std::array<std::string, 6> inside{"hole", "hole", "hole", "hole", "hole", "hole"};
  const std::string lower = box("lower", outside, {0, 0, 0}, {1, 1, 1});
  std::string unmatched = box("upper", outside, {0, 0, 1}, {1, 1, 2}, 9);
  // The shared square as four triangles about its centre below, about another point above.
  unmatched.replace(unmatched.find("f 9 11 12 10"), 12,
                    "v 0.25 0.25 1\nf 9 11 17\nf 11 12 17\nf 12 10 17\nf 10 9 17");
  const std::string hollow = box("outer", outside, {0, 0, 0}, {3, 3, 3}) +
                             turned(box("outer", inside, {1, 1, 1}, {2, 2, 2}, 9));
  // A tetrahedron standing on one corner: on a face of the lower box, inside one of its
  // triangles or on an edge between two. Its corner is on the box's surface, neither in nor out.
  const auto tetrahedron = [](const std::string& corner) {
    return "v " + corner + "\nv 2 0.2 0.1\nv 2 0.9 0.2\nv 2 0.5 0.9\no upper\ng skin\n" +
           "f 9 11 10\nf 9 12 11\nf 9 10 12\nf 10 11 12\n";
  };
  const double tetrahedron_volume = 0.265 / 3;
  const std::string script =
      "COORDINATES cartesian3\nMATERIALS 'lower': k = 1 'upper': k = 2 'outer': k = 3 "
      "'core': k = 4\nBOUNDARY CONDITIONS 'skin': 'hole':";
  // A tetrahedron on four corners of the lower box lies inside it; one on two corners each of
  // two boxes apart lies between them.
  const std::string inscribed = "o upper\ng skin\nf 1 4 6\nf 1 7 4\nf 1 6 7\nf 4 7 6\n";
  const std::string between = lower + box("lower", outside, {2, 0, 0}, {3, 1, 1}, 9) +
                              "o upper\ng skin\nf 2 8 11\nf 2 13 8\nf 2 11 13\nf 8 13 11\n";
  // An open box, its top left out, through which a closed one passes.
  const std::string open_box = lower.substr(0, lower.rfind("o lower"));
  const struct {
    std::string shells;
    double volume;                   ///< 0 where the meshing must fail
    std::string why = "overlap at";  ///< the reason of a failure
  } cases[] = {
      {lower + unmatched, 0},
      {lower + box("upper", outside, {0.25, 0.25, 0.5}, {0.75, 0.75, 1.5}, 9), 0},
      {box("outer", outside, {0, 0, 0}, {3, 3, 3}) + box("core", inside, {1, 1, 1}, {2, 2, 2}, 9),
       0},
      {hollow + box("core", inside, {1, 1, 1}, {2, 2, 2}, 17), 27},
      {hollow + box("core", inside, {1.25, 1.25, 1.25}, {1.75, 1.75, 1.75}, 17), 26.125},
      // Of two shells of one object, the second lies inside the lower box.
      {lower + box("upper", outside, {3, 3, 3}, {4, 4, 4}, 9) +
           box("upper", outside, {0.25, 0.25, 0.25}, {0.75, 0.75, 0.75}, 17),
       0},
      {lower + tetrahedron("1 0.4 0.3"), 1 + tetrahedron_volume},
      {lower + tetrahedron("1 0.25 0.25"), 1 + tetrahedron_volume},
      {lower + inscribed, 0},
      {between, 2 + 1.0 / 3},
      // The same box twice: every triangle is shared, but on the same side.
      {lower + box("upper", outside, {0, 0, 0}, {1, 1, 1}, 9), 0},
      {open_box + box("upper", outside, {0.25, 0.25, 0.5}, {0.75, 0.75, 1.5}, 9), 0,
       "this will leave holes"},
  };
  for (const auto& [shells, volume, why] : cases) {
    RecordingFrontEnd front;
    std::string error;
    double total = 0;
    try {
      MeshedOBJ meshed(script, folder.write("shells.obj", shells));
      error = meshed.error;
      for (const auto& [region, v] : meshed.volumes()) total += v;
    } catch (const RTException& fault) {
      error = fault.message;
    }
    if (volume > 0) {
      EXPECT_EQ(error, "") << shells;
      EXPECT_NEAR(total, volume, 1e-9 * volume) << shells;
    } else {
      EXPECT_NE(error.find("Mesh Generation Failed"), std::string::npos) << error << shells;
      EXPECT_EQ(front.count(why), 1) << shells;
      EXPECT_EQ(front.count("Mesh Construction Has Failed"), 1) << shells;
    }
  }
}

/// An axis-aligned box of one object and group cut into n quadrilaterals along each axis, each
/// turning anticlockwise seen from outside. Vertices are numbered from `first`.
std::string divided_box(DPoint3 lo, DPoint3 hi, std::array<int, 3> n,
                        const std::string& object = "block", int first = 1) {
  std::ostringstream s;
  s.precision(17);
  std::map<std::array<int, 3>, int> number;
  const auto vertex = [&](std::array<int, 3> at) {
    auto [found, fresh] = number.try_emplace(at, static_cast<int>(number.size()) + first);
    if (fresh) {
      s << "v";
      for (int d = 0; d < 3; ++d) s << ' ' << lo[d + 1] + (hi[d + 1] - lo[d + 1]) * at[d] / n[d];
      s << '\n';
    }
    return found->second;
  };
  std::ostringstream faces;
  for (int d = 0; d < 3; ++d) {
    const int a = (d + 1) % 3, b = (d + 2) % 3;
    for (int side = 0; side <= n[d]; side += n[d])
      for (int i = 0; i < n[a]; ++i)
        for (int j = 0; j < n[b]; ++j) {
          std::array<std::array<int, 3>, 4> q;
          for (int k = 0; k < 4; ++k) {
            q[k][d] = side;
            q[k][a] = i + (k == 1 || k == 2);
            q[k][b] = j + (k >= 2);
          }
          if (side == 0) std::swap(q[1], q[3]);
          faces << "f";
          for (const auto& c : q) faces << ' ' << vertex(c);
          faces << '\n';
        }
  }
  return s.str() + "o " + object + "\ng wall\n" + faces.str();
}

// The refinement's choices do not depend on the model's units or place: a long box whose edges
// tie in length, and a box of quadrilaterals three times longer than wide, whose cut across an
// end leaves halves of just 0.6 of their shape, are refined into the same front, up to scale,
// at any scale.
TEST(ObjVolume, RefinementIsAlikeAtAnyScale) {
  ScratchFolder folder;
  const struct {
    DPoint3 lo, hi;
    std::array<int, 3> n;
  } boxes[] = {{{-0.165, -0.745, -0.19}, {0.165, 0.745, 0.19}, {3, 1, 3}},
               {{0, 0, 0}, {3, 6, 0.4}, {3, 2, 1}}};
  for (const auto& box : boxes) {
    std::vector<DPoint3> reference;
    for (const auto& [scale, shift] : {std::pair{1.0, DPoint3{}},
                                       {1e3, DPoint3{}},
                                       {1e-3, DPoint3{}},
                                       {1e6, DPoint3{}},
                                       {1.0, DPoint3{0.3, 0.7, -0.2}},
                                       {0.37, DPoint3{-2.9, 1.1, 3.4}},
                                       {1e3, DPoint3{-8845e3, -345e3, -350e3}}}) {
      OBJData record;
      ASSERT_TRUE(
          read_OBJ(record, folder.write("long.obj", divided_box(box.lo * scale + shift,
                                                                box.hi * scale + shift, box.n))));
      const double tolerance = ReadOBJ::kSamePoint * norm(box.hi - box.lo) * scale;
      std::vector<ReadOBJ::FrontMesh> fronts{ReadOBJ::build_frontmesh(record, 1, tolerance)};
      ReadOBJ::refine_frontmeshes(fronts, 0.25, tolerance);
      std::vector<DPoint3> nodes;
      for (const DPoint3& p : fronts[0].position) nodes.push_back((p - shift) * (1 / scale));
      if (reference.empty()) {
        reference = nodes;
        continue;
      }
      ASSERT_EQ(nodes.size(), reference.size()) << box.hi.x << " box at scale " << scale;
      for (std::size_t n = 0; n < nodes.size(); ++n)
        EXPECT_LT(norm(nodes[n] - reference[n]), 1e-9) << scale << " node " << n;
    }
  }
}

/// The least shape of the front's triangles (`triangle_shape`: 1 for an equilateral one).
double worst_shape(const ReadOBJ::FrontMesh& front) {
  double worst = 1;
  for (const auto& c : front.cell)
    worst = std::min(
        worst, triangle_shape(front.position[c[0]], front.position[c[1]], front.position[c[2]]));
  return worst;
}

/// The area of the front's triangles and the volume that they enclose, summed about `about`.
std::pair<double, double> area_and_volume(const ReadOBJ::FrontMesh& front, DPoint3 about = {}) {
  double area = 0, volume = 0;
  for (const auto& c : front.cell) {
    const DPoint3 p = front.position[c[0]] - about, q = front.position[c[1]] - about,
                  r = front.position[c[2]] - about;
    area += norm(cross(q - p, r - p)) / 2;
    volume -= dot(p, cross(q, r)) / 6;  // the triangles face inward
  }
  return {area, volume};
}

// Long boxes of thin quadrilaterals, as a user draws a bar: splitting their long edges leaves no
// triangle much thinner than the file's, and the volume front closes over them.
TEST(ObjVolume, ThinQuadrilateralsRefineWithoutSlivers) {
  ScratchFolder folder;
  const struct {
    DPoint3 hi;
    std::array<int, 3> n;
  } cases[] = {{{1.018, 1.75, 0.193}, {4, 1, 3}}, {{0.523, 1.3, 0.474}, {5, 1, 5}}};
  for (const auto& c : cases) {
    const std::string name = "box " + std::to_string(c.hi.x) + " x " + std::to_string(c.hi.y) +
                             " x " + std::to_string(c.hi.z);
    const std::string path = folder.write("long.obj", divided_box({0, 0, 0}, c.hi, c.n));
    OBJData record;
    ASSERT_TRUE(read_OBJ(record, path));
    const double tolerance = ReadOBJ::kSamePoint * norm(c.hi);
    std::vector<ReadOBJ::FrontMesh> fronts{ReadOBJ::build_frontmesh(record, 1, tolerance)};
    const double before = worst_shape(fronts[0]);
    const std::size_t file_triangles = fronts[0].cell.size();
    ReadOBJ::refine_frontmeshes(fronts, 0.25, tolerance);
    EXPECT_GT(fronts[0].cell.size(), 2 * file_triangles) << name;
    EXPECT_GT(worst_shape(fronts[0]), 0.25 * before) << name;

    MeshedOBJ meshed(
        "COORDINATES cartesian3\nVARIABLES u\nMATERIALS 'block': k = 1\n"
        "BOUNDARY CONDITIONS 'wall': NATURAL(u) = 0\n"
        "EQUATIONS u: div(k*grad(u)) = 0",
        path);
    ASSERT_EQ(meshed.error, "") << name;
    EXPECT_NEAR(meshed.volumes().at(1), c.hi.x * c.hi.y * c.hi.z, 1e-12) << name;
  }
}

// Two bars of thin quadrilaterals stacked on a shared wall, each its own object: the splits of
// wall edges that the lower bar needs are made in the upper one too, and must not cut its thin
// side triangles across their short sides either: no triangle of either front comes out much
// thinner than the thinnest of the file. The fronts close over both.
TEST(ObjVolume, ThinQuadrilateralsOnASharedWallRefineWithoutSlivers) {
  ScratchFolder folder;
  const struct {
    DPoint3 hi;
    double top;
    std::array<int, 3> lower, upper;
  } cases[] = {{{1.091, 2.136, 0.445}, 0.878, {4, 1, 4}, {4, 1, 4}},
               {{1.134, 2.753, 1.403}, 2.265, {2, 1, 3}, {2, 1, 4}}};
  for (const auto& c : cases) {
    const std::string name = "bars " + std::to_string(c.hi.x) + " x " + std::to_string(c.hi.y);
    const std::string lower = divided_box({0, 0, 0}, c.hi, c.lower, "lower");
    const int vertices = static_cast<int>(std::count(lower.begin(), lower.end(), 'v'));
    const std::string path =
        folder.write("bars.obj", lower + divided_box({0, 0, c.hi.z}, {c.hi.x, c.hi.y, c.top},
                                                     c.upper, "upper", vertices + 1));
    OBJData record;
    ASSERT_TRUE(read_OBJ(record, path));
    const double tolerance = ReadOBJ::kSamePoint * norm(DPoint3{c.hi.x, c.hi.y, c.top});
    std::vector<ReadOBJ::FrontMesh> fronts{ReadOBJ::build_frontmesh(record, 1, tolerance),
                                           ReadOBJ::build_frontmesh(record, 2, tolerance)};
    std::array<double, 2> before{};
    for (int r = 0; r < 2; ++r) before[r] = worst_shape(fronts[r]);
    ReadOBJ::refine_frontmeshes(fronts, 0.25, tolerance);
    for (int r = 0; r < 2; ++r)
      EXPECT_GT(worst_shape(fronts[r]), 0.6 * before[r]) << name << " region " << r + 1;

    MeshedOBJ meshed(
        "COORDINATES cartesian3\nVARIABLES u\nMATERIALS 'lower': k = 1  'upper': k = 2\n"
        "BOUNDARY CONDITIONS 'wall': NATURAL(u) = 0\n"
        "EQUATIONS u: div(k*grad(u)) = 0",
        path);
    ASSERT_EQ(meshed.error, "") << name;
    const auto volumes = meshed.volumes();
    EXPECT_NEAR(volumes.at(1), c.hi.x * c.hi.y * c.hi.z, 1e-12) << name;
    EXPECT_NEAR(volumes.at(2), c.hi.x * c.hi.y * (c.top - c.hi.z), 1e-12) << name;
  }
}

// A bar of quadrilaterals a hundred times longer than wide, as a user draws one: splitting the
// needles about each record's centre keeps their angles, and no front closes over them. Its faces
// remeshed within their planes keep the surface's area and volume, with no triangle near as thin,
// and the bar then fills to its volume. The front over the needles fails first, which takes a
// minute or more.
TEST(ObjVolume, AThinBarOfLongQuadrilateralsMeshesOnceItsFacesAreRemeshed) {
  ScratchFolder folder;
  const DPoint3 hi{0.3, 6, 0.3};
  const std::string path = folder.write("bar.obj", divided_box({0, 0, 0}, hi, {5, 1, 5}));
  OBJData record;
  ASSERT_TRUE(read_OBJ(record, path));
  const double tolerance = ReadOBJ::kSamePoint * norm(hi);
  std::vector<ReadOBJ::FrontMesh> refined{ReadOBJ::build_frontmesh(record, 1, tolerance)};
  std::vector<ReadOBJ::FrontMesh> remeshed = refined;
  ReadOBJ::refine_frontmeshes(refined, 0.25, tolerance);
  EXPECT_LT(worst_shape(refined[0]), 0.02);
  EXPECT_GT(ReadOBJ::flip_frontmeshes(remeshed, 0.25, tolerance, 8 * refined[0].cell.size()), 0);
  EXPECT_GT(worst_shape(remeshed[0]), 0.1);
  const auto [area, volume] = area_and_volume(remeshed[0]);
  EXPECT_NEAR(area, 4 * hi.x * hi.y + 2 * hi.x * hi.z, 1e-12);
  EXPECT_NEAR(volume, hi.x * hi.y * hi.z, 1e-12);

  MeshedOBJ meshed(
      "COORDINATES cartesian3\nVARIABLES u\nMATERIALS 'block': k = 1\n"
      "BOUNDARY CONDITIONS 'wall': NATURAL(u) = 0\nEQUATIONS u: div(k*grad(u)) = 0",
      path);
  ASSERT_EQ(meshed.error, "");
  EXPECT_NEAR(meshed.volumes().at(1), hi.x * hi.y * hi.z, 1e-12);
}

// Remeshing within the planes moves only nodes inside a flat patch. The top's middle corners here
// lie on the middle of the sides' long edges, as in the box above made narrow: their triangles,
// and those of the nodes that splitting puts along those edges, all lie in the top, but they are
// on its edge. Moved, they would open the shell along the fold.
TEST(ObjVolume, RemeshingKeepsTheNodesWhereACornerMeetsTheMiddleOfAnEdge) {
  ScratchFolder folder;
  for (double w : {0.3, 0.1, 0.03}) {
    std::ostringstream shell;
    shell << "v 0 0 0\nv 2 0 0\nv 2 " << w << " 0\nv 0 " << w << " 0\nv 0 0 1\nv 2 0 1\nv 2 " << w
          << " 1\nv 0 " << w << " 1\nv 1 0 1\nv 1 " << w << " 1\n"
          << "o cube\ng bottom\nf 1 4 3 2\ng sides\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\n"
             "f 4 1 5 8\ng top\nf 5 9 10 8\nf 9 6 7 10\n";
    OBJData record;
    ASSERT_TRUE(read_OBJ(record, folder.write("split.obj", shell.str())));
    const double tolerance = ReadOBJ::kSamePoint * 3;
    std::vector<ReadOBJ::FrontMesh> fronts{ReadOBJ::build_frontmesh(record, 1, tolerance)};
    EXPECT_GT(ReadOBJ::flip_frontmeshes(fronts, 0.25, tolerance, 100000), 0) << w;
    const auto [area, volume] = area_and_volume(fronts[0]);
    EXPECT_NEAR(area, 4 + 6 * w, 1e-12) << w;
    EXPECT_NEAR(volume, 2 * w, 1e-12) << w;
  }
}

// Two thin bars on one wall, remeshed: each keeps its surface and volume, and the wall keeps the
// same triangles on both sides, so that the cells of either meet there face to face.
TEST(ObjVolume, RemeshedBarsOnASharedWallKeepItsTrianglesAlike) {
  ScratchFolder folder;
  const DPoint3 hi{0.3, 6, 0.3};
  const std::string lower = divided_box({0, 0, 0}, hi, {5, 1, 5}, "lower");
  const int vertices = static_cast<int>(std::count(lower.begin(), lower.end(), 'v'));
  OBJData record;
  ASSERT_TRUE(read_OBJ(
      record, folder.write("bars.obj", lower + divided_box({0, 0, hi.z}, {hi.x, hi.y, 2 * hi.z},
                                                           {5, 1, 3}, "upper", vertices + 1))));
  const double tolerance = ReadOBJ::kSamePoint * norm(hi);
  std::vector<ReadOBJ::FrontMesh> fronts{ReadOBJ::build_frontmesh(record, 1, tolerance),
                                         ReadOBJ::build_frontmesh(record, 2, tolerance)};
  EXPECT_GT(ReadOBJ::flip_frontmeshes(fronts, 0.25, tolerance, 100000), 0);
  // Corners to a nanometre: splits along other paths reach a point with other rounding.
  std::array<std::set<std::array<std::array<long long, 2>, 3>>, 2> wall;
  for (int r = 0; r < 2; ++r) {
    for (const auto& c : fronts[r].cell) {
      std::array<std::array<long long, 2>, 3> corners;
      bool on_wall = true;
      for (int k = 0; k < 3; ++k) {
        const DPoint3& at = fronts[r].position[c[k]];
        on_wall = on_wall && std::abs(at.z - hi.z) < tolerance;
        corners[k] = {std::llround(at.x * 1e9), std::llround(at.y * 1e9)};
      }
      if (!on_wall) continue;
      std::ranges::sort(corners);
      wall[r].insert(corners);
    }
    const auto [area, volume] = area_and_volume(fronts[r], {0, 0, r * hi.z});
    EXPECT_NEAR(area, 4 * hi.x * hi.y + 2 * hi.x * hi.z, 1e-12) << r;
    EXPECT_NEAR(volume, hi.x * hi.y * hi.z, 1e-12) << r;
  }
  EXPECT_GT(wall[0].size(), 20u);
  EXPECT_EQ(wall[0], wall[1]);
}

// Remeshing takes sizes from the short sides of a thin slab's rim, and gives up where that goes
// wrong, leaving the fill's failure to be reported as it was. A slab 1e-4 thick would be covered
// with some 450,000 triangles, past the budget. One 1e-3 thick, in a file seven units across, is
// left with sides shorter than the distance at which the mesh takes two points as one.
TEST(ObjVolume, RemeshingAThinSlabGivesUpWhereItWouldNotFill) {
  ScratchFolder folder;
  const struct {
    double thickness, span;
    std::size_t budget;
  } cases[] = {{1e-4, 1, 1000}, {1e-3, 7, 10'000'000}};
  for (const auto& c : cases) {
    const DPoint3 hi{1, 1, c.thickness};
    OBJData record;
    ASSERT_TRUE(read_OBJ(record, folder.write("slab.obj", divided_box({0, 0, 0}, hi, {1, 1, 1}))));
    const double tolerance = ReadOBJ::kSamePoint * c.span;
    std::vector<ReadOBJ::FrontMesh> fronts{ReadOBJ::build_frontmesh(record, 1, tolerance)};
    EXPECT_EQ(ReadOBJ::flip_frontmeshes(fronts, 0.25, tolerance, c.budget), 0) << c.thickness;
    EXPECT_LT(fronts[0].cell.size(), 4 * c.budget) << c.thickness;
  }
}

// A bar of quadrilaterals 180 times longer than wide, meshed as the file gives it: its front
// goes on making a few cells at every pass without closing, for hours. Its repairs end once the
// fronts have tried their budget of advances, in about two seconds here.
TEST(ObjVolume, AFrontThatWillNotCloseFailsWithinItsBudget) {
  ScratchFolder folder;
  const std::string path =
      folder.write("bar.obj", divided_box({0, 0, 0}, {0.1, 6, 0.1}, {3, 1, 3}));
  RecordingFrontEnd front;
  std::string error;
  try {
    MeshedOBJ meshed(
        "SELECT refineobj = off\nCOORDINATES cartesian3\nVARIABLES u\nMATERIALS 'block': k = 1\n"
        "BOUNDARY CONDITIONS 'wall': NATURAL(u) = 0\nEQUATIONS u: div(k*grad(u)) = 0",
        path);
    error = meshed.error;
  } catch (const RTException& fault) {
    error = fault.message;
  }
  EXPECT_NE(error.find("Mesh Generation Failed"), std::string::npos) << error;
  EXPECT_EQ(front.count("this will leave holes"), 1);
}

// Read as the file gives it, a cube of 12 triangles about a hollow of 48 whose size is a fraction
// of the cube's: cells grown from the coarse shell are so large that the fine one could lie
// wholly inside one of them without any edge crossing its faces, and the fronts that move their
// nodes freely do not close. The last attempt keeps the fine nodes out of the cells it moves, and
// the hollow object fills the space between its shells exactly, at any scale.
TEST(ObjVolume, ACoarseShellAboutAFineOneFillsOnlyTheSpaceBetween) {
  ScratchFolder folder;
  for (const double scale : {1.0, 1e-6}) {
    const DPoint3 shift{-3 * scale, 9 * scale, 0.5 * scale};
    const auto at = [&](double x) { return DPoint3{x, x, x} * scale + shift; };
    // The hollow's faces turn inwards, and its vertices follow the cube's eight.
    std::istringstream hollow(turned(divided_box(at(0.6), at(1.4), {2, 2, 2})));
    std::ostringstream obj;
    obj.precision(17);
    obj << box("shell", {"wall", "wall", "wall", "wall", "wall", "wall"}, at(0), at(2));
    for (std::string line; std::getline(hollow, line);) {
      if (line.starts_with("o ")) line = "o shell";
      if (line.starts_with("g ")) line = "g hole";
      if (line.starts_with("f ")) {
        std::istringstream corners(line.substr(2));
        line = "f";
        for (int c; corners >> c;) line += ' ' + std::to_string(c + 8);
      }
      obj << line << '\n';
    }
    const std::string path = folder.write("hollow.obj", obj.str());
    MeshedOBJ meshed(
        "COORDINATES cartesian3\nSELECT refineobj = off\nVARIABLES u\n"
        "MATERIALS 'shell': k = 1\nBOUNDARY CONDITIONS 'wall': NATURAL(u) = 0 'hole': VALUE(u) = "
        "0\n"
        "EQUATIONS u: div(k*grad(u)) = 0",
        path);
    ASSERT_EQ(meshed.error, "") << scale;
    const double side = 2 * scale, hole = 0.8 * scale;
    EXPECT_NEAR(meshed.volumes().at(1) / (side * side * side - hole * hole * hole), 1, 1e-12)
        << scale;
  }
}

// Whole runs: fixed values on two opposite faces of the unit cube give the linear solution; on
// two stacked bricks of conductivities 1 and 3, whose shared square is a group of each, the flux
// is continuous: u = 0.6 z below z = 1 and 0.6 + 0.2 (z - 1) above.
TEST(ObjVolume, FixedFacesGiveTheExactSolution) {
  if (!std::filesystem::exists(std::string(QUORVEX_BIN_DIR) + "/quorvex-batch"))
    GTEST_SKIP() << "the console program is not built";
  const struct {
    std::string obj, script;
    std::vector<std::pair<std::string, double>> reports;
  } cases[] = {
      {box("cube", {"sides", "sides", "sides", "sides", "bottom", "top"}, {0, 0, 0}, {1, 1, 1}),
       kCubeScript,
       {{"VAL(u, 0.3, 0.6, 0.7)", 0.7}, {"VOL_INTEGRAL(1)", 1}}},
      {box("lower", {"wall", "wall", "wall", "wall", "floor", "ia"}, {0, 0, 0}, {1, 1, 1}) +
           box("upper", {"wall", "wall", "wall", "wall", "ib", "roof"}, {0, 0, 1}, {1, 1, 3}, 9),
       "COORDINATES cartesian3\nVARIABLES u\nMATERIALS 'lower': k = 1  'upper': k = 3\n"
       "BOUNDARY CONDITIONS 'floor': VALUE(u) = 0  'roof': VALUE(u) = 1  'wall': NATURAL(u) = 0\n"
       "  'ia': NATURAL(u) = 0  'ib': NATURAL(u) = 0\nEQUATIONS u: div(k*grad(u)) = 0",
       {{"VAL(u, 0.3, 0.4, 0.5)", 0.3}, {"VAL(u, 0.3, 0.4, 2)", 0.8}, {"VOL_INTEGRAL(1)", 3}}},
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    folder.write("shape.obj", c.obj);
    std::string plots = "PLOTS\n  SUMMARY EXPORT FILE 'result.txt'\n";
    for (std::size_t k = 0; k < c.reports.size(); ++k)
      plots += "    REPORT " + c.reports[k].first + " AS 'r" + std::to_string(k) + "'\n";
    folder.write("shape.pde", "TITLE 'shape'\nSELECT regrid = off\n" + c.script +
                                  "\nBOUNDARIES IMPORT OBJ 'shape.obj'\n" + plots + "END\n");
    const std::string command = "cd " + folder.path() + " && HOME=" + folder.path() + " " +
                                QUORVEX_BIN_DIR + "/quorvex-batch -S -T1 shape.pde >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << c.script;
    const std::string result = folder.read("shape_output/result.txt");
    for (std::size_t k = 0; k < c.reports.size(); ++k) {
      const std::string label = " r" + std::to_string(k) + "=";
      const auto at = result.rfind(label);
      ASSERT_NE(at, std::string::npos) << result;
      EXPECT_NEAR(std::atof(result.c_str() + at + label.size()), c.reports[k].second, 1e-6)
          << c.reports[k].first;
    }
  }
}

}  // namespace
}  // namespace quorvex
