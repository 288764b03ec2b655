// The plot mesh of an extrusion surface of a three-dimensional mesh: the faces of the tetrahedra
// on the surface, drawn over their x and y.
#include <algorithm>
#include <cmath>

#include "baselib/runtime/trace.h"
#include "engine/plot/grid/grid_builders.h"

namespace quorvex::grid_build {
namespace {

bool listed(const NVector& list, int value) {
  return value > 0 && list.find(static_cast<std::uint16_t>(value)) != 0;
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

  auto flat = std::make_unique<PlotMesh>(2, mesh.domain);
  flat->space_dimension = 3;
  PlotMesh& out = *flat;
  LVector node_map(mesh.nodes());
  node_map.fill(0);
  DRect3 box{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  const auto plot_node = [&](int node) {
    if (!node_map[node]) {
      const DPoint3& p = mesh.POS[node];
      node_map[node] = out.new_node({p.x, p.y, 0}, mesh.NBDID[node]);
      out.NODEKIND[node_map[node]] = mesh.NODEKIND[node];
      out.REFPOS[node_map[node]] = p;
      box.extend(p);
    }
    return node_map[node];
  };
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (cell % 4096 == 0) grid.problem.tick();
    if (!mesh.cell_live(cell) || !regions.find(mesh.CELLREG[cell])) continue;
    for (int k = 1; k <= 4; ++k) {
      const int id = mesh.cell_side_bdid(cell, k);
      if (id <= 0 || !faces.find(id)) continue;
      int corner[3];
      for (int j = 0; j < 3; ++j) corner[j] = mesh.NODIX[cell][kFaceCorners[k][j]];
      if (base.zoomed) {
        bool inside = false;
        for (int node : corner)
          inside = inside || grid.keepbox.contains(mesh.POS[node].x, mesh.POS[node].y);
        if (!inside) continue;
      }
      const DPoint3 &a = mesh.POS[corner[0]], &b = mesh.POS[corner[1]], &c = mesh.POS[corner[2]];
      // Counter-clockwise over x and y, whichever way the face looks.
      const double turn = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
      if (turn == 0) continue;
      if (turn < 0) std::swap(corner[1], corner[2]);
      const int made = out.new_cell2(plot_node(corner[0]), plot_node(corner[1]),
                                     plot_node(corner[2]), mesh.CELLREG[cell]);
      out.CELLMAT[made] = mesh.CELLMAT[cell];
      out.REFCELL[made] = cell;
      out.REFSIDE[made] = static_cast<std::uint8_t>(k);
    }
  }
  if (out.cells() == 0) {
    grid.pmesh = std::move(flat);
    return;
  }
  out.resolve_nabors();
  out.build_side_lists(false);
  for (int cell = 1; cell <= out.cells(); ++cell)
    for (int k = 1; k <= 3; ++k) {
      const int nabor = out.NABOR[cell][k], side = out.SIDIX[cell][k];
      if (side && (nabor <= 0 || out.CELLMAT[nabor] != out.CELLMAT[cell])) {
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
    plane.replicate2();
  }
  plane.mesh_bounds();
  grid.problem.tick();
}

}  // namespace quorvex::grid_build
