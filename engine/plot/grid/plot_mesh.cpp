#include "engine/plot/grid/plot_mesh.h"

#include <cmath>

#include "baselib/geometry/planes.h"
#include "baselib/runtime/trace.h"

namespace quorvex {
namespace {

DPoint flat(const DPoint3& p) { return {p.x, p.y}; }

/// Whether any part of the segment lies in the box.
bool meets_box(const DRect& box, const DPoint3& p, const DPoint3& q) {
  DPoint a, b;
  return !(box.clip_segment(a, b, flat(p), flat(q)) & kClipOutside);
}

/// Whether the point lies in the straight triangle, edges included.
bool triangle_holds(const DPoint3& a, const DPoint3& b, const DPoint3& c, const DPoint& p) {
  const DPoint3 q{p.x, p.y, 0};
  const double ab = triangle_area2(a, b, q), bc = triangle_area2(b, c, q),
               ca = triangle_area2(c, a, q);
  return (ab >= 0 && bc >= 0 && ca >= 0) || (ab <= 0 && bc <= 0 && ca <= 0);
}

}  // namespace

PlotMesh::PlotMesh(int mesh_dimension, quorvex::domain* of) {
  domain = of;
  set_basis(mesh_dimension, 1, 1);
  space_dimension = mesh_dimension;
  if (of) {
    nregions = of->regions.size();
    nmaterials = of->materials;
  }
}

void PlotMesh::resize_nodes(int count) {
  CoreMesh::resize_nodes(count);
  resize_zeroed(count, REFPOS);
  if (DOKMAP) resize_zeroed(count, KMAP, RMAP);
}

void PlotMesh::resize_cells(int count) {
  CoreMesh::resize_cells(count);
  resize_zeroed(count, REFCELL, REFSIDE);
}

void PlotMesh::move_node(int from, int to) {
  CoreMesh::move_node(from, to);
  REFPOS[to] = REFPOS[from];
  if (DOKMAP) {
    KMAP[to] = KMAP[from];
    RMAP[to] = RMAP[from];
  }
}

void PlotMesh::move_cell(int from, int to) {
  CoreMesh::move_cell(from, to);
  REFCELL[to] = REFCELL[from];
  REFSIDE[to] = REFSIDE[from];
}

void PlotMesh::keep_maps() {
  DOKMAP = true;
  resize_zeroed(nodes(), KMAP, RMAP);
}

void PlotMesh::inherit_reference(int cell, int parent) {
  REFCELL[cell] = REFCELL[parent];
  REFSIDE[cell] = REFSIDE[parent];
}

void PlotMesh::place_new_node(int node, int n1, int n2) {
  // Where positions are the reference positions the node keeps its place on a curved side;
  // elsewhere (a flattened surface or a cut plane) it lies halfway in the problem's space too.
  const bool same = POS[n1] == REFPOS[n1] && POS[n2] == REFPOS[n2];
  REFPOS[node] = same ? POS[node] : (REFPOS[n1] + REFPOS[n2]) / 2;
}

void PlotMesh::postsplit1(int a, int l) {
  inherit_reference(l, a);
  const int node = NODIX[a][2];
  place_new_node(node, NODIX[a][1], NODIX[l][2]);
}

void PlotMesh::presplit2(int, int, int n1, int n2, int m) {
  split_[0] = n1;
  split_[1] = n2;
  split_[2] = m;
  // A node made on a domain edge stands on it, so that boundary paths can follow it.
  if (domain && NODEKIND[n1] && NODEKIND[n2])
    if (const int on_edge = domain->common_edge(NODEKIND[n1], NBDID[n1], NODEKIND[n2], NBDID[n2])) {
      NODEKIND[m] = NodeKind::edge;
      NBDID[m] = on_edge;
    }
}

void PlotMesh::postsplit2(int a, Row<3>, int b, Row<3>, int f, int d) {
  inherit_reference(d, a);
  if (f > 0 && b > 0) inherit_reference(f, b);
  place_new_node(split_[2], split_[0], split_[1]);
}

void PlotMesh::presplit3(const LegRing&, int n1, int n2, int m) {
  split_[0] = n1;
  split_[1] = n2;
  split_[2] = m;
}

void PlotMesh::postsplit3(int a, Row<4>, unsigned, int made, unsigned, int) {
  inherit_reference(made, a);
  // The split has put the node on the leg's curve by now.
  place_new_node(split_[2], split_[0], split_[1]);
}

int PlotMesh::shared_bdid2(int a, int b) const {
  return NODEKIND[a] && NODEKIND[b] && NBDID[a] == NBDID[b] ? NBDID[a] : 0;
}

int PlotMesh::shared_bdid3(int a, int b, int c) const {
  return NODEKIND[a] && NODEKIND[b] && NODEKIND[c] && NBDID[a] == NBDID[b] && NBDID[b] == NBDID[c]
             ? NBDID[a]
             : 0;
}

void PlotMesh::map_linear_cells(const LVector& parents) {
  for (int cell = 1; cell <= cells(); ++cell) {
    if (!cell_live(cell)) continue;
    if (parents[cell] != cell) inherit_reference(cell, parents[cell]);
  }
  // The new nodes lie on straight cells of the problem's own space.
  for (int node = 1; node <= nodes(); ++node) REFPOS[node] = POS[node];
}

void PlotMesh::mesh_summary(std::FILE* file) const {
  CoreMesh::mesh_summary(file);
  std::fprintf(file, "REFPOS[%d] REFCELL[%d] DOKMAP=%d KMAP[%d] RMAP[%d]\n", REFPOS.size(),
               REFCELL.size(), DOKMAP ? 1 : 0, KMAP.size(), RMAP.size());
}

void PlotMesh::print_node_extra(std::FILE* file, int node) const {
  if (node == 0) {
    std::fprintf(file, "|   Ref Pos  %*s", 11 * (space_dimension - 1), "");
    return;
  }
  const DPoint3& p = REFPOS[node];
  std::fprintf(file, "| %10.4g ", p.x);
  if (space_dimension > 1) std::fprintf(file, "%10.4g ", p.y);
  if (space_dimension > 2) std::fprintf(file, "%10.4g ", p.z);
}

void PlotMesh::print_cell_extra(std::FILE* file, int cell) const {
  if (cell == 0) {
    std::fprintf(file, "| RefC.S ");
    return;
  }
  std::fprintf(file, " | %3d.%1d", REFCELL[cell], int(REFSIDE[cell]));
}

double PlotMesh::plot_integrate(const DVector& values) const {
  double sum = 0;
  if (dimension == 1) {
    for (int cell = 1; cell <= cells(); ++cell) {
      const int a = NODIX[cell][1], b = NODIX[cell][2];
      if (a && b) sum += (values[a] + values[b]) * 0.5 * norm(REFPOS[a] - REFPOS[b]);
    }
  } else if (dimension == 2) {
    for (int cell = 1; cell <= cells(); ++cell) {
      const int a = NODIX[cell][1], b = NODIX[cell][2], c = NODIX[cell][3];
      if (a && b && c)
        sum += (values[a] + values[b] + values[c]) / 3 *
               triangle_area3(REFPOS[a], REFPOS[b], REFPOS[c]);
    }
  }
  return sum;
}

void PlotMesh::replicate2() {
  TraceScope trace{"PlotMesh::replicate2"};
  const int count = nodes();
  LVector ring;
  for (int i = 1; i <= count; ++i) {
    if (i % 4096 == 0) test_interrupt();
    if (!node_live(i) || NODECELLS[i].size() < 2) continue;
    order_nodecells(i);
    rotate_ring(i, CELLMAT);
    ring = NODECELLS[i];
    const int first_material = CELLMAT[ring[1]];
    int last_material = first_material, newest = 0;
    for (int k = 2; k <= ring.size(); ++k) {
      const int cell = ring[k], material = CELLMAT[cell];
      if (material == first_material) continue;
      if (material != last_material || newest == 0) {
        newest = new_node(POS[i], NBDID[i]);
        NODEKIND[newest] = NODEKIND[i];
        NODEFLAGS[newest] = NODEFLAGS[i];
        REFPOS[newest] = REFPOS[i];
        if (DOKMAP) KMAP[newest] = KMAP[i], RMAP[newest] = RMAP[i];
        last_material = material;
      }
      new_nodecell(newest, cell);
      remove_nodecell(i, cell);
      replace_cell_node(cell, i, newest);
    }
  }
  // Link the cells that used to share a side across the split as images of each other.
  LVector around;
  for (int j = count + 1; j <= nodes(); ++j) {
    node_neighbors(j, around);
    for (int b : around) {
      const int c = shared_cell(j, b);
      if (c == 0) continue;
      const int k = side_of_nodes(c, j, b);
      if (k == 0) continue;
      const int d = NABOR[c][k];
      if (d <= 0 || side_of_nodes(d, j, b)) continue;
      NABOR[c][k] = -d;
      if (const int back = nabor_position(d, c)) NABOR[d][back] = -c;
    }
  }
}

void PlotMesh::trimbox(const DRect& box) {
  TraceScope trace{"PlotMesh::trimbox"};
  if (corners() > 3) return;
  const DPoint centre{(box.xmin + box.xmax) / 2, (box.ymin + box.ymax) / 2};
  for (int cell = 1; cell <= cells(); ++cell) {
    if (cell % 4096 == 0) test_interrupt();
    if (!cell_live(cell)) continue;
    const DPoint3 &a = corner(cell, 1), &b = corner(cell, 2), &c = corner(cell, 3);
    if (box.contains(flat(a)) && box.contains(flat(b)) && box.contains(flat(c))) continue;
    if (meets_box(box, a, b) || meets_box(box, b, c) || meets_box(box, c, a)) continue;
    // A triangle that holds the whole box meets it with none of its edges.
    if (triangle_holds(a, b, c, centre)) continue;
    delete_cell(cell);
  }
}

int PlotMesh::add_cell_in(const MeshData& source, int source_cell, const Row<4>& cell_nodes) {
  const int cell = new_cell(source.CELLREG[source_cell]);
  CELLMAT[cell] = source.CELLMAT[source_cell];
  for (int k = 1; k <= corners(); ++k) {
    NODIX[cell][k] = cell_nodes[k];
    if (cell_nodes[k]) new_nodecell(cell_nodes[k], cell);
  }
  REFCELL[cell] = source_cell;
  return cell;
}

std::unique_ptr<PlotMesh> copy_pmesh(const CoreMesh& source, const LVector* cells) {
  TraceScope trace{"PlotBase::copy_pmesh"};
  auto mesh = std::make_unique<PlotMesh>(source.dimension, source.domain);
  mesh->set_basis(source.dimension, source.order(), source.geometry_order());
  mesh->space_dimension = source.space_dimension;

  LVector chosen;
  if (cells) {
    chosen = *cells;
  } else {
    for (int cell = 1; cell <= source.cells(); ++cell)
      if (source.cell_live(cell)) chosen.push(cell);
  }
  const int corners = source.corners();
  LVector node_map(source.nodes()), cell_map(source.cells());
  node_map.fill(0);
  cell_map.fill(0);
  // Nodes in increasing number, so that the copy keeps the source's order.
  BitVector wanted(source.nodes());
  for (int cell : chosen)
    for (int k = 1; k <= corners; ++k) wanted.set(source.NODIX[cell][k]);
  for (int node = 1; node <= source.nodes(); ++node) {
    if (node % 4096 == 0) source.test_interrupt();
    if (!wanted[node]) continue;
    const int copy = mesh->new_node(source.POS[node], source.NBDID[node]);
    mesh->NODEKIND[copy] = source.NODEKIND[node];
    mesh->NODEFLAGS[copy] = source.NODEFLAGS[node];
    mesh->REFPOS[copy] = source.POS[node];
    node_map[node] = copy;
  }
  for (int cell : chosen) {
    Row<4> nodes{};
    for (int k = 1; k <= corners; ++k) nodes[k] = node_map[source.NODIX[cell][k]];
    const int copy = mesh->add_cell_in(source, cell, nodes);
    mesh->CELLFLAGS[copy] = source.CELLFLAGS[cell];
    cell_map[cell] = copy;
  }
  for (int cell : chosen) {
    const int copy = cell_map[cell];
    for (int k = 1; k <= corners; ++k) {
      const int nabor = source.NABOR[cell][k];
      if (nabor > 0)
        mesh->NABOR[copy][k] = cell_map[nabor];
      else if (nabor < 0 && source.dimension == 1)
        mesh->NABOR[copy][k] = -cell_map[-nabor];
    }
  }
  if (source.sides_valid) {
    LVector side_map(source.sides());
    side_map.fill(0);
    for (int cell : chosen)
      for (int k = 1; k <= corners; ++k) {
        const int side = source.SIDIX[cell][k];
        if (side == 0 || side_map[side]) continue;
        const Row<2>& pair = source.SIDECELLS[side];
        const int a = pair[1] ? cell_map[pair[1]] : 0, b = pair[2] ? cell_map[pair[2]] : 0;
        const int copy = a ? mesh->new_side(a, b) : mesh->new_side(b);
        side_map[side] = copy;
        mesh->SIDEKIND[copy] = source.SIDEKIND[side];
        mesh->SBDID[copy] = source.SBDID[side];
        mesh->SIDEFLAGS[copy] = source.SIDEFLAGS[side];
        if (source.dimension == 2 && source.geometry_order() > 1)
          mesh->BULGE[copy] = source.BULGE[side];
      }
    for (int cell : chosen)
      for (int k = 1; k <= corners; ++k)
        if (const int side = source.SIDIX[cell][k]) mesh->SIDIX[cell_map[cell]][k] = side_map[side];
    mesh->sides_valid = true;
  }
  if (source.legs_valid && source.dimension == 3) {
    LVector leg_map(source.legs());
    leg_map.fill(0);
    for (int cell : chosen)
      for (int k = 1; k <= 6; ++k) {
        const int leg = source.LEGIX[cell][k];
        if (leg == 0) continue;
        if (!leg_map[leg]) {
          const int copy = mesh->new_leg();
          leg_map[leg] = copy;
          mesh->LEGKIND[copy] = source.LEGKIND[leg];
          mesh->LBDID[copy] = source.LBDID[leg];
          mesh->LEGFLAGS[copy] = source.LEGFLAGS[leg];
          if (source.geometry_order() > 1) mesh->BULGE[copy] = source.BULGE[leg];
        }
        mesh->add_legcell(leg_map[leg], cell_map[cell]);
        mesh->LEGIX[cell_map[cell]][k] = leg_map[leg];
      }
    mesh->legs_valid = true;
  }
  mesh->mesh_bounds();
  return mesh;
}

}  // namespace quorvex
