#include "engine/problem/select.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <variant>

#include "baselib/linalg/column_matrix.h"
#include "baselib/linalg/sparse_cg.h"
#include "baselib/runtime/bstring.h"
#include "baselib/vectors/random.h"
#include "baselib/vectors/thread_threshold.h"
#include "engine/problem/pde_data.h"
#include "graphics/plot_style.h"

namespace quorvex {
namespace {

using C = Controls;
using Member = std::variant<bool C::*, int C::*, double C::*, ErrorMeasure C::*, StartVector C::*>;

/// A selector's number as an integer: truncated, and 0 when absurdly large.
int whole(double x) { return std::abs(x) < 1e9 ? static_cast<int>(x) : 0; }

void store(Controls& controls, const Member& member, double x) {
  std::visit(
      [&]<class T>(T C::*field) {
        if constexpr (std::is_same_v<T, double>) {
          controls.*field = x;
        } else {
          controls.*field = static_cast<T>(whole(x));
        }
      },
      member);
}

double load(const Controls& controls, const Member& member) {
  return std::visit([&](auto field) { return static_cast<double>(controls.*field); }, member);
}

/// Records the store of `x` into a member of `controls`, converted as `store` would.
void defer_store(LoadVector& list, Controls& controls, const Member& member, double x) {
  std::visit(
      [&]<class T>(T C::*field) {
        T* target = &(controls.*field);
        if constexpr (std::is_same_v<T, double>) {
          list.push_double(target, x);
        } else if constexpr (std::is_same_v<T, bool>) {
          list.push_flag(target, whole(x));
        } else {
          list.push_int(target, whole(x));
        }
      },
      member);
}

/// One item of a SELECT section, being applied. A flag's value is 1 or 0.
struct Item {
  PDEData& problem;
  Controls& c;
  SelectMode mode;
  double x;
  const TextLoc& where;

  int n() const { return whole(x); }
  bool on() const { return x != 0; }

  void defer(const Member& member, double value) const {
    DeferredSelects& lists = problem.selects;
    defer_store(lists.select_restore, c, member, load(c, member));
    defer_store(mode == SelectMode::script ? lists.select_script : lists.select_initial, c, member,
                value);
  }
  void prefer(bool stability) const {
    defer(&C::prefer_speed, !stability);
    for (bool C::*flag : {&C::prefer_stability, &C::rematrix, &C::stagger, &C::nrupfit})
      defer(flag, stability);
    defer(&C::newton_mode, stability ? 3 : 1);
  }
  void font_bit(int bit) const { c.font_style = on() ? c.font_style | bit : c.font_style & ~bit; }
};

/// A deferred selector is also the only kind that INITIAL SELECT takes, unless it is marked
/// analysed: that one is read when the equations are analysed, before any solve, so a value for the
/// initial equations alone could never take effect and is refused. Batch slaves inherit the
/// members of those marked so. Those marked not negative are the mesh growths and the arc angle:
/// below zero the cell size shrinks away from every feature, or each arc piece has to turn by
/// less than nothing, and the division of the boundary never ends.
enum Mark : unsigned { kDeferred = 1, kBatch = 2, kOpposite = 4, kNotNegative = 8, kAnalysed = 16 };
constexpr unsigned kBoth = kDeferred | kBatch;

constexpr int kSpectrum = static_cast<int>(ColourMode::spectrum);
constexpr int kGrey = static_cast<int>(ColourMode::grey);
constexpr int kTwoColours = static_cast<int>(ColourMode::two_colours);

using Action = void (*)(const Item&);

struct Selector {
  constexpr Selector(const char* name, Member member, unsigned marks = 0, int choice = -1)
      : name(name), member(member), marks(marks), choice(choice) {}
  constexpr Selector(const char* name, Action action, unsigned marks = 0)
      : name(name), action(action), marks(marks) {}
  /// A member whose value the action checks before it stores it.
  constexpr Selector(const char* name, Member member, Action action, unsigned marks)
      : name(name), member(member), action(action), marks(marks) {}

  std::string_view name;
  Member member{};
  Action action = nullptr;  ///< replaces the plain store into `member`
  unsigned marks;
  int choice = -1;  ///< stored whatever the item's value
};

// Codes of the Krylov solver's preconditioners.
enum : int { kNone, kDInv, kAtA, kBInv, kILU, kBLU, kSGS, kSAinv = 9, kNSAinv };

template <int kCode>
void approximate_inverse_flag(const Item& i) {
  i.defer(&C::precondition, kCode);
  i.c.droptol = 0.001;
}

template <int kCode>
void approximate_inverse_number(const Item& i) {
  i.c.precondition = kCode;
  i.c.droptol = i.x;
}

void band_preconditioner(const Item& i) {
  if (i.n() <= 0) return;
  i.c.precondition = kBLU;
  i.c.dense = true;
  i.c.droptol = i.n() == 1 ? 10 : i.n();
}

void stage_count(const Item& i) {
  i.c.stages = i.n();
  if (i.problem.stage_count_seen > 0 && i.problem.stage_count_seen < i.n())
    Parse_Error(i.where, "STAGE count conflicts with earlier definition");
}

/// The backward differences of the time steps are of order 1 to 3.
void time_order(const Item& i) {
  if (i.n() < 1 || i.n() > 3) Parse_Error(i.where, "TORDER must be 1, 2 or 3");
  i.c.torder = i.n();
}

/// The step grows by the error ratio to the power 1/TPOWER.
void time_power(const Item& i) {
  if (i.n() < 1) Parse_Error(i.where, "TPOWER must be at least 1");
  i.c.tpower = i.n();
}

void polynomial_order(const Item& i) {
  if (i.n() < 1 || i.n() > 3) Parse_Error(i.where, "Illegal Polynomial Order");
  i.c.order = i.n();
}

void merge_distance(const Item& i) {
  DomainSpec& d = i.problem.domain_spec;
  d.MERGEDIST = d.XMERGEDIST = d.YMERGEDIST = d.ZMERGEDIST = i.x;
}

/// The grey in which FEATUREPLOT ON draws features, in percent.
constexpr int kFeatureGrey = 50;

/// Names that older scripts give, refused in either form with the reason.
struct Retired {
  std::string_view name;
  const char* reason;
};
constexpr Retired kRetired[] = {
    {"NODELIMIT", "NODELIMIT has been replaced by CELL_LIMIT"},
    {"TCENTER", "TCENTER is no longer supported\nYour problem should run stably without it."},
};

/// The reason a retired name is refused, or null for any other name.
const char* retired_reason(std::string_view name) {
  for (const Retired& retired : kRetired)
    if (retired.name == name) return retired.reason;
  return nullptr;
}

// clang-format off
const Selector kNumbers[] = {
    {"DIRECTLIMIT", &C::direct_limit, kBoth},     {"DIRECT_LIMIT", &C::direct_limit, kBoth},
    {"NRUPDATE", &C::newton, kBoth},              {"LINUPDATE", &C::linupdate, kBoth},
    {"CHANGECLAMP", &C::changeclamp, kDeferred},  {"CHANGELIM", &C::changelim, kDeferred},
    {"NRMINSTEP", &C::nrminstep, kDeferred},      {"NRSLOPE", &C::nrslope, kDeferred},
    {"NEWTON", [](const Item& i) { i.defer(&C::newton, i.x); i.defer(&C::newton_mode, i.x); },
     kDeferred},

    {"ASPECT", &C::aspect, kBatch},               {"CONTOURGRID", &C::contourgrid, kBatch},
    {"CONTOURS", &C::contours, kBatch},           {"DEGRADECG", &C::degradecg, kBatch},
    {"ELEVATIONGRID", &C::elevationgrid, kBatch}, {"ENORM", &C::enorm, kBatch},
    {"ERROR_WEIGHT", &C::error_weight, kBatch},   {"ERROR_THRESHOLD", &C::error_threshold, kBatch},
    {"GRIDARC", &C::gridarc, kBatch | kNotNegative},
    {"GROFAC", &C::grow2, kBatch | kNotNegative},
    {"GROW2", &C::grow2, kBatch | kNotNegative},  {"GROW3", &C::grow3, kBatch | kNotNegative},
    {"ITERATE", &C::iterate, kBatch},             {"LOGLIMIT", &C::loglimit, kBatch},
    {"NGRID", &C::ngrid, kBatch},                 {"OVERSHOOT", &C::overshoot, kBatch},
    {"SURFACEGRID", &C::surfacegrid, kBatch},     {"TORDER", &C::torder, time_order, kBatch},
    {"UPFACTOR", &C::upfactor, kBatch},           {"VECTORGRID", &C::vectorgrid, kBatch},

    {"ARCBREAK", &C::arcbreak},                   {"AREAWEIGHT", &C::areaweight},
    {"BEND_FRACTION", &C::bend_fraction},         {"BOOSTK", &C::boostk},
    {"BULGEMIN", &C::bulgemin},                   {"CGABORT", &C::cgabort},
    {"CONTROL2", &C::control2},                   {"CURVATURE", &C::curvature},
    {"DEADSHARE", &C::deadshare},                 {"DEADTIME", &C::deadtime},
    {"DROPTOL", &C::droptol},                     {"EXPORTGRID", &C::exportgrid},
    {"FEATUREPLOT", &C::featureplot},             {"GRIDLIMIT", &C::gridlimit},
    {"GROWTHTRIGGER", &C::growthtrigger},         {"HISTORY_LIMIT", &C::history_limit},
    {"HISTORY_WINDOW", &C::history_window},       {"INITGRIDLIMIT", &C::initgridlimit},
    {"MERGERR", &C::mergerr},                     {"MIN_FEATURE", &C::min_feature},
    {"MODES", &C::modes},                         {"NGRIDX", &C::ngridx},
    {"NGRIDY", &C::ngridy},                       {"NGRIDZ", &C::ngridz},
    {"OPTERRLIM", &C::opterrlim},                 {"OPTION", &C::option},
    {"OVERSPLIT", &C::oversplit},                 {"PENWIDTH", &C::penwidth},
    {"PLOTSPLITS", &C::plotsplits},               {"PURGETRIGGER", &C::purgetrigger},
    {"RATIOTRIGGER", &C::ratiotrigger},           {"RECONNECT", &C::reconnect},
    {"RELAX2", &C::relax2},                       {"RELAX3", &C::relax3},
    {"RESOLVETYPE", &C::resolvetype},             {"RESTART_DTCUT", &C::restart_dtcut},
    {"SCALING", &C::scaling},                     {"SIZECHANGE", &C::sizechange},
    {"SMOOTHEXPLICIT", &C::smoothexplicit},       {"SPLITBULGE", &C::splitbulge},
    {"STARTTIME", &C::starttime},                 {"STATUS_WINDOW", &C::status_window},
    {"SUBSPACE", &C::subspace},                   {"TGROWTH", &C::tgrowth},
    {"TPOWER", &C::tpower, time_power, 0},        {"UPSCALE", &C::upscale},
    {"ZCURVATURE", &C::zcurvature},               {"USEVOLJ", &C::usevolj, 0, true},
    {"NOFEATUREPLOT", &C::featureplot, 0, kNoFeaturePlot},

    {"AIPRECON", approximate_inverse_number<kSAinv>},
    {"NSAIPRECON", approximate_inverse_number<kNSAinv>},
    {"BANDLU", band_preconditioner},
    {"ORDER", polynomial_order},
    {"STAGES", stage_count},
    {"MERGEDIST", merge_distance},
    {"XMERGEDIST", [](const Item& i) { i.problem.domain_spec.XMERGEDIST = i.x; }},
    {"YMERGEDIST", [](const Item& i) { i.problem.domain_spec.YMERGEDIST = i.x; }},
    {"ZMERGEDIST", [](const Item& i) { i.problem.domain_spec.ZMERGEDIST = i.x; }},
    {"FUZZDIST", [](const Item& i) { i.problem.domain_spec.FUZZDIST = i.x; }},
    {"FEATURE_INDUCTION", [](const Item& i) { i.problem.domain_spec.FEATURE_INDUCTION = i.n(); }},
    {"CELL_LIMIT", [](const Item& i) { i.c.cell_limit = std::min(i.c.cell_limit, i.n()); }},
    {"ENDTIME", [](const Item& i) { i.c.endtime = i.x; i.c.endtime_given = true; }},
    {"FIXDT", [](const Item& i) { i.c.deltat = i.x; i.c.fixdt = true; }},
    {"SMOOTHINIT", [](const Item& i) { i.c.smoothinit_value = i.x; i.c.smoothinit = true; }},
    {"FONT", [](const Item& i) { i.c.font_family = i.n() - 1; }},
    {"TEXTSIZE", [](const Item& i) { i.c.textsize = i.n(); i.c.textsize2 = i.n() + 7; }},
    {"THREADS", [](const Item& i) { i.problem.job.worker_count = i.n(); }},
    // The seed also fixes the process-wide generator (start vectors of the iterative solvers,
    // random fills), so that two runs seeded alike give the same numbers.
    {"RANDOM_SEED", [](const Item& i) {
       i.problem.job.random.seed(i.n());
       ranf_seed(i.n());
     }},
    {"MINTHREAD", [](const Item& i) { thread_threshold = vector_thread_threshold = i.n(); }},
    {"SPLITNEST", [](const Item& i) { program_controls.splitnest = i.n(); }},
    {"EXCLUDERANGE", [](const Item& i) { program_controls.excluderange = i.x; }},
    {"NODELIMIT", [](const Item& i) { Parse_Error(i.where, retired_reason("NODELIMIT")); }},
    {"TCENTER", [](const Item& i) { Parse_Error(i.where, retired_reason("TCENTER")); }},
};

const Selector kFlags[] = {
    {"DENSE", &C::dense, kDeferred},               {"NONLINEAR", &C::nonlinear, kDeferred},
    {"NONSYMMETRIC", &C::nonsymmetric, kDeferred}, {"RENORMALIZE", &C::renormalize, kDeferred},
    {"SYMMETRIZE", &C::symmetrize, kDeferred},     {"NRUPFIT", &C::nrupfit, kBoth},
    {"REMATRIX", &C::rematrix, kBoth},             {"UPWIND", &C::upwind, kBoth | kAnalysed},
    {"DIRECT", &C::direct, kBoth, true},           {"LAPACK", &C::direct, kBoth, true},
    {"NOPRECON", &C::precondition, kBoth, kNone},  {"DIPRECON", &C::precondition, kBoth, kDInv},
    {"ATAPRECON", &C::precondition, kBoth, kAtA},  {"BIPRECON", &C::precondition, kBoth, kBInv},
    {"ILUPRECON", &C::precondition, kBoth, kILU},  {"BLUPRECON", &C::precondition, kBoth, kBLU},
    {"SGSPRECON", &C::precondition, kBoth, kSGS},  {"PRECONDITION", &C::precondition, kBoth, kNone},
    {"ORTHOMIN", &C::method, kBoth, 0},            {"BICGSTAB", &C::method, kBoth, 1},
    {"LANCZOS", &C::method, kBoth, 2},             {"LANCZOS2", &C::method, kBoth, 3},
    {"VANDENBERG", &C::method, kBoth, 4},          {"PCG", &C::method, kBoth, 5},
    {"LSQR", &C::method, kBoth, 6},                {"MINRES", &C::method, kBoth, 7},
    {"MINRESQLP", &C::method, kBoth, 8},
    {"CG_COPY", &C::start_vector, kDeferred, int(StartVector::copy)},
    {"CG_RANDOM", &C::start_vector, kDeferred, int(StartVector::random)},
    {"CG_ONE", &C::start_vector, kDeferred, int(StartVector::one)},
    {"GALERKIN_ERROR", &C::error_measure, kBoth, int(ErrorMeasure::galerkin)},
    {"CURVATURE_ERROR", &C::error_measure, kBoth, int(ErrorMeasure::curvature)},
    {"AIPRECON", approximate_inverse_flag<kSAinv>, kDeferred},
    {"NSAIPRECON", approximate_inverse_flag<kNSAinv>, kDeferred},
    {"ICCG", [](const Item& i) { i.defer(&C::precondition, i.on() ? kILU : kBInv); }, kDeferred},
    {"PREFER_SPEED", [](const Item& i) { i.prefer(false); }, kDeferred},
    {"PREFER_STABILITY", [](const Item& i) { i.prefer(true); }, kDeferred},

    {"AUTOMESH", &C::automesh, kBatch},            {"AUTOTRANSFER", &C::autotransfer, kBatch},
    {"EXPLICIT", &C::explicit_steps, kBatch},      {"FULLBMATRIX", &C::fullbmatrix, kBatch},
    {"FORWARD_MATRIX", &C::forward_matrix, kBatch},{"NOTIPS", &C::notips, kBatch},
    {"PAINTED", &C::painted, kBatch},              {"PAINTGRID", &C::paintgrid, kBatch},
    {"PAINTREGIONS", &C::paintregions, kBatch},    {"RELAX", &C::relax, kBatch},
    {"STAGGER", &C::stagger, kBatch},              {"SIMPLEX", &C::order, kBatch, 1},
    {"QUADRATIC", &C::order, kBatch, 2},           {"CUBIC", &C::order, kBatch, 3},
    {"MONO", &C::colour_mode, kBatch, kGrey},      {"GRAY", &C::colour_mode, kBatch, kGrey},
    {"EXPLICIT_STARTUP", &C::explicit_startup, kBatch},

    {"AUTOHIST", &C::autohist},                    {"AUTOSTAGE", &C::autostage},
    {"BANDMIN", &C::bandmin},                      {"BLOCKMATRIX", &C::blockmatrix},
    {"BUSYMON", &C::busymon},                      {"BUSYMONITOR", &C::busymon},
    {"CDFDOUBLE", &C::cdfdouble},                  {"CELLMERGE", &C::cellmerge},
    {"CHECK_SS", &C::check_ss},                    {"SS_TIMECHECK", &C::check_ss},
    {"CHECK_DUP_REGIONS", &C::check_dup_regions},  {"CHECK_TABLES", &C::check_tables},
    {"CSE", &C::cse},                              {"CURVEALL", &C::curveall},
    {"CURVEGRID", &C::curvegrid},                  {"DBMERGE", &C::dbmerge},
    {"DOPLOTTHREADS", &C::doplotthreads},          {"DTCHECKALL", &C::dtcheckall},
    {"EISPACK", &C::eispack},                      {"EXTRAPOLATE", &C::extrapolate},
    {"FIRSTPARTS", &C::firstparts},                {"FIXDT", &C::fixdt},
    {"FULLSTEP", &C::fullstep},                    {"GHOST_BOUNDARIES", &C::ghost_boundaries},
    {"HARDMONITOR", &C::hardmonitor},              {"INDIVIDUAL_DIDCELL", &C::individual_didcell},
    {"MATRIXLABELS", &C::matrixlabels},            {"MESHCOMPRESS", &C::meshcompress},
    {"MESHINSERT", &C::meshinsert},                {"MESHPURGE", &C::meshpurge},
    {"MESHSWAP", &C::meshswap},                    {"MOVEJAC", &C::movejac},
    {"MOVING", &C::moving},                        {"NOTAGS", &C::notags},
    {"NOTIFY_DONE", &C::notify_done},              {"ONEINIT", &C::oneinit},
    {"PAUSEPLOTS", &C::pauseplots},                {"PLOTINTEGRATE", &C::plotintegrate},
    {"POINTEQS", &C::pointeqs},                    {"PREPLOT", &C::preplot},
    {"PRINTMERGE", &C::printmerge},                {"PROXIMITY", &C::proximity},
    {"REFINEOBJ", &C::refineobj},                  {"REGULAR_MESH", &C::regular_mesh},
    {"REINITIALIZE", &C::reinitialize},            {"REJECT_FACELINK", &C::reject_facelink},
    {"REORDER", &C::reorder},                      {"SCALERANGE", &C::scalerange},
    {"SHEETLINKS", &C::sheetlinks},                {"SMOOTHINIT", &C::smoothinit},
    {"STAGEGRID", &C::stagegrid},                  {"STARTUPREGRID", &C::startupregrid},
    {"SURFTAGS", &C::surftags},                    {"THERMAL_COLORS", &C::thermal_colors},
    {"TMOVEJ", &C::tmovej},                        {"TRIGINIT", &C::triginit},
    {"TUNNELOBJ", &C::tunnelobj},                  {"ZCURVATURE", &C::zcurvature},
    {"SERIF", &C::font_family, 0, 1},              {"SANSERIF", &C::font_family, 0, 0},
    {"USEVOLJ", &C::usevolj, 0, true},             {"NOMINMAX", &C::minmax, kOpposite},
    {"IMPLICIT_STARTUP", &C::explicit_startup, kOpposite},
    {"PAINTMATERIALS", &C::paintregions, kOpposite},
    {"SPECTRAL_COLORS", &C::thermal_colors, kOpposite},

    {"BOLD", [](const Item& i) { i.font_bit(FontStyleBit::bold); }},
    {"ITALIC", [](const Item& i) { i.font_bit(FontStyleBit::italic); }},
    {"BLACK", [](const Item& i) { i.c.colour_mode = i.on() ? kTwoColours : kSpectrum; }},
    {"FEATUREPLOT", [](const Item& i) { i.c.featureplot = i.on() ? kFeatureGrey : kNoFeaturePlot; }},
    {"SCALING", [](const Item& i) { i.c.scaling = i.on() ? kDefaultScaling : 0; }},
    {"REGRID", [](const Item& i) { i.c.regrid = i.on(); if (!i.on()) i.c.initgridlimit = 0; }},
    {"FALLBACK", [](const Item& i) { program_controls.fallback = i.on(); }},
    {"FRONTCOMPRESS", [](const Item& i) { program_controls.frontcompress = i.on(); }},
    {"PLOTARCS", [](const Item& i) { program_controls.plotarcs = i.on(); }},
    {"DEFAULT_LANCZOS", [](const Item&) { set_fallback_method(SparseCGMethod::lanczos); }},
    {"DEFAULT_LANCZOS2", [](const Item&) { set_fallback_method(SparseCGMethod::lanczos2); }},
};

/// Inherited by batch slaves too, though no row above stores into them plainly.
const Member kAlsoInherited[] = {&C::errlim_default, &C::errlim, &C::xerrlim, &C::terrlim,
                                 &C::newton_mode, &C::prefer_speed, &C::prefer_stability};
// clang-format on

/// False when the table has no such selector for the item's section.
bool apply_selector(std::span<const Selector> table, std::string_view name, const Item& item) {
  for (const Selector& selector : table) {
    if (selector.name != name) continue;
    const bool deferred = selector.marks & kDeferred;
    if (item.mode == SelectMode::initial && (!deferred || selector.marks & kAnalysed)) return false;
    const double value = selector.choice >= 0         ? selector.choice
                         : selector.marks & kOpposite ? !item.on()
                                                      : item.x;
    if (selector.action) {
      selector.action(item);
    } else if (deferred) {
      item.defer(selector.member, value);
    } else {
      if (selector.marks & kNotNegative && value < 0)
        Parse_Error(item.where, std::string(name) + " must not be negative");
      store(item.c, selector.member, value);
    }
    return true;
  }
  return false;
}

bool has_selector(std::span<const Selector> table, std::string_view name) {
  return std::ranges::any_of(table,
                             [&](const Selector& selector) { return selector.name == name; });
}

}  // namespace

void DeferredSelects::apply_script() const {
  select_restore.apply();
  select_script.apply();
}

void DeferredSelects::apply_initial() const { select_initial.apply(); }

void select_number(PDEData& problem, SelectMode mode, const std::string& name, double value,
                   const TextLoc& where) {
  if (apply_selector(kNumbers, name, {problem, problem.controls, mode, value, where})) return;
  const std::string message = "Undefined Selector: " + name + "\n";
  problem.job.log.write(message + "\n");
  // The name is right and only its value is of the wrong sort (INITIAL SELECT refuses most names
  // of either sort).
  if (mode == SelectMode::script && has_selector(kFlags, name))
    Parse_Error(where, message, name + " is switched ON or OFF, not set to a number.");
  Parse_Error(where, message);
}

void select_flag(PDEData& problem, SelectMode mode, const std::string& name, bool on,
                 const TextLoc& where) {
  // PRECONDITION can only be switched off: ON would not say which one.
  const bool meaningless = name == "PRECONDITION" && on;
  const Item item{problem, problem.controls, mode, on ? 1.0 : 0.0, where};
  if (!meaningless && apply_selector(kFlags, name, item)) return;
  problem.job.log.write("BAD SELECT: " + name + "\n");
  // A retired name is no number either: its reason tells what to do instead.
  if (const char* reason = retired_reason(name); mode == SelectMode::script && reason)
    Parse_Error(where, "Undefined SELECTOR", std::string("\n") + reason);
  if (mode == SelectMode::script && !meaningless && has_selector(kNumbers, name))
    Parse_Error(where, "Undefined SELECTOR",
                "\n" + name + " is set to a number, not switched ON or OFF.");
  Parse_Error(where, "Undefined SELECTOR");
}

void namedfont(PlotControls& controls, const std::string& font) {
  static constexpr const char* kFonts[] = {"Arial", "Times", "Courier"};
  for (int code = 0; code < std::ssize(kFonts); ++code)
    if (equal_nocase(font, kFonts[code])) controls.font_family = code;
}

void select_alias(PlotControls& controls, const std::string& axis, std::string text) {
  const std::size_t place = std::string_view("XYZT").find(axis);
  if (axis.size() == 1 && place != std::string_view::npos)
    controls.axis_aliases[place + 1] = std::move(text);
}

void select_print(PDEData& problem, const std::string& name) {
  Controls& c = problem.controls;
  if (name == "MATRIX" || name == "MATRIX15") {
    c.print_matrix = true;
    c.print_matrix_width = name == "MATRIX" ? 10 : 16;
  } else if (name == "GRID" || name == "MESH") {
    c.print_grid = true;
  } else {
    problem.job.log.write("BAD PRINT: " + name + "\n");
  }
}

void batch_presets(Controls& controls, const Controls& master) {
  const auto inherit = [&](const Member& member) {
    std::visit([&](auto field) { controls.*field = master.*field; }, member);
  };
  for (const auto table : {std::span<const Selector>(kNumbers), std::span<const Selector>(kFlags)})
    for (const Selector& selector : table)
      if (selector.marks & kBatch) inherit(selector.member);
  for (const Member& member : kAlsoInherited) inherit(member);
}

}  // namespace quorvex
