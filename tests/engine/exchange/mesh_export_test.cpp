#include "engine/exchange/mesh_export.h"

#include <gtest/gtest.h>

#include <sstream>

#include "baselib/runtime/errors.h"
#include "tests/engine/exchange/two_material_square.h"
#include "tests/support/scratch_folder.h"

namespace quorvex {
namespace {

using testing_support::command_output;
using testing_support::read_file;
using testing_support::ScratchFolder;

/// The unit square, material 1 left of x = 0.5 and 2 right of it, with a dead cell among the
/// live ones.
struct TwoMaterials {
  CoreMesh mesh;
  MeshExportData data;

  TwoMaterials() {
    testing_support::make_two_material_square(mesh);
    data = {.title = "two \"materials\"",
            .coordinate_names = {"x", "y"},
            .names = {"u + v", "p%"},
            .materials = 2};
    // u + v jumps by 10 across the interface.
    data.value = [this](int cell, int node, int i) {
      const DPoint3& p = mesh.POS[node];
      return i == 0 ? p.x + 2 * p.y + 10 * mesh.CELLMAT[cell] : 1.0;
    };
  }
};

TEST(MeshExport, VtkFileIsReadByMeshioWithBothValuesAtAJump) {
  TwoMaterials square;
  ScratchFolder folder;
  const std::string path = folder / "square.vtk";
  std::string error;
  ASSERT_TRUE(write_vtk(path, false, square.mesh, square.data, "7.14/L64 square.pde two", error));
  const std::string text = read_file(path);
  EXPECT_TRUE(text.starts_with("# vtk DataFile Version 3.0\n7.14/L64 square.pde two\"\nASCII\n"));
  EXPECT_NE(text.find("POINTS 8 float\n"), std::string::npos) << "interface nodes twice";
  EXPECT_NE(text.find("CELLS 4 16\n"), std::string::npos) << "the dead cell is left out";
  // Each material's points in the order of the mesh's nodes.
  EXPECT_NE(text.find("POINTS 8 float\n 0 0 0\n 0.5 0 0\n 0 1 0\n 0.5 1 0\n"
                      " 0.5 0 0\n 1 0 0\n 0.5 1 0\n 1 1 0\n"
                      "CELLS 4 16\n 3 0 1 3\n 3 0 3 2\n 3 4 5 7\n 3 4 7 6\n"),
            std::string::npos)
      << text;

  const std::string script =
      "import meshio, sys\n"
      "m = meshio.read(sys.argv[1])\n"
      "area = 0.0\n"
      "for block in m.cells:\n"
      "    for a, b, c in block.data:\n"
      "        p, q, r = m.points[a], m.points[b], m.points[c]\n"
      "        area += abs((q[0]-p[0])*(r[1]-p[1]) - (q[1]-p[1])*(r[0]-p[0])) / 2\n"
      "print('area %.9f' % area)\n"
      "print('names', sorted(m.point_data))\n"
      "u = m.point_data['u%20+%20v']\n"
      "at = [float(u[i]) for i in range(len(u)) if abs(m.points[i][0]-0.5) < 1e-12 and "
      "m.points[i][1] == 0]\n"
      "print('interface', sorted(at))\n"
      "print('materials', sorted(set(int(x) for x in m.cell_data['material'][0])))\n";
  const std::string py = folder.write("read.py", script);
  const std::string result = command_output("/usr/bin/python3 " + py + " " + path + " 2>&1");
  EXPECT_NE(result.find("area 1.000000000"), std::string::npos) << result;
  EXPECT_NE(result.find("'p%25'"), std::string::npos) << result;
  EXPECT_NE(result.find("interface [10.5, 20.5]"), std::string::npos) << result;
  EXPECT_NE(result.find("materials [1, 2]"), std::string::npos) << result;
}

TEST(MeshExport, TecplotZonesPerMaterialAppendedAtEachTime) {
  TwoMaterials square;
  ScratchFolder folder;
  const std::string path = folder / "square.tec";
  const auto names = [](int region) { return region == 2 ? std::string("right \"half\"") : ""; };
  std::string error;
  const double t1 = 0.5, t2 = 1;
  ASSERT_TRUE(write_tecplot(path, false, square.mesh, square.data, names, &t1, error));
  ASSERT_TRUE(write_tecplot(path, true, square.mesh, square.data, names, &t2, error));
  const std::string text = read_file(path);
  EXPECT_TRUE(
      text.starts_with("TITLE=\"two 'materials' : u + v, p%\"\n"
                       "VARIABLES=\"x\",\"y\",\"u + v\",\"p%\"\n"
                       "ZONE N=4 E=2 ET=TRIANGLE F=FEPOINT T=\"MATERIAL 1 TIME=0.5\"\n"
                       "SOLUTIONTIME=0.5 STRANDID=1\n0 0 10 1 \n0.5 0 10.5 1 \n"))
      << text;
  EXPECT_NE(text.find("T=\"right 'half' TIME=1\"\nSOLUTIONTIME=1 STRANDID=2\n0.5 0 20.5 1 \n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("TITLE", 1), std::string::npos) << "appending writes no second header";

  // A third-party reader takes the first zone of a steady file (it knows no SOLUTIONTIME).
  ASSERT_TRUE(write_tecplot(path, false, square.mesh, square.data, names, nullptr, error));
  const std::string py =
      folder.write("read.py",
                   "import meshio, sys\nm = meshio.read(sys.argv[1], file_format='tecplot')\n"
                   "print(len(m.points), sorted(m.point_data))\n");
  const std::string result = command_output("/usr/bin/python3 " + py + " " + path + " 2>&1");
  EXPECT_NE(result.find("4 ["), std::string::npos) << result;

  EXPECT_FALSE(write_tecplot(folder / "no/such/x.tec", false, square.mesh, square.data, names,
                             nullptr, error));
  EXPECT_EQ(error, "Can't Open TecPlot Output File");
  square.mesh.CELLMAT[2] = 0;
  EXPECT_THROW(write_vtk(path, false, square.mesh, square.data, "", error), RTException);
}

// VTK's own readers take both files: the cells cover the square once, the escaped name comes
// back whole, and the interface nodes keep the values of both sides.
TEST(MeshExport, VtkReadsBothFiles) {
  TwoMaterials square;
  ScratchFolder folder;
  std::string error;
  const std::string vtk_path = folder / "square.vtk", tec_path = folder / "square.tec";
  ASSERT_TRUE(write_vtk(vtk_path, false, square.mesh, square.data, "square", error));
  ASSERT_TRUE(write_tecplot(
      tec_path, false, square.mesh, square.data, [](int) { return std::string(); }, nullptr,
      error));
  const std::string py = folder.write(
      "read.py",
      "import sys, vtk\n"
      "from vtk.util.numpy_support import vtk_to_numpy\n"
      "def report(kind, grids):\n"
      "    area, names, at = 0.0, set(), []\n"
      "    for g in grids:\n"
      "        for c in range(g.GetNumberOfCells()):\n"
      "            p = [g.GetPoint(g.GetCell(c).GetPointId(k)) for k in range(3)]\n"
      "            area += abs((p[1][0]-p[0][0])*(p[2][1]-p[0][1]) -\n"
      "                        (p[1][1]-p[0][1])*(p[2][0]-p[0][0])) / 2\n"
      "        data = g.GetPointData()\n"
      "        names |= {data.GetArrayName(i) for i in range(data.GetNumberOfArrays())}\n"
      "        u = vtk_to_numpy(data.GetArray('u + v'))\n"
      "        at += [float(u[i]) for i in range(g.GetNumberOfPoints())\n"
      "               if g.GetPoint(i)[0] == 0.5 and g.GetPoint(i)[1] == 0]\n"
      "    print(kind, 'area %.9f' % area, sorted(names), sorted(at))\n"
      "r = vtk.vtkUnstructuredGridReader()\n"
      "r.SetFileName(sys.argv[1]); r.ReadAllScalarsOn(); r.Update()\n"
      "report('vtk', [r.GetOutput()])\n"
      "t = vtk.vtkTecplotReader()\n"
      "t.SetFileName(sys.argv[2]); t.Update()\n"
      "blocks = t.GetOutput()\n"
      "report('tecplot', [blocks.GetBlock(i) for i in range(blocks.GetNumberOfBlocks())])\n");
  const std::string result =
      command_output("/usr/bin/python3 " + py + " " + vtk_path + " " + tec_path + " 2>&1");
  EXPECT_NE(result.find("vtk area 1.000000000 ['p%', 'u + v'] [10.5, 20.5]"), std::string::npos)
      << result;
  EXPECT_NE(result.find("tecplot area 1.000000000 ['p%', 'u + v'] [10.5, 20.5]"), std::string::npos)
      << result;
}

}  // namespace
}  // namespace quorvex
