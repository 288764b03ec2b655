// A script's extruded domain meshed as a job meshes it, for the tests of the 3D mesh driver.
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

#include "engine/element/quadrature.h"
#include "engine/element/rule_points.h"
#include "engine/meshgen/step/mesh_step.h"
#include "engine/problem/run_setup.h"
#include "tests/engine/script/parsed_script.h"
#include "tests/support/region_volumes.h"

namespace quorvex {

/// A script's domain, meshed as a job would mesh it, at order 1.
struct MeshedDomain : ParsedScript {
  /// `prepare` may preset the problem, or its job, before the parse.
  explicit MeshedDomain(const std::string& text, const std::function<void(PDEData&)>& prepare = {})
      : ParsedScript(text, "test.pde", prepare) {
    EXPECT_TRUE(error.empty()) << error << text;
    control::apply_selects(problem);
    control::order_selection(problem);
    control::sizes(problem);
    problem.order_in_force = problem.geometry_order = 1;
    problem.mesh.set_basis(3, 1, 1);
    build_mesh(problem, TransferredMeshes{}, MeshPictures::none());
  }

  /// Each compartment's volume, every cell's being positive.
  std::map<int, double> volumes() const { return region_volumes(problem.mesh); }

  /// The longest leg of the cells of each compartment.
  std::map<int, double> longest_legs() const {
    const CompMesh& mesh = problem.mesh;
    std::map<int, double> by_region;
    for (int cell = 1; cell <= mesh.cells(); ++cell) {
      if (!mesh.cell_live(cell)) continue;
      double& longest = by_region[mesh.CELLREG[cell]];
      for (int i = 1; i <= 4; ++i)
        for (int j = i + 1; j <= 4; ++j)
          longest = std::max(longest, norm(mesh.corner(cell, i) - mesh.corner(cell, j)));
    }
    return by_region;
  }

  /// nodes - legs + faces - cells, from the cells alone.
  int euler() const {
    const CompMesh& mesh = problem.mesh;
    std::set<int> nodes;
    std::set<std::pair<int, int>> legs;
    std::set<std::array<int, 3>> faces;
    int cells = 0;
    for (int cell = 1; cell <= mesh.cells(); ++cell) {
      if (!mesh.cell_live(cell)) continue;
      ++cells;
      const Row<4>& n = mesh.NODIX[cell];
      for (int i = 1; i <= 4; ++i) {
        nodes.insert(n[i]);
        for (int j = i + 1; j <= 4; ++j) legs.insert(std::minmax(n[i], n[j]));
        std::array<int, 3> face{};
        for (int j = 1, k = 0; j <= 4; ++j)
          if (j != i) face[k++] = n[j];
        std::ranges::sort(face);
        faces.insert(face);
      }
    }
    return static_cast<int>(nodes.size() - legs.size() + faces.size()) - cells;
  }
};

/// A script in cartesian3 with one variable, whose extrusion and boundaries are given.
inline std::string extruded(const std::string& select, const std::string& definitions,
                            const std::string& extrusion, const std::string& boundaries) {
  return "TITLE 'solid'\nCOORDINATES cartesian3\nSELECT " + select +
         "\nVARIABLES u\nDEFINITIONS\n" + definitions + "\nEQUATIONS\n  u: div(grad(u)) = 0\n" +
         extrusion + "\nBOUNDARIES\n" + boundaries;
}

/// The volume of a script's domain meshed at order 2, as a job meshes it: its curved cells
/// measured by their quadrature rule. Only the compartments numbered `first_region` and up count.
/// `least_jacobian`, when given, gets the least Jacobian at a node of the map over that of its
/// straight cell.
inline double curved_volume(const std::string& text, int* geometry_order, int first_region = 1,
                            double* least_jacobian = nullptr) {
  ParsedScript script(text);
  EXPECT_TRUE(script.error.empty()) << script.error;
  PDEData& problem = script.problem;
  control::apply_selects(problem);
  control::order_selection(problem);
  control::sizes(problem);
  problem.order_in_force = 2;
  problem.geometry_order = problem.domain_spec.curved ? 2 : 1;
  problem.mesh.set_basis(3, 2, problem.geometry_order);
  build_mesh(problem, TransferredMeshes{}, MeshPictures::none());
  const CompMesh& mesh = problem.mesh;
  *geometry_order = mesh.geometry_order();
  Element element;
  RulePoints points;
  double volume = 0, least = 1e300;
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (!mesh.cell_live(cell) || mesh.CELLREG[cell] < first_region) continue;
    mesh.load_cell(element, cell);
    points.place_cell(element, cell_rule(*mesh.basis));
    volume += element.quad_measure;
    // A bent leg first inverts its cell at a corner or at the leg's midpoint.
    for (const LocalCoord& at : mesh.xbasis->nodal) {
      element.locator.move_to(at);
      least = std::min(least, element.locator.measure / mesh.straight_measure(cell));
    }
  }
  if (least_jacobian) *least_jacobian = least;
  return volume;
}

/// Calls `visit(cell, a, b, d, face)` for every side of a live cell that lies on a face of the
/// domain, with the side's corners a, b, d.
template <class Visit>
void for_each_face_side(const MeshedDomain& model, Visit visit) {
  const CompMesh& mesh = model.problem.mesh;
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (!mesh.cell_live(cell)) continue;
    for (int k = 1; k <= 4; ++k) {
      const int tag = mesh.FACETAGS[cell][k];
      if (!tag) continue;
      const auto& c = kFaceCorners[k];
      visit(cell, mesh.corner(cell, c[0]), mesh.corner(cell, c[1]), mesh.corner(cell, c[2]),
            model.problem.domain->faces[tag]);
    }
  }
}

/// The volume of the cells, and that of the shell whose top is the surface faces that `on_top`
/// picks: the prisms under those faces, down to z = 0. The two agree when the cells fill the shell.
template <class OnTop>
std::pair<double, double> cells_and_shell(const MeshedDomain& model, OnTop on_top) {
  double cells = 0, shell = 0;
  for (const auto& [region, v] : model.volumes()) cells += v;
  for_each_face_side(
      model, [&](int, const DPoint3& a, const DPoint3& b, const DPoint3& d, const Face& face) {
        if (face.shape == FaceShape::surface && on_top(face))
          shell += std::fabs(cross(b - a, d - a).z) / 2 * (a.z + b.z + d.z) / 3;
      });
  return {cells, shell};
}

/// Points a job's debug file at a stream, as the job thread does when it opens the file.
inline void write_debug_to(JobState& job, std::FILE* file) {
  struct Opened : JobState {
    static std::FILE* JobState::*member() { return &Opened::debug_file_; }
  };
  job.*Opened::member() = file;
}

}  // namespace quorvex
