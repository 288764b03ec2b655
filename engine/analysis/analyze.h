#pragma once

#include "engine/problem/pde_data.h"

namespace quorvex {

/// Builds the trees that assembly, FITs, initial values and plots evaluate, for each compartment of
/// the built domain, and lists them in the thread's output file. It leaves the parsed trees as they
/// are, so it can run again at each stage.
void analyze_eq(PDEData& problem);

}  // namespace quorvex
