// The plot mesh that is built for a `PlotBase` record, with what goes with it.
//
//   PlotGrid& grid = grids[plot.meshnum];
//   if (grid.validate_plot_mesh(evaluator, &plot)) build_contour_data(grid, values, range, ...);
#pragma once

#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "baselib/geometry/planes.h"
#include "engine/expr/evaluator.h"
#include "engine/plot/grid/plot_mesh.h"
#include "engine/problem/pde_data.h"

namespace quorvex {

inline constexpr DRect kEmptyRect{1e300, 1e300, -1e300, -1e300};

/// Building writes only the grid and its record, so different grids may be built on different
/// threads at once, each with its own evaluator, once the FIT records that they use are valid.
struct PlotGrid {
  PlotGrid(PDEData& of, PlotBase& record) : problem(of), base(record) {}

  PDEData& problem;
  /// The request. Building sets its `pvalid`, `zoombox`, `axistag`, `axlabel`, `aylabel`, `pcoef`
  /// and `pmatrix`.
  PlotBase& base;

  std::unique_ptr<PlotMesh> pmesh;  ///< not null while the record is valid
  bool framecut = false;            ///< the FRAME is smaller than the domain
  DRect keepbox = kEmptyRect;       ///< the window, 5 % wider on each side
  DRect fitbox = kEmptyRect;        ///< of the nodes; of a path only x, the range of `plot_spot`

  PlaneRecord cutplane;  ///< its normal is that of the equation as written
  int normaltag = 0;     ///< the axis nearest to that normal, 1 to 3

  // The arrow lattice of a VECTOR plot.
  DPoint3Vector vecpoints;
  LVector veccells;  ///< of the plot mesh
  double vxspace = 0, vyspace = 0;

  // A path. Where it passes a joint or enters another region it has two nodes in one place.
  DPoint3 epoint1{}, epoint2{}, edir{};  ///< of a straight one: as asked for, and the direction
  double eleng = 0;                      ///< their distance, or the length of the boundary
  /// In three dimensions a straight path is where this plane meets that of `base.pcoef`.
  std::array<double, 5> qcoef{};
  bool closed = false;                          ///< the path ends where it starts
  std::vector<std::pair<int, int>> jointpairs;  ///< while a boundary is walked: nodes on one joint
  bool rightnormal = true;  ///< the normal of a boundary points to the right of its direction
  LVector pathnodes;        ///< its start, its joints or region crossings, and its end
  LVector pathstarts;       ///< the same of a boundary; empty for a straight path

  DVector matrixx, matrixy;  ///< the axis values of a matrix plot

  /// Builds the grid of a plane, a surface or a cut plane unless it is valid, and tells whether it
  /// has any cells. A matrix grid counts as valid: `build_contour_data` builds it. With a plot the
  /// evaluator is bound to that plot's solution; a record that `belongs_to_one_plot` needs it.
  bool validate_plot_mesh(Evaluator& evaluator, const Plot* plot = nullptr);
  /// The same for a path.
  bool validate_1dplot_mesh(Evaluator& evaluator);

  /// Evaluates a ZOOM with a box into `zoombox`; does nothing without one.
  void eval_zoombox(Evaluator& evaluator);
  /// Names the two axes of a plane; a path keeps its label.
  void fix_labels();
  /// Evaluates the cut plane and its axes. `validate_plot_mesh` does so too.
  void infer_cutplane(Evaluator& evaluator);
  /// Sets the x and y of `zoombox` to the projection of a box.
  void project_box(const DRect3& box);

  /// Between the problem's space and a cut plane's axes; without a cut plane, x and y.
  DPoint project(const DPoint3& point) const;
  DPoint3 unproject(const DPoint& point) const;
  /// The abscissa of a node of a path.
  double plot_spot(int node, bool log = false) const;

  void print(std::FILE* file, const char* caption) const;
};

/// One grid per record of the problem, by the record's number. Make it after the script is parsed.
class PlotGrids {
 public:
  explicit PlotGrids(PDEData& problem);
  /// Raises "BAD MESH NUMBER" when there is no such record.
  PlotGrid& operator[](int number);

 private:
  std::deque<PlotGrid> grids_;
};

namespace plot {
/// The box that the domain fills now: as drawn, grown to wherever a moving mesh has gone.
DRect3 domain_extent(const PDEData& problem);
}  // namespace plot

}  // namespace quorvex
