// The steps by which the grids of planes and paths are built; `PlotGrid`'s validation calls them.
#pragma once

#include <functional>

#include "engine/plot/grid/plot_grid.h"

namespace quorvex::grid_build {

/// The plane of a two-dimensional problem: the selected cells, refined to the grid's resolution,
/// linear, trimmed to the window and split where materials meet. The plot, which may be null,
/// gives a GRID plot's coordinate expressions.
void copy_2d_cells(PlotGrid& grid, Evaluator& evaluator, const Plot* plot);
/// Marks as seams the boundary sides between two cells of one material; they are drawn in the
/// FEATUREPLOT colour, or not at all.
void mark_plot_seams(PlotMesh& mesh);
/// The section of a three-dimensional mesh by the cut plane, counter-clockwise in its axes.
void cut_3d_cells(PlotGrid& grid, Evaluator& evaluator, const Plot* plot);
/// An extrusion surface of a three-dimensional mesh, over its x and y.
void copy_3d_surface(PlotGrid& grid);
/// Moves the nodes to the ON GRID coordinates; the reference positions stay.
void move_plot_grid(PlotGrid& grid, Evaluator& evaluator);
/// Splits the tetrahedra of a copied mesh that are larger than `size` (when above 0) or that have a
/// leg bent by more than `ratio` of its length (when above 0), in at most ten passes, each
/// followed by `trim`. Returns the number of splits.
int refine_3d_plotmesh(PlotMesh& mesh, double size, double ratio, const PDEData& problem,
                       const std::function<void(PlotMesh&)>& trim);
/// Splits every triangle larger than h²/2, in at most ten passes.
void refine_2d_plotmesh(PlotMesh& mesh, double h, const PDEData& problem);
/// Keeps reference points off the axis of a cylindrical system; returns the tolerance.
double off_axis(PlotGrid& grid, CoordinateSystem system);
/// The grid of a matrix of nx by ny values; its axes are the VS arrays or the indices.
void build_matrixgrid(PlotGrid& grid, int nx, int ny, Evaluator& evaluator);
/// The points of the arrow lattice of a VECTOR plot, in the cells of the plot mesh.
void vector_plot_mesh(PlotGrid& grid);

/// A straight path through the mesh, from where it enters to where it leaves.
void skewer_cells_overlay(PlotGrid& grid, Evaluator& evaluator);
/// The mesh of a one-dimensional problem itself.
void plotgrid1d(PlotGrid& grid);
/// A boundary of the domain. Returns the number of plot nodes.
int trace_loop(PlotGrid& grid);
/// Widens the x range of `fitbox` by the abscissa of a node at that point and distance.
void boxer1(PlotGrid& grid, const DPoint3& point, double distance);

}  // namespace quorvex::grid_build
