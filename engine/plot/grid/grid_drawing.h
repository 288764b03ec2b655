// Draws nodal values on a valid grid of triangles into the current list of a framed drawing.
// Positions are in data units, and follow the drawing's logarithmic axes. Each of the first three
// ends with the boundary. The trace file, which may be null, gets the points of every line.
#pragma once

#include <cstdio>

#include "engine/plot/grid/plot_grid.h"
#include "graphics/drawing.h"

namespace quorvex {

/// Lines are labelled with their level's letter, after the tag if that is positive; a negative tag
/// leaves them unlabelled.
void show_contours(const PlotGrid& grid, Drawing& drawing, const DVector& values,
                   const DVector& levels, int tag, DPointVector& labelspots,
                   std::FILE* trace = nullptr);

/// One field line from each start, given in plot coordinates.
void show_field(const PlotGrid& grid, Drawing& drawing, const DVector& values,
                const DPoint3Vector& starts, std::FILE* trace = nullptr);

/// The flag is that of `Drawing::paint_triangle`.
void paint_contours(const PlotGrid& grid, Drawing& drawing, const DVector& values,
                    const DVector& levels, bool no_fill_below);

/// Black where the material ends; other boundaries as FEATUREPLOT says.
void show_boundary(const PlotGrid& grid, Drawing& drawing);

}  // namespace quorvex
