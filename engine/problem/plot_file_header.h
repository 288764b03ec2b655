// What a run writes to its plot file around the pictures themselves.
#pragma once

#include "engine/problem/pde_data.h"

namespace quorvex::pdedata {

// Both do nothing while the job's plot stream is closed.

/// Once per run, after the plots have their slots.
void put_header(const PDEData& problem);
/// Before each group of `count` plots.
void put_group(const PDEData& problem, int count);

}  // namespace quorvex::pdedata
