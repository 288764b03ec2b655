// What the plot driver keeps for one plot from one drawing to the next: the drawing itself and the
// data of the picture being made.
#pragma once

#include <memory>

#include "engine/plot/grid/plot_data.h"
#include "engine/problem/pde_data.h"
#include "graphics/fdrawing.h"
#include "graphics/surface_plot.h"

namespace quorvex {

/// Lives as long as the problem object that holds its request. Job thread only, apart from the
/// pane that shows `drawing`.
struct PlotWork {
  /// The drawing takes the request's style.
  PlotWork(PDEData& of, Plot& plot);
  PlotWork(const PlotWork&) = delete;
  PlotWork& operator=(const PlotWork&) = delete;

  PDEData& problem;
  Plot& request;
  FDrawing drawing;                      ///< unbound until the plot has a pane
  std::unique_ptr<SurfacePlot> surface;  ///< made by the first three-dimensional surface drawing

  DRect plotbox = kEmptyRect;  ///< the window of the current drawing, in plot coordinates
  Bounds box3d;
  /// The RANGE as evaluated at this plot time, and the range of the first function.
  ValueRange workrange;
  ValueRange range;           ///< of an ELEVATION, a VECTOR, the x of a GRID, the second function
  ValueRange range2;          ///< the y displacement of a GRID
  DVector integrals;          ///< [function]
  DVector2 values;            ///< [function][plot-mesh node]
  DVector2 gridvalues;        ///< the x and y displacements of a GRID
  DPointVector vectors;       ///< [plot-mesh node]
  DVector2 linevalues;        ///< [function][path node]
  DPoint3Vector fieldpoints;  ///< where field lines start, in the problem's space
  DVector worklevels;         ///< the levels chosen for the current drawing
  DPointVector labelspots;    ///< where labels of the current drawing stand
};

}  // namespace quorvex
