// Time-dependent problems: start-up, then one controlled step per cycle with its plots, monitors,
// histories and regridding, from STARTTIME to ENDTIME.
#pragma once

#include "engine/solve/time_step.h"

namespace quorvex::timsolve {

/// Runs the problem through its time range from its current solution. Returns false when a stop
/// request ended the run; a HALT condition ends it normally.
bool evolve(PDEData& problem, SolveHooks& hooks);

/// The earliest plot time after t, or ENDTIME when no scheduled time comes earlier.
double next_plot_time(const PDEData& problem, double t);

/// The earliest time after t + `tolerance` on which a step has to end: a plot, critical or export
/// time, or ENDTIME.
double next_landing(const PDEData& problem, double t, double tolerance);

/// Draws the groups that are due at time `at` (`cycle`, the step `dt`); with `monitors_only`, all
/// the MONITORS and nothing else.
void showplots(TimeRun& run, int cycle, bool monitors_only, double at, double dt);

}  // namespace quorvex::timsolve
