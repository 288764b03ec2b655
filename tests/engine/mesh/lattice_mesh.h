// Regular meshes of the unit segment, square and cube, with every cell's corners in a random order.
#pragma once

#include <random>

#include "engine/mesh/comp_mesh.h"

namespace quorvex {

/// Cuts the unit cube into n^dimension boxes and those into simplices, which `place` then moves.
inline void fill_lattice(CompMesh& mesh, int dimension, int n,
                         const std::function<DPoint3(const DPoint3&)>& place = std::identity{}) {
  std::mt19937 random{3};
  mesh.set_basis(dimension, 1, 1);
  for (int box = 0; box < std::pow(n, dimension); ++box) {
    std::array<int, 3> axes{1, 2, 3};
    do {
      DPoint3 at{box % n * 1.0, box / n % n * 1.0, box / n / n * 1.0};
      const int cell = mesh.new_cell(1);
      Row<4>& row = mesh.NODIX[cell];
      for (int k = 0; k <= dimension; ++k) {
        if (k > 0) ++at[axes[k - 1]];
        row[k + 1] = mesh.node_at(place(at / n), 0, 1e-9);
        mesh.new_nodecell(row[k + 1], cell);
      }
      std::shuffle(row.begin(), row.begin() + dimension + 1, random);
      if (mesh.straight_measure(cell) < 0) std::swap(row[1], row[2]);
    } while (std::next_permutation(axes.begin(), axes.begin() + dimension));
  }
  mesh.resolve_nabors();
}

inline void list_entities(CompMesh& mesh, int order, int geometry_order = 1) {
  mesh.set_basis(mesh.dimension, order, geometry_order);
  mesh.build_side_lists(false);
  mesh.build_leg_lists(false);
}

/// Gives the nodes their joints and edges, the edges their chains and the cells their regions.
inline void tie_to_plan(CompMesh& mesh) {
  domain& plan = *mesh.domain;
  mesh.edge_nodes.create(plan.edges.size());
  for (int number = 1; number <= plan.edges.size(); ++number) {
    const edge& e = plan.edges[number];
    LVector& chain = mesh.edge_nodes[number];
    for (int node = 1; node <= mesh.nodes(); ++node) {
      if (!e.live() || e.edge_distance(mesh.POS[node]) > 1e-9) continue;
      const int joint = plan.find_joint(mesh.POS[node]);
      mesh.NODEKIND[node] = joint ? NodeKind::joint : NodeKind::edge;
      mesh.NBDID[node] = joint ? joint : number;
      chain.push(node);
    }
    std::ranges::sort(chain, {}, [&](int node) { return e.locate(mesh.POS[node]); });
  }
  for (int cell = 1; cell <= mesh.cells(); ++cell)
    mesh.CELLREG[cell] = plan.find_region(mesh.cell_point(cell));
  mesh.set_materials();
}

inline double total_measure(const CoreMesh& mesh) {
  Element element;
  double sum = 0;
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (!mesh.cell_live(cell)) continue;
    mesh.load_cell(element, cell);
    sum += element.locator.cell_area(mesh.dimension);
  }
  return sum;
}

/// Sets the coefficients of the field that interpolates f.
inline void interpolate(const CompMesh& mesh, const ScalarField& f, DVector& values) {
  for (int cell = 1; cell <= mesh.cells(); ++cell)
    for (int slot = 1; slot <= mesh.basis->Ndof; ++slot)
      values[mesh.cell_coefficient(cell, slot)] =
          f(mesh.cell_point(cell, mesh.dof_coords(slot, cell)));
  mesh.convert_to_power_basis(0, values);
}

/// The largest difference between the field and f at an uneven point of each cell.
inline double field_error(const CompMesh& mesh, const ScalarField& f, const DVector& values) {
  const LocalCoord uneven[] = {{}, {0.3, 0.7}, {0.1, 0.3, 0.6}, {0.1, 0.2, 0.3, 0.4}};
  Element element;
  double worst = 0;
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    mesh.load_cell(element, cell);
    element.gather_values(values);
    element.locator.move_to(uneven[mesh.dimension]);
    worst = std::max(
        worst, std::abs(element.locator.interpolate(element.coefs) - f(element.locator.point)));
  }
  return worst;
}

}  // namespace quorvex
