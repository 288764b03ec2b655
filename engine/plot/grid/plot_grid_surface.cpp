// The plot mesh of an extrusion surface of a three-dimensional mesh: the faces of the tetrahedra
// on the surface, drawn over their x and y.
#include <algorithm>
#include <cmath>
#include <vector>

#include "baselib/runtime/trace.h"
#include "engine/plot/grid/grid_builders.h"

namespace quorvex::grid_build {
namespace {

bool listed(const NVector& list, int value) {
  return value > 0 && list.find(static_cast<std::uint16_t>(value)) != 0;
}

/// The face of a computational cell with that boundary id on which a point of it lies.
int parent_face(const CompMesh& mesh, int cell, int id, const DPoint3& point) {
  int best = 0;
  double nearest = 1e300;
  for (int k = 1; k <= 4; ++k) {
    if (mesh.cell_side_bdid(cell, k) != id) continue;
    const DPoint3& a = mesh.POS[mesh.NODIX[cell][kFaceCorners[k][0]]];
    const DPoint3& b = mesh.POS[mesh.NODIX[cell][kFaceCorners[k][1]]];
    const DPoint3& c = mesh.POS[mesh.NODIX[cell][kFaceCorners[k][2]]];
    const DPoint3 normal = cross(b - a, c - a);
    const double length = norm(normal);
    const double distance = length > 0 ? std::abs(dot(point - a, normal)) / length : 1e300;
    if (distance < nearest) {
      nearest = distance;
      best = k;
    }
  }
  return best;
}

}  // namespace

void copy_3d_surface(PlotGrid& grid) {
  TraceScope trace{"plotbase3d::copy_3d_surface"};
  const CompMesh& mesh = grid.problem.mesh;
  const quorvex::domain& shape = *mesh.domain;
  PlotBase& base = grid.base;
  const int surface = base.onsurface;

  // The faces of the surface, and the regions whose values they show.
  LVector faces, regions;
  for (int f = 1; f <= shape.faces.size(); ++f) {
    const Face& face = shape.faces[f];
    if (!face.live || face.shape != FaceShape::surface) continue;
    if (!(face.layer <= surface && surface <= std::max(face.layer, face.sheet_top))) continue;
    if (!base.OnRegion.empty() && !listed(base.OnRegion, face.below) &&
        !listed(base.OnRegion, face.above))
      continue;
    faces.push(f);
    const int low = std::min(face.below, face.above), high = std::max(face.below, face.above);
    if (base.OnLayer.empty()) {
      const bool high_void =
          high > 0 && high <= shape.regions.size() && shape.regions[high].layervoid;
      const int chosen = high > 0 && !high_void ? high : low;
      if (chosen > 0) regions.push_unique(chosen);
    } else {
      for (int r : {low, high})
        if (r > 0 && r <= shape.regions.size() && listed(base.OnLayer, shape.regions[r].layer))
          regions.push_unique(r);
    }
  }

  // The cells with a face on the surface, cut into straight cells so that curved faces show.
  const auto on_surface = [&](const CoreMesh& cells, int cell, int k) {
    const int id = cells.cell_side_bdid(cell, k);
    return id > 0 && faces.find(id) != 0;
  };
  LVector chosen;
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (cell % 4096 == 0) grid.problem.tick();
    if (!mesh.cell_live(cell) || !regions.find(mesh.CELLREG[cell])) continue;
    for (int k = 1; k <= 4; ++k) {
      if (!on_surface(mesh, cell, k)) continue;
      bool inside = !base.zoomed;
      for (int j = 0; j < 3 && !inside; ++j) {
        const DPoint3& p = mesh.POS[mesh.NODIX[cell][kFaceCorners[k][j]]];
        inside = grid.keepbox.contains(p.x, p.y);
      }
      if (inside) {
        chosen.push(cell);
        break;
      }
    }
  }
  std::unique_ptr<PlotMesh> copied = copy_pmesh(mesh, &chosen);
  PlotMesh& solid = *copied;
  solid.linearize(base.gridmapped ? *solid.xbasis : *solid.basis);
  for (int cell = 1; cell <= solid.cells(); ++cell) {
    bool touches = false;
    for (int k = 1; k <= 4 && solid.cell_live(cell); ++k)
      touches = touches || on_surface(solid, cell, k);
    if (solid.cell_live(cell) && !touches) solid.delete_cell(cell);
  }
  solid.compress_unmapped();

  auto flat = std::make_unique<PlotMesh>(2, mesh.domain);
  flat->space_dimension = 3;
  PlotMesh& out = *flat;
  LVector node_map(solid.nodes());
  node_map.fill(0);
  DRect3 box{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  const auto plot_node = [&](int node) {
    if (!node_map[node]) {
      const DPoint3& p = solid.POS[node];
      node_map[node] = out.new_node({p.x, p.y, 0}, solid.NBDID[node]);
      out.NODEKIND[node_map[node]] = solid.NODEKIND[node];
      out.REFPOS[node_map[node]] = p;
      box.extend(p);
    }
    return node_map[node];
  };
  std::vector<int> face_of(1);  ///< per plot cell, the domain face on which it lies
  for (int cell = 1; cell <= solid.cells(); ++cell) {
    if (cell % 4096 == 0) grid.problem.tick();
    if (!solid.cell_live(cell)) continue;
    for (int k = 1; k <= 4; ++k) {
      if (!on_surface(solid, cell, k)) continue;
      int corner[3];
      for (int j = 0; j < 3; ++j) corner[j] = solid.NODIX[cell][kFaceCorners[k][j]];
      const DPoint3 &a = solid.POS[corner[0]], &b = solid.POS[corner[1]], &c = solid.POS[corner[2]];
      // Counter-clockwise over x and y, whichever way the face looks.
      const double turn = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
      if (turn == 0) continue;
      if (turn < 0) std::swap(corner[1], corner[2]);
      const int made = out.new_cell2(plot_node(corner[0]), plot_node(corner[1]),
                                     plot_node(corner[2]), solid.CELLREG[cell]);
      out.CELLMAT[made] = solid.CELLMAT[cell];
      out.REFCELL[made] = solid.REFCELL[cell];
      face_of.resize(made + 1);
      face_of[made] = solid.cell_side_bdid(cell, k);
      out.REFSIDE[made] = static_cast<std::uint8_t>(
          parent_face(mesh, solid.REFCELL[cell], solid.cell_side_bdid(cell, k), (a + b + c) / 3));
    }
  }
  if (out.cells() == 0) {
    grid.pmesh = std::move(flat);
    return;
  }
  out.resolve_nabors();
  out.build_side_lists(false);
  // The edge of the surface, where materials meet and the domain's edges between its faces are
  // its boundaries.
  for (int cell = 1; cell <= out.cells(); ++cell)
    for (int k = 1; k <= 3; ++k) {
      const int nabor = out.NABOR[cell][k], side = out.SIDIX[cell][k];
      if (side && (nabor <= 0 || out.CELLMAT[nabor] != out.CELLMAT[cell] ||
                   face_of[nabor] != face_of[cell])) {
        out.SBDID[side] = 1;
        out.SIDEKIND[side] = 2;
      }
    }
  grid.pmesh = std::move(flat);
  PlotMesh& plane = *grid.pmesh;
  if (base.npointx < 2) base.npointx = 101;
  if (base.splittable && !base.gridmapped) {
    const double diagonal = std::sqrt((box.xmax - box.xmin) * (box.xmax - box.xmin) +
                                      (box.ymax - box.ymin) * (box.ymax - box.ymin) +
                                      (box.zmax - box.zmin) * (box.zmax - box.zmin));
    refine_2d_plotmesh(plane, mesh.order() * diagonal / (base.npointx - 1), grid.problem);
  }
  mark_plot_seams(plane);
  if (base.splittable && !base.gridmapped) plane.replicate2();
  plane.mesh_bounds();
  grid.problem.tick();
}

}  // namespace quorvex::grid_build
