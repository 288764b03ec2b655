#include "engine/meshgen/front2d_pictures.h"

namespace quorvex {
namespace {

void start_picture(FDrawing& drawing, const DRect& box) {
  drawing.select_list(GridList);
  drawing.frame_axes(box.xmin <= box.xmax ? box : DRect{0, 0, 1, 1}, {}, true, "X", "Y");
  drawing.pencolor(Palette::blue);
  drawing.txcolor(Palette::black);
  drawing.txcenter(0.5, 0.5);
}

void mark_point(FDrawing& drawing, const DPoint3& point, const char* mark) {
  drawing.sizedfont(40, 0);
  for (auto [alignment, colour] : {std::pair{0.4, Palette::gray75}, {0.5, Palette::red}}) {
    drawing.txcenter(alignment, alignment);
    drawing.txcolor(colour);
    drawing.text(point.xy(), mark);
  }
}

}  // namespace

void print_corner_label(FDrawing& drawing, const std::string& label) {
  drawing.sizedfont(40, 0);
  drawing.txcolor(Palette::black);
  drawing.txcenter(0, 0);
  drawing.list().move({0, 0});
  drawing.print(label);
}

void show_shell(FDrawing* drawing, const CompMesh& mesh, const std::vector<BoundaryLink>& links,
                const std::string& name, const DPoint3* point, bool mark_ends) {
  if (!drawing) return;
  DRect box = kEmptyBox.xy();
  for (const auto& [from, to] : links) box.extend(mesh.POS[from].xy()).extend(mesh.POS[to].xy());
  start_picture(*drawing, box);
  drawing->sizedfont(60, 0);
  for (const auto& [from, to] : links) {
    drawing->line(mesh.POS[from].xy(), mesh.POS[to].xy());
    if (mark_ends)
      for (int node : {from, to}) drawing->text(mesh.POS[node].xy(), "x");
  }
  drawing->sizedfont(100, 0);
  if (mesh.domain)
    for (int node : mesh.domain->fixed_points) drawing->text(mesh.POS[node].xy(), "o");
  if (point) mark_point(*drawing, *point, "X");
  print_corner_label(*drawing, name);
  drawing->swap_redraw();
}

void show_mesh(FDrawing* drawing, const CompMesh& mesh, const std::vector<DPoint3>& points,
               const char* mark, int cell) {
  if (!drawing) return;
  LVector cells;
  for (int c = 1; c <= mesh.cells(); ++c)
    if (mesh.cell_live(c) && (cell == 0 || c == cell)) cells.push(c);
  for (int ring = 0; cell > 0 && ring < 2; ++ring)
    for (int inner : LVector(cells))
      for (int nabor : mesh.NABOR[inner]) cells.push_unique_nonzero(std::max(nabor, 0));
  DRect box = kEmptyBox.xy();
  for (const DPoint3& point : points) box.extend(point.xy());
  for (int c : cells)
    box.merge(plan_box({mesh.corner(c, 1), mesh.corner(c, 2), mesh.corner(c, 3)}));

  start_picture(*drawing, box);
  drawing->sizedfont(80, 0);
  for (int c : cells) {
    const DPoint p = mesh.corner(c, 1).xy(), q = mesh.corner(c, 2).xy(), r = mesh.corner(c, 3).xy();
    drawing->poly(std::array{p, q, r, p});
    if (cell == 0) drawing->text((p + q + r) / 3, std::to_string(c));
  }
  for (const DPoint3& point : points) mark_point(*drawing, point, mark);
  print_corner_label(*drawing, mesh.name);
  drawing->swap_redraw();
}

void show_new_cells(FDrawing* drawing, const CompMesh& mesh, int first_cell) {
  if (!drawing) return;
  constexpr int kShades = 32;
  const double count = mesh.cells() - first_cell + 1;
  for (int c = first_cell; c <= mesh.cells(); ++c) {
    const int shade = 1 + static_cast<int>(kShades * (c - first_cell) / count);
    drawing->fill_triangle(mesh.corner(c, 1).xy(), mesh.corner(c, 2).xy(), mesh.corner(c, 3).xy(),
                           drawing->style.level_colour(shade, kShades), Palette::black, kAllEdges);
  }
  drawing->merge_redraw();
}

}  // namespace quorvex
