// The pictures that show where a two-dimensional front went wrong. A null drawing shows nothing.
#pragma once

#include "engine/meshgen/front2d.h"
#include "graphics/fdrawing.h"

namespace quorvex {

/// The links of a boundary and the fixed points, with a point marked and the links' ends if wanted.
void show_shell(FDrawing* drawing, const CompMesh& mesh, const std::vector<BoundaryLink>& links,
                const std::string& name, const DPoint3* point = nullptr, bool mark_ends = false);
/// The whole mesh with its cell numbers, or two rings about one cell, with some points marked.
void show_mesh(FDrawing* drawing, const CompMesh& mesh, const std::vector<DPoint3>& points,
               const char* mark, int cell = 0);
/// Adds the cells from `first_cell` on to the picture, coloured in the order of their making.
void show_new_cells(FDrawing* drawing, const CompMesh& mesh, int first_cell);
/// Prints a label in the corner of the current list.
void print_corner_label(FDrawing& drawing, const std::string& label);

}  // namespace quorvex
