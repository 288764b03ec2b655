#include "engine/problem/plot_file_header.h"

#include <algorithm>

#include "graphics/plot_file.h"

namespace quorvex::pdedata {
namespace {

/// The file has 16 bits for a stage; an optimisation runs with far more.
int stage_field(int stages) { return std::clamp(stages, 0, 0xffff); }

}  // namespace

void put_header(const PDEData& problem) {
  if (!problem.job.plot_stream.is_open()) return;
  quorvex::put_header(problem.job.plot_stream, {.name = problem.header_line,
                                                .panes = problem.slot_count,
                                                .modes = problem.controls.modes,
                                                .time_dependent = problem.time_dependent,
                                                .stages = stage_field(problem.controls.stages)});
}

void put_group(const PDEData& problem, int count) {
  if (!problem.job.plot_stream.is_open()) return;
  quorvex::put_group(problem.job.plot_stream,
                     {.nodes = problem.mesh.live_nodes(),
                      .cells = problem.mesh.live_cells(),
                      .error = problem.rms_error,
                      .time = problem.current_time(),
                      .step = problem.cycle,
                      .seconds = problem.job.elapsed_seconds(),
                      .stage = problem.controls.stages > 0 ? stage_field(problem.stage) : 0,
                      .grid = problem.grid_number,
                      .plots = count});
}

}  // namespace quorvex::pdedata
