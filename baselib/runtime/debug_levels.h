// The diagnostic levels of a script's DEBUG(...) that all jobs of the process share.
#pragma once

#include <atomic>

namespace quorvex {

enum class DebugTopic {
  // clang-format off
  domain, drawing, drawlist, edges, elements, evaluator, faces, fflush, finder, fitting, formulas,
  grid2, grid3, joints, linkcheck, linkhalt, linkmovie, locator, modifier, parser, periodics,
  playlist, plot, plotbase, plotframe, plotgrid, plotrefine, refine, relax, sainv, showadvance,
  showencroach, showface, showmerge, showreconnect, showregion, showreject, showrelax, showsplits,
  showvertex, showvertex2, sparsecg, sparsemx, specialtest, surfaceplot, symtab, table, textin,
  transfer, treelocators, trees, varbles, varsets, count,
  // clang-format on
};

namespace detail {
inline constinit std::atomic<int> debug_levels[static_cast<int>(DebugTopic::count)] = {};
}

inline int debug_level(DebugTopic topic) {
  return detail::debug_levels[static_cast<int>(topic)].load(std::memory_order_relaxed);
}
inline void set_debug_level(DebugTopic topic, int level) {
  detail::debug_levels[static_cast<int>(topic)] = level;
}

}  // namespace quorvex
