// One statement of a PLOTS, MONITORS or HISTORIES section. Meshes, values and drawings made from
// it belong to the plot driver.
#pragma once

#include <array>
#include <string>

#include "baselib/vectors/string_vector.h"
#include "baselib/vectors/vectors.h"
#include "engine/problem/cloned.h"
#include "engine/problem/controls.h"
#include "graphics/plot_style.h"
#include "graphics/viewpoint.h"

namespace quorvex {

enum class PlotKind {
  noplot,
  lineout,  ///< ELEVATION
  gridplot1,
  gridplot,
  gridplot3,
  contourplot,
  surfaceplot,
  vectorplot,
  flowplot,
  historyplot,
  summaryplot,
  modesummaryplot,
  cdfexport,
  tecpexport,
  tblexport,
  xferexport,
  vtkexport,
  vtklinexport,
  restartexport,
};

constexpr bool is_export(PlotKind kind) { return kind >= PlotKind::cdfexport; }
const char* kind_name(PlotKind kind);

/// Bits of `PlotRequest::logflags`.
struct LogAxis {
  enum : int { first = 1, second = 2, third = 4 };
};

/// Indices of `PlotRequest::gfxsize` and `gfxpen`.
struct Gfx {
  enum : int { png, bmp, xpm, tiff, jpeg, emf, eps, count };
};

/// Where the eigenmodes stand in a HISTORY's table of series.
enum class ModeHistory { none, functions, points };

/// What the plot driver makes the drawing's style from.
struct PlotLook {
  ColourMode colour_mode = ColourMode::spectrum;
  bool thermal_colors = true;
  int font_family = 0;
  int font_style = 0;
  int textsize = 35;
  int textsize2 = 42;
  int axis_style = 0;  ///< 0 leaves the style's own
};

/// What the script asks for. Copying it copies the trees.
struct PlotRequest {
  PlotKind kind = PlotKind::noplot;
  int plotnum = 0;  ///< the replicas for further eigenmodes keep the number of the first
  int modenum = 0;  ///< the eigenmode; 0 when the problem has none
  int listnum = 0;  ///< position in the list of monitors, plots or exports
  int meshnum = 0;  ///< number of its `PlotBase`; 0 for none
  bool monitor = false;
  TextLoc plotloc;

  BStringVector captions;  ///< the first is the title
  Cloned<TreeVector> functions;
  BStringVector functionlabels;
  BStringVector reportlabels;
  Cloned<TreeVector2> reporttrees;  ///< per label; empty for a line of text
  bool arrayplot = false;
  bool matrixplot = false;

  PlotLook style;
  Viewpoint view;
  int logflags = 0;  ///< `LogAxis` bits
  int loglimit = 0;  ///< decades shown on a logarithmic value axis
  int penwidth = 0;
  int ncontours = 0;
  DVector levels;  ///< explicit contour levels
  Cloned<Tree> rangemin, rangemax;
  bool fixedrange = false;
  bool minmax = false;
  bool painted = false;
  bool paintregions = false;
  bool integrate = false;
  bool surfintegrate = false;   ///< SURF_ or VOL_INTEGRATE rather than AREA_ or LINE_
  bool withfieldlines = false;  ///< CONTOUR FIELDMAP
  bool fieldmap = false;        ///< FIELDMAP
  int fieldlines = 0;
  int fluxspacing = 1;
  bool showmesh = false;
  bool labelcells = false;
  bool labelnodes = false;
  bool dropout = false;
  bool nolines = false;
  bool norm = false;
  bool notags = false;
  bool notips = false;
  bool stages = false;
  bool trace = false;

  bool exported = false;    ///< EXPORT or PRINT
  bool exportonly = false;  ///< PRINTONLY: not drawn
  std::array<int, 3> exportpoints{};
  DVector onlytimes;  ///< EXPORT ONLY
  bool namedfile = false;
  std::string filename;
  bool formatted = false;
  std::string format;
  TextLoc formatloc;
  bool merge = false;
  bool noheader = false;
  bool acumesh = false;
  bool transfer6 = false;
  std::array<int, Gfx::count> gfxsize{};  ///< pixel widths of the picture exports; 0 for none
  std::array<int, Gfx::count> gfxpen{};

  Cloned<TreeVector> attrees;  ///< AT points
  BStringVector atlabels;
  LVector atkinds;  ///< the number of a named point; 0 for an expression
  bool historyvs = false;
  Cloned<Tree> vstree;
  std::string vsname = "T";
  double histstart = -1e37;
  double histwindow = 0;
  double histfrom = 0;
  double histto = 0;
  ModeHistory modehistory = ModeHistory::none;
};

/// A request, and what the run gathers for it.
struct Plot : PlotRequest {
  /// Takes the defaults of a new request from the controls.
  void setup(int number, PlotKind plot_kind, bool paint, const PlotControls& controls);
  /// Becomes a replica of another plot's request.
  void copy(const Plot& from) { PlotRequest::operator=(from); }
  std::string title() const;

  Plot* firstmode = nullptr;  ///< in a replica, the plot of the first eigenmode
  int panenum = 0;            ///< 0 for none
  int fileslot = 0;           ///< its place in a group of the plot file; 0 when not kept
  int framecount = 0;         ///< times drawn or exported
  std::string exportname;     ///< the file written last
  /// In a staged run through time: this stage's text export file (or, merged, the run's) has
  /// been begun, so later exports go to its end.
  bool stage_file_begun = false;
  bool empty_reported = false;    ///< the run has said that it holds no part of the domain
  bool outside_reported = false;  ///< the run has said that a HISTORY point lies in no cell

  // Rebuilt by every analysis.
  TreeVector2 plottrees;         ///< [function][compartment]
  TreeVector2 analysed_reports;  ///< [label][value], by the general definitions
  TreeVector analysed_vs;        ///< [compartment]
  LVector atjoints;              ///< [AT point] the domain joint that it follows; 0 for none
  LVector base_complexities;     ///< [function]
  NVector fitlist;               ///< the FIT records that all of these use

  DVector3 histvalues;     ///< [function][point][sample]
  DVector2 histintegrals;  ///< [function][point]
  DVector histvsvalues;    ///< [sample]
};

/// One FOR clause, and the statements under it.
struct PlotTimeRecord {
  bool monitor = false;
  int cycle_interval = 0;  ///< FOR CYCLE=n; 0 when times are given
  int next_cycle = 0;
  int next_index = 0;  ///< of the next due time; below 1 counts as 1
  DVector times;
  NVector plots;
  NVector exports;
};

}  // namespace quorvex
