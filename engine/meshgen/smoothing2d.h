// The improvement of a new mesh of triangles, before it has side lists.
#pragma once

#include "engine/meshgen/local_spacing.h"

namespace quorvex {

/// The values of SELECT RELAX2 and RELAX3.
struct RelaxKind {
  enum : int { stretch = 1, relax = 2, minimise = 3 };
};

/// Moves the interior nodes, then splits long triangles and swaps diagonals, in at most five
/// passes. `spacings` holds that of region r at r - 1. Regions that copy another surface are left
/// alone, and a mesh without a domain is only smoothed. Returns the number of splits and swaps.
int relax_hooks(CompMesh& mesh, int kind, const std::vector<LocalSpacing>& spacings);

}  // namespace quorvex
