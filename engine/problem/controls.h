// The controls that a script's SELECT section sets. Each member has the name of its selector, in
// lower case, and starts at its default.
#pragma once

#include <array>
#include <atomic>
#include <string>

namespace quorvex {

enum class ErrorMeasure { galerkin = 1, curvature = 2 };
enum class StartVector { copy = 0, random = 1, one = 2 };

inline constexpr int kDefaultScaling = 11;
inline constexpr double kSteadyOvershoot = 1e-4;
inline constexpr double kEigenOvershoot = 1e-6;
inline constexpr int kNoFeaturePlot = 255;

struct SolverControls {
  bool direct = false;  ///< dense direct solve, up to `direct_limit` unknowns
  int direct_limit = 20000;
  bool dense = false;
  bool bandmin = false;
  int precondition = 11;  ///< the Krylov solver's preconditioner code; 11 is automatic
  double droptol = 0;     ///< the band width, for the band preconditioner
  int method = 9;         ///< the Krylov solver's method code; 9 is automatic
  StartVector start_vector = StartVector::copy;
  int iterate = 0;  ///< iteration limit; 0 is automatic
  int upscale = 1;
  double cgabort = 1e16;
  double degradecg = -1;
  int scaling = kDefaultScaling;
  double boostk = 1;
  bool nonsymmetric = false;
  bool symmetrize = false;
  bool blockmatrix = true;
  bool fullbmatrix = false;
  bool forward_matrix = false;
  bool matrixlabels = true;
  bool reorder = true;
  bool renormalize = true;
  bool eispack = true;
  bool scalerange = true;
  bool print_matrix = false;  ///< PRINT(MATRIX)
  int print_matrix_width = 10;
};

struct NewtonControls {
  bool nonlinear = false;  ///< treat every equation set as nonlinear
  int newton = 40;         ///< iteration limit; also set by NRUPDATE
  int newton_mode = 1;     ///< Newton updates of a time step
  int linupdate = 5;
  double changelim = -1;
  double changeclamp = 10;
  double nrminstep = 0.019;
  double nrslope = 0.01;
  bool nrupfit = false;
  bool rematrix = false;
  bool prefer_speed = true;
  bool prefer_stability = false;
  bool stagger = true;
  double overshoot = -1;
  double upfactor = 1;
  bool check_ss = true;  ///< also SS_TIMECHECK
  int resolvetype = 0;
  int eigen_pass_limit = 20;
  int fit_iteration_limit = 500;
};

struct ErrorControls {
  double errlim_default = 0.002;  ///< used when the script defines no ERRLIM
  // The limits in force, from `PDEData::check_select_override`.
  double errlim = 0.002;
  double xerrlim = 0.002;
  double terrlim = 0.002;
  double opterrlim = 0;
  ErrorMeasure error_measure = ErrorMeasure::curvature;
  int enorm = 3;
  double error_weight = 0.1;
  double error_threshold = 0.3;
  double areaweight = 1;
  double oversplit = 0.2;
  double mergerr = -1;
  bool regrid = true;           ///< as selected
  bool regrid_in_force = true;  ///< a definition named REGRID overrides the selector
  int gridlimit = 10;
  int initgridlimit = 5;
  int cell_limit = 40000000;
  bool cellmerge = true;
  bool dbmerge = false;
  bool startupregrid = false;
  bool dtcheckall = false;
};

/// The zeros and negative values are replaced by `apply_derived_defaults` before meshing.
struct GridControls {
  int order = 3;  ///< as selected; `PDEData::order_in_force` is the one to use
  int ngrid = 0;
  int ngridx = 0;
  int ngridy = 0;
  int ngridz = 0;
  double gridarc = 0;  ///< degrees
  double aspect = 0;
  double grow2 = 0;  ///< also GROFAC
  double grow3 = 0;
  double curvature = -1;  ///< degrees
  double zcurvature = 1;
  double arcbreak = 0.6;
  double bend_fraction = 0.25;
  double bulgemin = 1e-6;
  double splitbulge = 0.05;
  double min_feature = 0;
  double sizechange = 0.3;
  double deadshare = 0;
  int option = 0;
  bool relax = true;
  int relax2 = 3;
  int relax3 = 3;
  bool curvegrid = true;
  bool curveall = false;
  bool automesh = true;
  bool meshcompress = true;
  bool proximity = true;
  bool regular_mesh = false;
  bool reject_facelink = true;
  bool sheetlinks = true;
  bool surftags = true;
  bool refineobj = true;
  bool tunnelobj = true;
  bool check_dup_regions = true;
  bool ghost_boundaries = false;
  bool individual_didcell = true;
  bool print_grid = false;  ///< PRINT(GRID)
};

struct MotionControls {
  bool moving = false;  ///< also raised by a variable that moves the mesh
  bool movejac = true;
  bool tmovej = false;
  bool meshswap = true;
  bool meshinsert = true;
  bool meshpurge = true;
  double growthtrigger = 1.1;
  double ratiotrigger = 5;
  double purgetrigger = 3;
  double reconnect = 0;
};

struct EquationControls {
  bool pointeqs = false;
  bool upwind = true;
  bool firstparts = false;
  bool cse = true;
  bool check_tables = true;
  bool usevolj = false;  ///< makes VOLJ a reserved word
};

struct TimeControls {
  double deltat = 0;  ///< the first step; with `fixdt`, every step
  bool fixdt = false;
  double starttime = 0;
  double endtime = 0;
  bool endtime_given = false;  ///< by the selector ENDTIME or the TIME range, even as 0
  int torder = 2;
  int tpower = 4;
  double tgrowth = 1.1220184543019633;
  double restart_dtcut = 0.01;
  bool explicit_steps = false;  ///< EXPLICIT
  /// Accepted, but the first steps are always solved: an explicit step there would move the
  /// time on and leave the solution where it was.
  bool explicit_startup = false;
  double smoothexplicit = 0.1;
  bool extrapolate = true;
  bool fullstep = false;
  bool smoothinit = false;
  double smoothinit_value = -1;
  bool triginit = false;
  bool oneinit = false;
  bool reinitialize = false;
};

struct StageControls {
  int modes = 0;  ///< positive in an eigenvalue problem
  int subspace = 0;
  int stages = 0;
  bool autostage = true;
  /// Each stage is parsed and meshed anew. Also raised by a domain that depends on the stage.
  bool stagegrid = false;
};

struct FontStyleBit {
  enum : int { italic = 2, bold = 4 };
};

struct PlotControls {
  int contourgrid = 101;
  int surfacegrid = 101;
  int vectorgrid = 71;
  int elevationgrid = 401;
  int exportgrid = 0;
  int cdfgrid = 101;
  int contours = 15;
  int loglimit = 15;
  int font_family = 0;  ///< 0 sans-serif, 1 serif, 2 fixed width
  int font_style = 0;   ///< `FontStyleBit`s
  int textsize = 35;
  int textsize2 = 42;
  int penwidth = 0;
  int colour_mode = 0;  ///< a `ColourMode`: MONO and GRAY choose grey, BLACK two colours
  bool thermal_colors = true;
  bool painted = false;
  bool paintgrid = true;
  bool paintregions = false;
  bool plotintegrate = true;
  int plotsplits = 0;
  int featureplot = kNoFeaturePlot;  ///< palette index of feature lines
  bool minmax = true;                ///< not NOMINMAX
  bool notags = false;
  bool notips = false;
  bool printmerge = false;
  bool preplot = true;
  bool doplotthreads = true;
  bool pauseplots = false;
  bool autohist = true;
  int history_limit = 100000;
  double history_window = 0;
  bool hardmonitor = false;
  int status_window = -1;
  int deadtime = 30000;
  int zoom_min_cells = 20;
  /// Display names of the three axes and of time, at 1 to 4.
  std::array<std::string, 5> axis_aliases;
};

struct OutputControls {
  bool cdfdouble = false;
  bool autotransfer = true;
  bool notify_done = false;
  bool busymon = false;
  int delay = 0;  ///< seconds between stages
  double control2 = 1.4142135623730951;
};

/// The levels of DEBUG(...) that belong to one job.
struct JobDebug {
  int bcs = 0, buildeq = 0, coupling = 0, exporter = 0, extra = 0, failmodes = 0, feat = 0;
  int grid2 = 0, grid3 = 0, history = 0, importer = 0, init = 0, loading = 0, measure = 0;
  int mesh = 0, mmx = 0, modes = 0, moving = 0, mxcond = 0, mxmodes = 0, periodics = 0, read = 0;
  int residual = 0, resolver = 0, sidewalls = 0, solve = 0, timedep = 0, upwind = 0, varwise = 0;
  bool divtrap = true;  ///< a division by zero is an error
};

/// All of them. A function that needs one group takes that group.
struct Controls : SolverControls,
                  NewtonControls,
                  ErrorControls,
                  GridControls,
                  MotionControls,
                  EquationControls,
                  TimeControls,
                  StageControls,
                  PlotControls,
                  OutputControls {
  JobDebug debug;
};

/// Controls that every job of the process shares; the last script to select one wins.
struct ProgramControls {
  std::atomic<int> splitnest = 2;
  std::atomic<double> excluderange = 0.5;
  std::atomic<bool> fallback = false;
  std::atomic<bool> frontcompress = true;
  std::atomic<bool> plotarcs = true;
};

inline ProgramControls program_controls;

}  // namespace quorvex
