// Pictures of the domain and of meshes that the meshers and the status panes show, beside those
// that the plot kinds give. Each draws into the drawing's current list unless it says otherwise.
#pragma once

#include <functional>
#include <vector>

#include "engine/plot/plot_kinds.h"

namespace quorvex::plot {

/// One edge of the domain. Colour 0 or less is black; a feature edge is pale grey. With labels its
/// ends carry "O", and a periodic one is red with a "P" at its middle.
void show_edge(const quorvex::domain& domain, Drawing& drawing, int number, int colour,
               bool labels);
/// The box of a region, framed with unnamed axes, and every edge that has it on either side, in the
/// region's colour.
void show_region(const quorvex::domain& domain, Drawing& drawing, int region, bool labels);
/// The cells of one region, every side of each, over the region's box.
void show_region_mesh(const CoreMesh& mesh, Drawing& drawing, const Region& region,
                      const std::string& x_name, const std::string& y_name, const LVector& colours,
                      bool fill);
/// A debug picture of a mesh on the grid list, with the box outlined in a colour above 0, then
/// published.
void show_dbmesh(const CoreMesh& mesh, FDrawing& drawing, const DRect& box,
                 const std::string& x_name, const std::string& y_name, const LVector& colours,
                 bool fill, int outline);

/// The same over the box of the mesh's own nodes.
void show_own_dbmesh(const CoreMesh& mesh, FDrawing& drawing, const std::string& x_name,
                     const std::string& y_name, const LVector& colours, bool fill, int outline);
/// The mesh of a straight path as a debug picture: its segments at their reference positions, with
/// the line from the FROM to the TO point in red, over the axes "PX" and "PY"; then published.
void show_path_mesh(const PlotGrid& grid, FDrawing& drawing);

/// The outline of an extruded domain in space: the plan's edges lifted onto each surface, and the
/// upright edges between the surfaces at the plan's joints.
struct DomainOutline {
  struct Line {
    int surface;  ///< the line is drawn in this surface's colour
    std::vector<DPoint3> points;
  };
  std::vector<Line> lines;
  int surfaces = 0;
  Bounds box;
};
/// The height of a surface over a point of a patch of the plan's layout; not finite where the
/// surface has none.
using SurfaceHeight = std::function<double(int surface, int patch, const DPoint3& point)>;
DomainOutline outline_3d(const quorvex::domain& plan, int surfaces, const SurfaceHeight& height);
/// Draws the outline in its box from the view, each surface in a colour of its own.
void domain_picture_3d(const DomainOutline& outline, Drawing& drawing, Viewpoint& view,
                       const AxisNames& names);

/// A face of a tetrahedron: the one opposite its corner `face`.
struct MeshFace {
  int cell, face;
};
/// The faces that bound the chosen regions and layers of a tetrahedral mesh (all of it when both
/// lists are empty).
std::vector<MeshFace> surface_list(const CoreMesh& mesh, const NVector& regions,
                                   const NVector& layers);

}  // namespace quorvex::plot
