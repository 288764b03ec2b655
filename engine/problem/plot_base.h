// Where a plot is evaluated: a path, the plane, a surface or a cut plane, with its window and
// selections. The plot mesh built from it belongs to the plot driver.
#pragma once

#include <array>
#include <string>

#include "baselib/vectors/vectors.h"
#include "engine/problem/cloned.h"
#include "engine/problem/record_list.h"

namespace quorvex {

/// The abscissa of a path plot.
struct AxisTag {
  enum : int { distance = 0, x = 1, y = 2, z = 3, node_position = 9 };
};

struct PlotBase {
  void init(int number, int points, bool split, const TextLoc& location);
  /// Whether both records describe the same plot mesh, so that one can serve for both.
  bool same_grid(const PlotBase& other) const;
  /// Cells are selected through the plot's own expressions: no other plot may use the record, not
  /// even a replica for another eigenmode.
  bool belongs_to_one_plot() const { return gridmapped && (zoomed || framed); }
  /// Projects a surface straight down.
  void set_flat();

  int pbasenum = 0;
  TextLoc gridloc;      ///< of the statement
  bool pvalid = false;  ///< the plot mesh is current

  int npointx = 0;
  int npointy = 0;  ///< 0: as `npointx`
  int npointz = 0;
  bool splittable = false;  ///< the plot mesh is split where materials meet
  bool vectors = false;     ///< an arrow lattice is needed
  bool gridmapped = false;  ///< GRID: positions come from the plot's expressions
  bool byregion = false;    ///< PAINTREGIONS rather than PAINTMATERIALS
  int axistag = AxisTag::distance;
  std::string axlabel, aylabel;

  int onloop = 0;
  int onsurface = 0;
  NVector OnRegion;  ///< empty: all
  NVector OnLayer;
  bool fromto = false;
  Cloned<Tree> fromtree, totree;
  bool oncutplane = false;
  Cloned<Tree> cutplanetree;
  Cloned<TreeVector> cutplanenormal;
  Cloned<Tree> gonxtree, gonytree;  ///< ON GRID(x, y)
  std::array<double, 5> pcoef{};    ///< a, b, c, d of the plane ax + by + cz + d = 0, at 1 to 4
  std::array<double, 7> pmatrix{};  ///< the plane's two unit axes, at 1 to 3 and 4 to 6

  bool arraygrid = false;
  bool matrixgrid = false;
  Cloned<Tree> xtree, ytree;  ///< their VS clauses

  bool fullgrid = true;  ///< the window is the whole domain
  bool zoomed = false;
  bool zoomfit = false;  ///< ZOOM without a box
  TextLoc zoomloc;
  Cloned<Tree> zxtree, zytree, zztree;     ///< origin
  Cloned<Tree> zdxtree, zdytree, zdztree;  ///< widths
  DRect3 zoombox{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  static constexpr double kOpenDepth = 1e300;
  bool framed = false;
  DRect3 framebox{};  ///< from -kOpenDepth to kOpenDepth in z for FRAME(x, y, dx, dy)
};

class PlotBaseVector : public RecordList<PlotBase> {
 public:
  /// Drops the newest record when an earlier one describes the same grid. Returns the number of
  /// the record to use.
  int assign_plot_mesh();
  /// After a change of the mesh.
  void invalidate_plotmeshes();
  /// After a change of the solution, which some grids follow.
  void invalidate_ongrids();
};

}  // namespace quorvex
