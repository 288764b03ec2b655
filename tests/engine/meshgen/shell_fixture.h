// Hand-made shells for the tests of the volume mesher: plane triangulations extruded into prisms,
// and the checks of a filled shell.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/meshgen/meshing_context.h"
#include "engine/meshgen/volume/volume_mesher.h"
#include "tests/support/captured_log.h"

namespace quorvex {

/// A plane triangulation: points in (u, v), counter-clockwise triangles.
struct Plane2 {
  std::vector<DPoint> points;
  std::vector<std::array<int, 3>> triangles;

  int point(double u, double v) {
    points.push_back({u, v});
    return static_cast<int>(points.size()) - 1;
  }
  void triangle(int a, int b, int c) {
    const DPoint &p = points[a], &q = points[b], &r = points[c];
    if ((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x) < 0) std::swap(b, c);
    triangles.push_back({a, b, c});
  }
};

/// Unit squares of a grid at n points per unit, where `inside(i, j)` holds for square (i, j). A
/// slit along u = slit_u, from v = 0 up to slit_v, gets separate points on its two sides.
inline Plane2 squares(int nu, int nv, int n, const std::function<bool(int, int)>& inside,
                      double slit_u = -1, double slit_v = 0) {
  Plane2 plane;
  std::map<std::tuple<int, int, int>, int> at;
  const auto node = [&](int i, int j, int side) {
    const double u = static_cast<double>(i) / n, v = static_cast<double>(j) / n;
    const bool on_slit = std::abs(u - slit_u) < 1e-9 && v < slit_v - 1e-9;
    auto [it, added] = at.try_emplace({i, j, on_slit ? side : 0}, 0);
    if (added) it->second = plane.point(u, v);
    return it->second;
  };
  for (int i = 0; i < nu * n; ++i)
    for (int j = 0; j < nv * n; ++j) {
      if (!inside(i / n, j / n)) continue;
      const int side = (i + 0.5) / n < slit_u ? 1 : 2;
      const int a = node(i, j, side), b = node(i + 1, j, side), c = node(i + 1, j + 1, side),
                d = node(i, j + 1, side);
      plane.triangle(a, b, c);
      plane.triangle(a, c, d);
    }
  return plane;
}

/// The triangle (0, 0), (1, 0), (1, tan(angle)) at n points per edge.
inline Plane2 wedge(int n, double angle) {
  Plane2 plane;
  std::map<std::pair<int, int>, int> at;
  const auto node = [&](int i, int j) {
    auto [it, added] = at.try_emplace({i, j}, 0);
    if (added) it->second = plane.point(static_cast<double>(i) / n, std::tan(angle) * j / n);
    return it->second;
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      plane.triangle(node(i, j), node(i + 1, j), node(i + 1, j + 1));
      if (j < i) plane.triangle(node(i, j), node(i + 1, j + 1), node(i, j + 1));
    }
  return plane;
}

struct Fixture {
  JobState job;
  Controls controls;
  MeshingContext context{job, controls};
  CompMesh mesh;
  CompartmentShell shell;

  Fixture() {
    mesh.set_basis(3, 1, 1);
    controls.grow3 = 0.25;
    mesh.face_tags_on = true;
  }
  int node(const DPoint3& p, double scale) {
    const int n = mesh.new_node(p, 0);
    mesh.NODEKIND[n] = 3;
    mesh.SCALE[n] = scale;
    return n;
  }
  /// A small tetrahedral void about `centre`, corners `half` from it along each axis, whose
  /// faces look out of it into the compartment; its nodes take `scale`.
  void add_void(const DPoint3& centre, double half, double scale) {
    const DPoint3 corner[4] = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
    std::array<int, 4> v;
    for (int k = 0; k < 4; ++k) v[k] = node(centre + half * corner[k], scale);
    for (int k = 0; k < 4; ++k) {
      std::array<int, 3> t{v[(k + 1) % 4], v[(k + 2) % 4], v[(k + 3) % 4]};
      const DPoint3 &p = mesh.POS[t[0]], &q = mesh.POS[t[1]], &r = mesh.POS[t[2]];
      if (dot(cross(q - p, r - p), (p + q + r) / 3.0 - centre) < 0) std::swap(t[1], t[2]);
      shell.faces.push_back({t, 5});
    }
  }
  /// The plane triangulation extruded from w = 0 to w = height in `layers` steps; tags 1 below,
  /// 2 above, 3 on the walls.
  /// Nodes at a point that has one already are shared when `shared` is set.
  void prism(const Plane2& plane, double height, int layers, double scale, double shift = 0,
             bool shared = false) {
    std::vector<std::vector<int>> at(layers + 1);
    for (int l = 0; l <= layers; ++l)
      for (const DPoint& p : plane.points) {
        const DPoint3 q{p.x + shift, p.y, height * l / layers};
        int existing = 0;
        for (int n = 1; shared && n <= mesh.nodes() && !existing; ++n)
          if (norm(mesh.POS[n] - q) < 1e-12) existing = n;
        at[l].push_back(existing ? existing : node(q, scale));
      }
    std::map<std::pair<int, int>, int> edges;
    for (const auto& t : plane.triangles) {
      shell.faces.push_back({{at[0][t[0]], at[0][t[1]], at[0][t[2]]}, 1, SheetSide::lower});
      shell.faces.push_back(
          {{at[layers][t[0]], at[layers][t[2]], at[layers][t[1]]}, 2, SheetSide::upper});
      for (int k = 0; k < 3; ++k) ++edges[{t[k], t[(k + 1) % 3]}];
    }
    for (const auto& [edge, count] : edges) {
      if (edges.contains({edge.second, edge.first})) continue;
      const auto [p, q] = edge;
      for (int l = 0; l < layers; ++l) {
        const int p0 = at[l][p], q0 = at[l][q], p1 = at[l + 1][p], q1 = at[l + 1][q];
        shell.faces.push_back({{p0, q1, q0}, 3});
        shell.faces.push_back({{p0, p1, q1}, 3});
      }
    }
  }
  /// Lists the wall triangles over the plan segment u = at, 0 <= v <= length both ways.
  void add_slit(double at, double length) {
    const auto find = [&](double u, double v, double w) {
      for (int n = 1; n <= mesh.nodes(); ++n)
        if (norm(mesh.POS[n] - DPoint3{u, v, w}) < 1e-9) return n;
      return 0;
    };
    std::vector<double> vs, ws;
    for (int n = 1; n <= mesh.nodes(); ++n) {
      const DPoint3& p = mesh.POS[n];
      if (std::abs(p.x - at) > 1e-9 || p.y > length + 1e-9) continue;
      vs.push_back(p.y);
      ws.push_back(p.z);
    }
    std::sort(vs.begin(), vs.end());
    vs.erase(std::unique(vs.begin(), vs.end()), vs.end());
    std::sort(ws.begin(), ws.end());
    ws.erase(std::unique(ws.begin(), ws.end()), ws.end());
    for (size_t i = 0; i + 1 < vs.size(); ++i)
      for (size_t k = 0; k + 1 < ws.size(); ++k) {
        const int a = find(at, vs[i], ws[k]), b = find(at, vs[i + 1], ws[k]),
                  c = find(at, vs[i + 1], ws[k + 1]), d = find(at, vs[i], ws[k + 1]);
        for (const auto& t : {std::array{a, b, c}, std::array{a, c, d}}) {
          shell.faces.push_back({t, 4});
          shell.faces.push_back({{t[0], t[2], t[1]}, 4});
        }
      }
  }
  /// As a script meshes it with NGRID n.
  void cube(int n) {
    shell.max_spacing = 1.0 / n;
    prism(squares(1, 1, n, [](int, int) { return true; }), 1, n, 1.0 / n);
  }
};

/// nodes - legs + faces - cells of the cells made, and whether every inner face has two cells.
struct Topology {
  int euler = 0;
  bool faces_paired = true;
  bool tags_right = true;  ///< a shell triangle's tag on its cell, 0 on all other faces
  double volume = 0, least_volume = 1e300;
};
inline Topology topology(const CompMesh& mesh, const CompartmentShell& shell) {
  Topology t;
  std::set<int> nodes;
  std::set<std::pair<int, int>> legs;
  std::map<std::array<int, 3>, int> faces;
  std::map<std::array<int, 3>, int> tag_of;
  for (const ShellFace& f : shell.faces) {
    std::array<int, 3> s = f.nodes;
    std::sort(s.begin(), s.end());
    tag_of[s] = f.tag;
  }
  int cells = 0;
  for (int c = 1; c <= mesh.cells(); ++c) {
    if (!mesh.cell_live(c)) continue;
    ++cells;
    const auto& n = mesh.NODIX[c];
    const double v = mesh.straight_measure(c);
    t.volume += v;
    t.least_volume = std::min(t.least_volume, v);
    for (int a = 1; a <= 4; ++a) {
      nodes.insert(n[a]);
      for (int b = a + 1; b <= 4; ++b) legs.insert(std::minmax(n[a], n[b]));
      std::array<int, 3> f{n[kFaceCorners[a][0]], n[kFaceCorners[a][1]], n[kFaceCorners[a][2]]};
      std::sort(f.begin(), f.end());
      ++faces[f];
      if (mesh.FACETAGS[c][a] != (tag_of.contains(f) ? tag_of[f] : 0)) t.tags_right = false;
    }
  }
  // A wall inside the compartment is listed twice and has a cell on either side.
  std::map<std::array<int, 3>, int> outer;
  for (const ShellFace& f : shell.faces) {
    std::array<int, 3> s = f.nodes;
    std::sort(s.begin(), s.end());
    ++outer[s];
  }
  for (const auto& [f, count] : faces)
    if (count != (outer.contains(f) ? outer[f] : 2)) t.faces_paired = false;
  t.euler = static_cast<int>(nodes.size()) - static_cast<int>(legs.size()) +
            static_cast<int>(faces.size()) - cells;
  return t;
}

/// `euler` is 1 for a ball, 0 for a solid ring.
/// Fills the fixture's shell, in `context` when it is given, and checks the cells.
inline FillResult expect_filled(Fixture& f, double volume, const char* name, int euler = 1,
                                const MeshingContext* context = nullptr) {
  const Vector<DPoint3> before = f.mesh.POS;
  const FillResult result = fill_compartment(context ? *context : f.context, f.mesh, f.shell);
  EXPECT_TRUE(result) << name;
  if (!result) return result;
  for (int n = 1; n <= before.size(); ++n) EXPECT_EQ(f.mesh.POS[n], before[n]) << name << " " << n;
  const Topology t = topology(f.mesh, f.shell);
  EXPECT_GT(t.least_volume, 0) << name;
  EXPECT_NEAR(t.volume, volume, 1e-12 * std::max(1.0, volume)) << name;
  EXPECT_TRUE(t.faces_paired) << name;
  EXPECT_TRUE(t.tags_right) << name;
  EXPECT_EQ(t.euler, euler) << name;
  EXPECT_EQ(result.cells, f.mesh.live_cells()) << name;
  std::printf("%-12s cells %6d  closure %d  least q %.3f  mean q %.3f\n", name, result.cells,
              static_cast<int>(result.closure), result.least_quality, result.mean_quality);
  return result;
}

/// A job whose debug file can be read back.
struct LoggedJob : JobState {
  testing_support::CapturedFile file;
  LoggedJob() { debug_file_ = file; }
  int lines(const std::string& line) const {
    const std::string text = file.text();
    int count = 0;
    for (size_t at = text.find(line + "\n"); at != std::string::npos;
         at = text.find(line + "\n", at + 1))
      count += at == 0 || text[at - 1] == '\n';
    return count;
  }
};

}  // namespace quorvex
