// The status lines of a run. Each report replaces them all, and is cheap enough for every step.
#pragma once

#include "engine/problem/pde_data.h"

namespace quorvex::pdedata {

void ss_status(const PDEData& problem);
void tr_status(const PDEData& problem);
void eig_status(const PDEData& problem);
/// The one that suits the problem.
void do_status(const PDEData& problem);

/// The `StatusItem`s that suit the problem.
unsigned status_items(const PDEData& problem);

}  // namespace quorvex::pdedata
