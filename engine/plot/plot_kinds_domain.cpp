// Pictures of the domain and of meshes: boundaries while a domain is built, meshes in status panes,
// and the outline under the key maps of line plots.
#include <algorithm>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/trace.h"
#include "engine/plot/domain_pictures.h"

namespace quorvex::plot {
namespace {

DPoint flat(const DPoint3& p) { return {p.x, p.y}; }

/// The mesh pen: mid grey, black when the style draws in black alone.
int mesh_pen(const Drawing& drawing) {
  return drawing.style.colour_mode == ColourMode::two_colours ? Palette::black : Palette::gray50;
}

/// A point of side k of a cell, at a fraction of the way from its first end to its second, through
/// the cell's geometry.
DPoint side_point(const CoreMesh& mesh, int cell, int k, double t) {
  LocalCoord at;
  const int first = kEdgeCorners[k].first, second = kEdgeCorners[k].second;
  for (int c = 1; c <= 3; ++c) at[c] = c == first ? 1 - t : c == second ? t : 0;
  return flat(mesh.cell_point(cell, at));
}

}  // namespace

void show_edge(const quorvex::domain& shape, Drawing& drawing, int number, int colour,
               bool labels) {
  TraceScope trace{"plot::show_edge"};
  const edge& line = shape.edges[number];
  if (!line.live()) return;
  colour = (line.flags & EdgeFlag::feature) ? Palette::gray75
           : colour < 1                     ? Palette::black
                                            : colour;
  drawing.pencolor(colour);
  const DPoint a = flat(shape.joints[line.joint1].position);
  const DPoint b = flat(shape.joints[line.joint2].position);
  const bool periodic = line.map != 0 || !line.maps.empty();
  if (labels) {
    if (periodic) {
      colour = Palette::red;
      drawing.pencolor(colour);
    }
    drawing.txfont(1, 70, 0, 0);
    drawing.txcenter(0.5, 0.5);
    drawing.txcolor(colour, false);
    drawing.text(a, "O");
    drawing.text(b, "O");
  }
  switch (line.kind) {
    case EdgeKind::line: drawing.line(a, b); break;
    case EdgeKind::vertical: break;
    case EdgeKind::spline: {
      drawing.move(a);
      for (int k = 1; k <= 10; ++k) drawing.draw(flat(line.move_dist(line.length * k / 10)));
      break;
    }
    default: {
      const std::vector<DPoint3> points = line.polyline();
      if (points.empty()) break;
      drawing.move(flat(points.front()));
      for (const DPoint3& p : points) drawing.draw(flat(p));
    }
  }
  if (labels && periodic) drawing.text(flat(line.move_dist(line.length / 2)), "P");
}

void show_domain(const quorvex::domain& shape, Drawing& drawing, int colour, bool labels) {
  TraceScope trace{"plot::show_domain"};
  const int regions = shape.regions.size();
  for (int r = 1; r <= regions; ++r) {
    const int c = colour < 0 ? drawing.style.level_colour(r, regions) : colour;
    for (int loop : shape.regions[r].loops)
      for (int e : peek(shape.loops, loop).edges) show_edge(shape, drawing, std::abs(e), c, labels);
  }
}

namespace {

void draw_mesh(const CoreMesh& mesh, Drawing& drawing, const LVector& colours, int filter,
               bool fill, int ncolours) {
  TraceScope trace{"plot::draw_mesh"};
  if (mesh.dimension != 2) return;
  const auto colour_of = [&](int cell) {
    return drawing.style.level_colour(cell <= colours.size() ? colours[cell] : 1,
                                      std::max(ncolours, 1));
  };
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (!mesh.cell_live(cell) || (filter && mesh.CELLREG[cell] != filter)) continue;
    const DPoint p1 = flat(mesh.corner(cell, 1)), p2 = flat(mesh.corner(cell, 2)),
                 p3 = flat(mesh.corner(cell, 3));
    const bool curved = mesh.cell_curved(cell) && mesh.geometry_order() > 1 && mesh.sides_valid;
    if (fill) {
      if (mesh.CELLREG[cell] == 0) Exec_Error("ZERO REGION");
      const int c = colour_of(cell);
      if (curved) {
        const auto mid = [&](int k) {
          const auto [a, b] = mesh.side_nodes2(cell, k);
          return flat((mesh.POS[a] + mesh.POS[b]) / 2 + mesh.BULGE[mesh.SIDIX[cell][k]]);
        };
        // The point after corner k lies on the side that joins k to the next corner.
        drawing.fill_triangle6(p1, mid(3), p2, mid(1), p3, mid(2), c, Palette::black, kAllEdges);
      } else {
        drawing.fill_triangle(p1, p2, p3, c, Palette::black, kAllEdges);
      }
      continue;
    }
    drawing.pencolor(colour_of(cell));
    for (int k = 1; k <= 3; ++k) {
      const int nabor = mesh.NABOR[cell][k];
      if (!(filter || nabor <= 0 || nabor < cell)) continue;
      const auto [a, b] = mesh.side_nodes2(cell, k);
      if (!mesh.cell_curved(cell)) {
        drawing.line(flat(mesh.POS[a]), flat(mesh.POS[b]));
        continue;
      }
      drawing.move(flat(mesh.POS[a]));
      for (double t : {0.25, 0.5, 0.75}) drawing.draw(side_point(mesh, cell, k, t));
      drawing.draw(flat(mesh.POS[b]));
    }
  }
}

}  // namespace

void show_status_mesh(const CoreMesh& mesh, Drawing& drawing, const DRect& box,
                      const std::string& x_name, const std::string& y_name, const LVector& colours,
                      bool fill) {
  TraceScope trace{"plot::show_mesh"};
  if (mesh.nodes() == 0) return;
  drawing.frame_axes(box, {}, true, x_name, y_name);
  drawing.pencolor(mesh_pen(drawing));
  int ncolours = 1;
  for (int c : colours) ncolours = std::max(ncolours, c);
  draw_mesh(mesh, drawing, colours, 0, fill, ncolours);
}

namespace {

void draw_cell_side(const CoreMesh& mesh, Drawing& drawing, int cell, int k) {
  drawing.pencolor(Palette::black);
  const auto [a, b] = mesh.side_nodes2(cell, k);
  if (!mesh.cell_curved(cell) || mesh.geometry_order() < 2) {
    drawing.line(flat(mesh.POS[a]), flat(mesh.POS[b]));
    return;
  }
  drawing.move(flat(mesh.POS[a]));
  drawing.draw(side_point(mesh, cell, k, 0.5));
  drawing.draw(flat(mesh.POS[b]));
}

}  // namespace

void draw_outline(const CoreMesh& mesh, Drawing& drawing, const DRect3& box, Viewpoint& view,
                  const AxisNames& names) {
  TraceScope trace{"plot::draw_outline"};
  switch (mesh.dimension) {
    case 2:
      drawing.set_frame_box(box.xy(), {}, true);
      for (int cell = 1; cell <= mesh.cells(); ++cell) {
        if (!mesh.cell_live(cell)) continue;
        for (int k = 1; k <= 3; ++k) {
          const int nabor = std::abs(mesh.NABOR[cell][k]);
          if (nabor == 0 || mesh.CELLREG[nabor] != mesh.CELLREG[cell])
            draw_cell_side(mesh, drawing, cell, k);
        }
      }
      break;
    case 3: {
      Bounds bounds;
      check_bounds(bounds, box);
      drawing.set_box3d(bounds, {}, true, true, 1.1);
      drawing.set_window(drawing.frame_box(), true);
      drawing.set_view3d(view);
      drawing.pencolor(Palette::black);
      drawing.draw_box3d(bounds, names[0], names[1], names[2]);
      break;
    }
    default: {
      DRect flat_box = box.xy();
      if (flat_box.ymax <= flat_box.ymin) flat_box.ymin -= 0.5, flat_box.ymax += 0.5;
      drawing.set_frame_box(flat_box, {}, false);
      drawing.pencolor(Palette::black);
      for (int cell = 1; cell <= mesh.cells(); ++cell)
        if (mesh.cell_live(cell))
          drawing.line(flat(mesh.corner(cell, 1)), flat(mesh.corner(cell, 2)));
    }
  }
}

void show_region(const quorvex::domain& shape, Drawing& drawing, int region, bool labels) {
  TraceScope trace{"plot::show_region"};
  const Region& r = shape.regions[region];
  drawing.set_frame_box(r.box.xy(), {}, true);
  drawing.draw_axes("", "");
  const int colour = drawing.style.level_colour(region, shape.regions.size());
  for (int e = 1; e <= shape.edges.size(); ++e) {
    const edge& line = shape.edges[e];
    if (line.left == region || line.right == region || line.regions.find(region))
      show_edge(shape, drawing, e, colour, labels);
  }
}

namespace {

int colour_count(const LVector& colours) {
  int n = 1;
  for (int c : colours) n = std::max(n, c);
  return n;
}

}  // namespace

void show_region_mesh(const CoreMesh& mesh, Drawing& drawing, const Region& region,
                      const std::string& x_name, const std::string& y_name, const LVector& colours,
                      bool fill) {
  TraceScope trace{"plot::show_region_mesh"};
  if (mesh.nodes() == 0) return;
  drawing.frame_axes(region.box.xy(), {}, true, x_name, y_name);
  drawing.pencolor(mesh_pen(drawing));
  draw_mesh(mesh, drawing, colours, region.number, fill, colour_count(colours));
}

void show_dbmesh(const CoreMesh& mesh, FDrawing& drawing, const DRect& box,
                 const std::string& x_name, const std::string& y_name, const LVector& colours,
                 bool fill, int outline) {
  TraceScope trace{"plot::show_dbmesh"};
  drawing.select_list(GridList);
  drawing.unclip();
  if (mesh.nodes() > 0) {
    show_status_mesh(mesh, drawing, box, x_name, y_name, colours, fill);
    if (outline > 0) {
      drawing.pencolor(outline);
      drawing.rect(box);
    }
  }
  drawing.swap_redraw();
}

void show_own_dbmesh(const CoreMesh& mesh, FDrawing& drawing, const std::string& x_name,
                     const std::string& y_name, const LVector& colours, bool fill, int outline) {
  DRect box = kEmptyRect;
  for (int node = 1; node <= mesh.nodes(); ++node)
    if (mesh.node_live(node)) box.extend(flat(mesh.POS[node]));
  show_dbmesh(mesh, drawing, box, x_name, y_name, colours, fill, outline);
}

void show_path_mesh(const PlotGrid& grid, FDrawing& drawing) {
  TraceScope trace{"PlotBase::show_path_mesh"};
  drawing.select_list(GridList);
  drawing.unclip();
  const DPoint from = flat(grid.epoint1), to = flat(grid.epoint2);
  DRect box = kEmptyRect;
  box.extend(from);
  box.extend(to);
  const PlotMesh* path = grid.pmesh.get();
  if (path)
    for (int node = 1; node <= path->nodes(); ++node) box.extend(flat(path->REFPOS[node]));
  if (box.xmax <= box.xmin) box.xmin -= 0.5, box.xmax += 0.5;
  if (box.ymax <= box.ymin) box.ymin -= 0.5, box.ymax += 0.5;
  drawing.frame_axes(box, {}, true, "PX", "PY");
  drawing.pencolor(Palette::red);
  drawing.line(from, to);
  drawing.pencolor(mesh_pen(drawing));
  for (int cell = 1; path && cell <= path->cells(); ++cell) {
    if (!path->cell_live(cell)) continue;
    const int a = path->NODIX[cell][1], b = path->NODIX[cell][2];
    drawing.line(flat(path->REFPOS[a]), flat(path->REFPOS[b]));
  }
  drawing.swap_redraw();
}

}  // namespace quorvex::plot
