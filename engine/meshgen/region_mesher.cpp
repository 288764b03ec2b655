#include "engine/meshgen/region_mesher.h"

#include <algorithm>

#include "baselib/geometry/planes.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/core_refine.h"
#include "engine/meshgen/front2d_pictures.h"
#include "engine/meshgen/node_front2d.h"
#include "engine/meshgen/smoothing2d.h"

namespace quorvex {
namespace {

/// How deep a point lies in a triangle in plan: its least area coordinate, and which that is.
struct Depth {
  double least = -1e37;
  int cell = 0, side = 0;
};

Depth depth_in(const CompMesh& mesh, int cell, const DPoint3& point) {
  const double area =
      triangle_area2(mesh.corner(cell, 1), mesh.corner(cell, 2), mesh.corner(cell, 3));
  Depth depth{1e37, cell};
  for (int k = 1; k <= 3; ++k) {
    const double share = triangle_area2(point, mesh.corner(cell, next_corner(k)),
                                        mesh.corner(cell, prior_corner(k))) /
                         area;
    if (share < depth.least) depth = {share, cell, k};
  }
  return depth;
}

/// Cuts the cell in three at the node. On or near a side that would leave a sliver, so the side is
/// split in both its cells instead.
void insert_node(CompMesh& mesh, int node, const Depth& depth) {
  const auto [from, to] = mesh.side_nodes2(depth.cell, depth.side);
  const int nabor = mesh.NABOR[depth.cell][depth.side];
  CoreRefine2d::insert_node2(mesh, depth.cell, node);
  if (depth.least > 0.1 || nabor <= 0 || mesh.shared_bdid2(from, to)) return;
  const int k = mesh.side_of_nodes(nabor, from, to);
  const DPoint3 &p = mesh.POS[node], &apex = mesh.corner(nabor, k);
  if (triangle_area2(p, mesh.POS[from], apex) > 0 && triangle_area2(p, apex, mesh.POS[to]) > 0)
    CoreMesh2d::flip_diagonal(mesh, nabor, k, mesh.NABOR[nabor][k], mesh.facing_side(nabor, k));
}

}  // namespace

RegionMesher::RegionMesher(const MeshingContext& context, CompMesh& mesh, int surface)
    : context_(context),
      mesh_(mesh),
      domain_(*mesh.domain),
      surface_(surface),
      spacings_(domain_.regions.size()),
      edges_(spacings_.size()),
      fixed_points_(spacings_.size()) {
  for (int e = 1; e <= domain_.edges.size(); ++e) {
    const edge& line = domain_.edges[e];
    if (line.live() && line.left) edges_[line.left - 1].push(e);
    if (line.live() && line.right) edges_[line.right - 1].push(-e);
  }
  for (int node : domain_.fixed_points)
    if (const int region = domain_.find_region(mesh.POS[node]))
      fixed_points_[region - 1].push(node);
}

double RegionMesher::expected_area() const {
  double area = 0;
  for (const LVector& edges : edges_)
    for (int e : edges) {
      const LVector& chain = mesh_.edge_nodes[std::abs(e)];
      for (int i = 1; i < chain.size(); ++i) {
        const DPoint3 &p = mesh_.POS[chain[i]], &q = mesh_.POS[chain[i + 1]];
        area += (e > 0 ? 0.5 : -0.5) * (q.y - p.y) * (q.x + p.x);
      }
    }
  return area;
}

bool RegionMesher::meshgen(const std::string& name) {
  TraceScope trace{"NodeFront2D::meshgen"};
  mesh_.total_measure = expected_area();
  mesh_.measure_so_far = 0;
  MeshProgress progress(context_, mesh_,
                        surface_ ? format_text("Surface %d Mesh", surface_) : "Mesh Generation");
  for (int region = 1; region <= domain_.regions.size(); ++region) {
    if (domain_.regions[region].kind != RegionKind::includereg || edges_[region - 1].empty())
      continue;
    show_outline(region);
    if (!mesh_region(region, name, progress)) {
      context_.job.raise_stop_level(stop_grids);
      return false;
    }
    if (surface_ == 0) show_finished(region);
  }
  CoreMesh2d::resolve_nabors2(mesh_);
  check_open_sides();
  if (context_.job.stop_level > 0) return false;
  insert_fixed_points();
  mesh_.mesh_bounds();
  return check_nodes();
}

bool RegionMesher::mesh_region(int region, const std::string& name, MeshProgress& progress) {
  const Region& record = domain_.regions[region];
  LocalSpacing& spacing = spacings_[region - 1] =
      LocalSpacing(context_, domain_.max_spacing, record);
  if (record.copies_below) {
    align_sheet(region);
    return context_.job.stop_level == 0;
  }

  NodeFront2D front(context_, mesh_, region, spacing);
  LVector nodes = fixed_points_[region - 1];
  front.set_fixed_points(nodes);
  for (int e : edges_[region - 1]) {
    const LVector& chain = mesh_.edge_nodes[std::abs(e)];
    for (int i = 1; i < chain.size(); ++i) {
      const int from = chain[e > 0 ? i : i + 1], to = chain[e > 0 ? i + 1 : i];
      front.activate(from, to);
      nodes.push(from);
    }
  }
  spacing.set_boundary(mesh_, nodes);
  if (surface_ == 0) {
    for (int node : nodes) mesh_.SCALE[node] = spacing.bspace_feature(mesh_.POS[node]);
    spacing.set_boundary(mesh_, nodes);
  }
  return front.growfront2(name, &progress);
}

void RegionMesher::relax(int kind) { relax_hooks(mesh_, kind, spacings_); }

void RegionMesher::show_outline(int region) const {
  FDrawing* drawing = context_.pictures.drawing();
  if (!drawing) return;
  if (context_.controls.debug.grid2 > 1) {
    context_.job.debug_print("SHOW_REGION in MESHGEN\n");
    drawing->select_list(GridList);
    context_.pictures.show_region(domain_, region);
    print_corner_label(*drawing, format_text("REGION %d", region));
  }
  drawing->merge_redraw();
  drawing->explode();
}

void RegionMesher::show_finished(int region) const {
  const Region& record = domain_.regions[region];
  const auto label = [&record, region](const char* separator) {
    const int number = record.tag > 0 ? record.tag : record.base > 0 ? record.base : region;
    return format_text("Region %d", number) + (record.name.empty() ? "" : separator + record.name);
  };
  if (FDrawing* drawing = context_.pictures.drawing()) {
    drawing->select_list(GridList);
    context_.pictures.show_region_mesh(mesh_);
    print_corner_label(*drawing, label(" "));
    drawing->swap_redraw();
  }
  if (context_.controls.debug.grid2 > 1 || context_.job.domain_review)
    context_.job.pause_quit(label("\n"), true);
}

void RegionMesher::check_open_sides() const {
  for (int cell = 1; cell <= mesh_.cells(); ++cell)
    for (int k = 1; k <= 3; ++k) {
      const auto [from, to] = mesh_.side_nodes2(cell, k);
      if (mesh_.NABOR[cell][k] != 0) continue;
      if (mesh_.NODEKIND[from] != NodeKind::interior && mesh_.NODEKIND[to] != NodeKind::interior)
        continue;
      const DPoint3 p = (mesh_.POS[from] + mesh_.POS[to]) / 2;
      show_mesh(context_.pictures.drawing(), mesh_, {p}, "X", cell);
      return context_.report_failure(format_text("Bad Link at (%g,%g,%g)", p.x, p.y, p.z));
    }
}

void RegionMesher::insert_fixed_points() {
  const auto unused = [this](int node) { return mesh_.NODECELLS[node].empty(); };
  if (std::ranges::none_of(domain_.fixed_points, unused)) return;
  // An insertion changes only the cells around its node, so those are searched besides the tree.
  std::vector<BoxTree::Item> items;
  for (int cell = 1; cell <= mesh_.cells(); ++cell) {
    const DRect3 box = box_around(in_plan(mesh_.corner(cell, 1)))
                           .extend(in_plan(mesh_.corner(cell, 2)))
                           .extend(in_plan(mesh_.corner(cell, 3)));
    items.push_back({padded(box, 0.01 * largest_extent(box)), cell});
  }
  const BoxTree cells(std::move(items));
  LVector changed;
  for (int node : domain_.fixed_points) {
    if (!unused(node)) continue;
    const DPoint3 p = mesh_.POS[node];
    Depth best;
    const auto consider = [&](int cell) {
      if (const Depth depth = depth_in(mesh_, cell, p); depth.least > best.least) best = depth;
      return true;
    };
    cells.search(box_around(in_plan(p)), consider);
    for (int cell : changed) consider(cell);
    if (best.least <= -1e-6) {
      context_.job.debug_print("UNLINKED FIXED POINT! Node=%d \n ", node);
      Parse_Error(domain_.joints[mesh_.NBDID[node]].span,
                  format_text("Unlinked Node at (%g,%g)!\nIs it Outside Domain?", p.x, p.y));
    }
    insert_node(mesh_, node, best);
    changed.append(mesh_.NODECELLS[node]);
  }
}

bool RegionMesher::check_nodes() const {
  LVector others;
  for (int node = 1; node <= mesh_.nodes(); ++node) {
    if (!mesh_.node_live(node)) continue;
    mesh_.node_neighbors(node, others);
    if (others.empty()) {
      context_.job.debug_print("NODE %d HAS NO LINKS!\n", node);
      if (context_.job.debug_file()) mesh_.print(context_.job.debug_file(), "BAD LINKS");
      return false;
    }
    const auto gap = [&](int other) { return norm(mesh_.POS[other] - mesh_.POS[node]); };
    double mean = 0;
    for (int other : others) mean += gap(other) / others.size();
    if (const int nearest = std::ranges::min(others, {}, gap); gap(nearest) < 1e-6 * mean)
      context_.job.pause_quit(
          format_text("Sheet %d Node %d Duplicates Node %d", surface_, node, nearest), true);
  }
  return true;
}

bool compmesh2d::newmesh2(const MeshingContext& context, CompMesh& mesh, const std::string& title,
                          int order, int geometry_order) {
  TraceScope trace{"compmesh2d::newmesh2"};
  RegionMesher mesher(context, mesh);
  if (!mesher.meshgen(title)) return false;
  if (context.controls.relax) mesher.relax(context.controls.relax2);
  mesh.mesh_compress();
  mesh.set_materials();
  mesh.set_basis(2, order, geometry_order);
  mesh.build_side_lists(order > 2);
  mesh.curve_cells();
  map_2d_periodics(mesh);
  mesh.split_jumps();
  mesh.mesh_bounds();
  mesh.snapping = !mesh.moving;
  return true;
}

}  // namespace quorvex
