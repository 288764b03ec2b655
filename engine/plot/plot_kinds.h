// The drawing of each kind of plot, which the plot driver calls once the plot's grid and data are
// built. Each draws into the plot's drawing (the current list, unless said otherwise) and neither
// swaps nor redraws; the driver draws the frame texts and publishes the picture.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/plot/grid/plot_grid.h"
#include "engine/plot/plot_work.h"

namespace quorvex::plot {

using AxisNames = std::array<std::string, 3>;
/// Curves of one set against one abscissa, each as long as it.
using CurveSet = std::vector<const DVector*>;

// Domains and meshes.

/// Every edge of every region. Colour 0 is black; a negative one gives each region its own colour.
void show_domain(const quorvex::domain& domain, Drawing& drawing, int colour, bool labels);
/// The mesh over a box, with axes, its cells painted by `colours` (one per cell) when `fill`.
void show_status_mesh(const CoreMesh& mesh, Drawing& drawing, const DRect& box,
                      const std::string& x_name, const std::string& y_name, const LVector& colours,
                      bool fill);
/// The black outline of the meshed domain: in two dimensions framed over the box's x and y, in
/// three seen from the view.
void draw_outline(const CoreMesh& mesh, Drawing& drawing, const DRect3& box, Viewpoint& view,
                  const AxisNames& names);

// Contours and surfaces.

/// A CONTOUR or FIELDMAP picture of one function, with its legend. With `second` a second function
/// follows through `add_contour_plot`. The evaluator serves the field lines.
void contour_plot(PlotWork& plot, PlotGrid& grid, const DRect& plotbox, ValueRange& range,
                  const DVector& values, const DVector& levels, int nlevels, bool second,
                  Evaluator& evaluator);
/// The second function of a two-function CONTOUR, over the first.
void add_contour_plot(PlotWork& plot, PlotGrid& grid, const DRect& plotbox, ValueRange& range,
                      const DVector& values, const DVector& levels, int nlevels);
/// The SURFACE of the first function in `plot.values`.
void surface_plot(PlotWork& plot, PlotGrid& grid, const DVector& levels, int nlevels);
/// Appends " viewpoint(x,y,elevation)" of the view to the text.
void viewpoint_caption(const PlotWork& plot, std::string& text, const Viewpoint& view);

// Lines.

/// The whole ELEVATION picture: curves, key map and caption block.
void elevation(PlotWork& plot, PlotGrid& grid, ValueRange& range, const DVector2& linevalues);
/// Frames the data box and draws a set of curves, as HISTORY and ARRAY plots show them. A tag
/// position of 0 is unused.
void line_plot(PlotWork& plot, const DRect& databox, const DVector& abscissa,
               const CurveSet& curves, const std::string& x_name, int digit_position,
               int letter_position, int colours);
/// A further set into the frame of `line_plot`; curve i takes colour i + offset + 1.
void add_line_plot(PlotWork& plot, const DVector& abscissa, const CurveSet& curves, char set_digit,
                   int digit_position, int letter_position, int colour_offset, int colours);
/// One integral per function along the path, into `integrals`.
void integrate_1dplot(PlotWork& plot, PlotGrid& grid, DVector& integrals,
                      const DVector2& linevalues);
/// The integral of one function over a plane, surface or cut-plane grid.
double integrate_2dplot(PlotWork& plot, PlotGrid& grid, const DVector& values);

// Vectors and grids.

void vector_plot(PlotWork& plot, PlotGrid& grid, const DRect& plotbox, ValueRange& range,
                 const DPointVector& vectors, const DVector& levels, int nlevels);
/// The mesh displaced by the two values per node.
void grid_plot(PlotWork& plot, PlotGrid& grid, const DRect& plotbox, const DVector& x_values,
               const DVector& y_values, ValueRange& x_range, ValueRange& y_range);

// Three dimensions.

/// The GRID of a three-dimensional problem into `plot.surface`, drawn with the plot's view.
/// Returns false when there was nothing to draw.
bool grid3d_plot(PlotWork& plot, Evaluator& evaluator);
/// The surface of a three-dimensional mesh, as the status pane shows it while meshing.
struct MeshPicture {
  int region = 0;   ///< 0 for all
  int layer = 0;    ///< 0 for all
  int colours = 0;  ///< 0 for the default count
  int fixed_colour = 0;
  bool view_flag = false;
  bool by_region = true;
  bool paint = true;
};
/// Returns the surface it drew, from which the picture can be drawn again; null when the mesh had
/// nothing to show.
std::shared_ptr<SurfacePlot> show_3d_mesh(const CoreMesh& mesh, Drawing& drawing, Viewpoint& view,
                                          const MeshPicture& picture);
/// Draws such a surface again, from another view.
void show_mesh_surface(SurfacePlot& surface, Drawing& drawing, Viewpoint& view, bool view_flag);

}  // namespace quorvex::plot

namespace quorvex {

class ExportWriters;

/// The plot driver's way to the grids, the data builders and the drawings above. Each operation
/// that a build of the program lacks raises "This version of the program cannot ...", so that a
/// request is never silently left undrawn.
class PlotKinds {
 public:
  virtual ~PlotKinds() = default;

  /// The writers of the run's text files, for the traces of contour plots; null for none.
  ExportWriters* writers = nullptr;

  /// Raises "BAD MESH NUMBER" when the problem has no such record.
  virtual PlotGrid& grid(int meshnum);

  virtual bool validate_plot_mesh(PlotGrid& grid, Evaluator& evaluator, const Plot* plot);
  virtual bool validate_1dplot_mesh(PlotGrid& grid, Evaluator& evaluator);
  virtual void eval_zoombox(PlotGrid& grid, Evaluator& evaluator);

  virtual bool build_contour_data(PlotGrid& grid, DVector& values, ValueRange& range,
                                  const TreeVector& function, Evaluator& evaluator);
  virtual bool build_vector_data(const PlotGrid& grid, DPointVector& vectors, ValueRange& range,
                                 const TreeVector& function, Evaluator& evaluator);
  virtual bool build_line_data(const PlotGrid& grid, DVector2& values, ValueRange& range,
                               const TreeVector2& functions, Evaluator& evaluator);
  virtual bool build_meshplot1(PlotGrid& grid, DVector& numbers, ValueRange& range,
                               const TreeVector& function, Evaluator& evaluator);

  virtual void show_domain(const quorvex::domain& domain, Drawing& drawing, int colour,
                           bool labels);
  virtual void show_status_mesh(const CoreMesh& mesh, Drawing& drawing, const DRect& box,
                                const std::string& x_name, const std::string& y_name,
                                const LVector& colours, bool fill);
  virtual void draw_outline(const CoreMesh& mesh, Drawing& drawing, const DRect3& box,
                            Viewpoint& view, const plot::AxisNames& names);
  virtual void contour_plot(PlotWork& plot, PlotGrid& grid, const DRect& plotbox, ValueRange& range,
                            const DVector& values, const DVector& levels, int nlevels, bool second,
                            Evaluator& evaluator);
  virtual void add_contour_plot(PlotWork& plot, PlotGrid& grid, const DRect& plotbox,
                                ValueRange& range, const DVector& values, const DVector& levels,
                                int nlevels);
  virtual void surface_plot(PlotWork& plot, PlotGrid& grid, const DVector& levels, int nlevels);
  virtual void viewpoint_caption(const PlotWork& plot, std::string& text, const Viewpoint& view);
  virtual void elevation(PlotWork& plot, PlotGrid& grid, ValueRange& range,
                         const DVector2& linevalues);
  virtual void line_plot(PlotWork& plot, const DRect& databox, const DVector& abscissa,
                         const plot::CurveSet& curves, const std::string& x_name,
                         int digit_position, int letter_position, int colours);
  virtual void add_line_plot(PlotWork& plot, const DVector& abscissa, const plot::CurveSet& curves,
                             char set_digit, int digit_position, int letter_position,
                             int colour_offset, int colours);
  virtual void integrate_1dplot(PlotWork& plot, PlotGrid& grid, DVector& integrals,
                                const DVector2& linevalues);
  virtual double integrate_2dplot(PlotWork& plot, PlotGrid& grid, const DVector& values);
  virtual void vector_plot(PlotWork& plot, PlotGrid& grid, const DRect& plotbox, ValueRange& range,
                           const DPointVector& vectors, const DVector& levels, int nlevels);
  virtual void grid_plot(PlotWork& plot, PlotGrid& grid, const DRect& plotbox,
                         const DVector& x_values, const DVector& y_values, ValueRange& x_range,
                         ValueRange& y_range);
  virtual bool grid3d_plot(PlotWork& plot, Evaluator& evaluator);
  virtual std::shared_ptr<SurfacePlot> show_3d_mesh(const CoreMesh& mesh, Drawing& drawing,
                                                    Viewpoint& view,
                                                    const plot::MeshPicture& picture);
};

/// The operations that this build of the program has, for one problem.
std::unique_ptr<PlotKinds> make_plot_kinds(PDEData& problem);

}  // namespace quorvex
