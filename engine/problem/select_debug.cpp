#include <string_view>

#include "baselib/runtime/debug_levels.h"
#include "baselib/runtime/thread_context.h"
#include "engine/problem/pde_data.h"

namespace quorvex {
namespace {

using J = JobDebug;
using T = DebugTopic;

// A name may stand in both tables, and in one of them more than once.
// clang-format off
constexpr std::pair<std::string_view, int J::*> kJobLevels[] = {
    {"BCS", &J::bcs}, {"BUILDEQ", &J::buildeq}, {"COUPLING", &J::coupling},
    {"EXPORT", &J::exporter}, {"EXPORTER", &J::exporter}, {"EXTRA", &J::extra},
    {"FAILMODES", &J::failmodes}, {"FEAT", &J::feat}, {"GRID", &J::grid2}, {"GRID", &J::grid3},
    {"GRID2", &J::grid2}, {"GRID3", &J::grid3}, {"HISTORY", &J::history},
    {"IMPORTER", &J::importer}, {"INIT", &J::init}, {"LOADING", &J::loading},
    {"MEASURE", &J::measure}, {"MESH", &J::mesh}, {"MMX", &J::mmx}, {"MODES", &J::modes},
    {"MOVING", &J::moving}, {"MXCOND", &J::mxcond}, {"MXMODES", &J::mxmodes},
    {"PERIODICS", &J::periodics}, {"READ", &J::read}, {"RESIDUAL", &J::residual},
    {"RESOLVER", &J::resolver}, {"SIDEWALLS", &J::sidewalls}, {"SOLVE", &J::solve},
    {"TIMEDEP", &J::timedep}, {"UPWIND", &J::upwind}, {"VARWISE", &J::varwise},
};

constexpr std::pair<std::string_view, T> kSharedLevels[] = {
    {"DOMAIN", T::domain}, {"DRAWING", T::drawing}, {"DRAWLIST", T::drawlist}, {"EDGES", T::edges},
    {"ELEMENTS", T::elements}, {"EVALUATOR", T::evaluator}, {"TREEVAL", T::evaluator},
    {"FACES", T::faces}, {"FFLUSH", T::fflush}, {"FINDER", T::finder}, {"FITTING", T::fitting},
    {"FORMULAS", T::formulas}, {"GRID", T::grid2}, {"GRID", T::grid3}, {"GRID2", T::grid2},
    {"GRID3", T::grid3}, {"JOINTS", T::joints}, {"LINKCHECK", T::linkcheck},
    {"LINKHALT", T::linkhalt}, {"LINKMOVIE", T::linkmovie}, {"LOCATOR", T::locator},
    {"MODIFIER", T::modifier}, {"TREEMODS", T::modifier}, {"PARSER", T::parser},
    {"PERIODICS", T::periodics}, {"PLAYLIST", T::playlist}, {"PLOT", T::plot},
    {"PLOT", T::plotbase}, {"PLOT", T::plotgrid}, {"PLOTBASE", T::plotbase},
    {"PLOTFRAME", T::plotframe}, {"PLOTGRID", T::plotbase}, {"PLOTGRID", T::plotgrid},
    {"PLOTREFINE", T::plotrefine}, {"REFINE", T::refine}, {"RELAX", T::relax}, {"SAINV", T::sainv},
    {"SHOWADVANCE", T::showadvance}, {"SHOWENCROACH", T::showencroach}, {"SHOWFACE", T::showface},
    {"SHOWMERGE", T::showmerge}, {"SHOWRECONNECT", T::showreconnect}, {"SHOWREGION", T::showregion},
    {"SHOWREJECT", T::showreject}, {"SHOWRELAX", T::showrelax}, {"SHOWSPLITS", T::showsplits},
    {"SHOWVERTEX", T::showvertex}, {"SHOWVERTEX2", T::showvertex2}, {"SPARSECG", T::sparsecg},
    {"SPARSEMX", T::sparsemx}, {"SPECIALTEST", T::specialtest}, {"SURFACEPLOT", T::surfaceplot},
    {"SYMTAB", T::symtab}, {"TABLE", T::table}, {"TEXTIN", T::textin}, {"TRANSFER", T::transfer},
    {"XFER", T::transfer}, {"TREELOCATORS", T::treelocators}, {"TREES", T::trees},
    {"VARBLES", T::varbles}, {"VARSETS", T::varsets},
};
// clang-format on

}  // namespace

void select_debug(PDEData& problem, const std::string& name, int level, const TextLoc& where) {
  // The mesher's display levels are cell or node numbers; all others fit in a byte.
  if (!name.starts_with("SHOW")) level &= 0xff;
  if (name == "LINKMOVIE" || name == "LINKHALT") level = 1;

  JobDebug& debug = problem.controls.debug;
  bool known = name == "DIVTRAP" || name == "TIMING";
  if (name == "DIVTRAP") debug.divtrap = level != 0;
  if (name == "TIMING") timing_flag = level != 0;
  for (const auto& [item, member] : kJobLevels) {
    if (item == name) debug.*member = level;
    known |= item == name;
  }
  for (const auto& [item, topic] : kSharedLevels) {
    if (item == name) set_debug_level(topic, level);
    known |= item == name;
  }
  if (known) return;
  problem.job.log.write("BAD DEBUG: " + name + "\n");
  Parse_Error(where, "BAD DEBUG FLAG");
}

}  // namespace quorvex
