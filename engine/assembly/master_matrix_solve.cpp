// Solving the global system, directly or by iteration.

#include "engine/assembly/lapack.h"

#include "baselib/runtime/date_time.h"
#include "baselib/runtime/trace.h"
#include "engine/assembly/master_matrix.h"
#include "engine/host/front_end.h"
#include "engine/host/launch_options.h"

namespace quorvex {

bool MasterMatrix::solve(bool dump, int digits) {
  TraceScope trace{"MasterMatrix::solve"};
  std::FILE* log = thread_context().out;
  if (dump) {
    system.set_print_digits(digits);
    dump_matrix(log, "Matrix", "**");
    dump_rhs(log, "RHS", '*');
  }
  u.fill(0);
  iterations = 0;
  if (nT == 0) return true;
  if (settings.direct || settings.want_modes || settings.want_condition)
    if (const auto set_threads = lapack::routines().set_num_threads)
      set_threads(worker_count(job_.pool));
  if (settings.want_modes) show_modes(log, "Modes");
  if (settings.want_condition) show_condition(log, "Condition");
  if (boundary_failed_) {
    label = b_solver_.label;
    return false;
  }
  if (settings.direct) {
    std::fprintf(log, "Direct size=%d Limit=%d\n", nT, settings.direct_limit);
    if (nT < settings.direct_limit) return solve_direct();
    if (!std::exchange(limit_warned_, true) && !launch_options().no_dialogs)
      front_end().continuedlg("Error",
                              "Problem size exceeds DIRECT_LIMIT. Using iterative solver.");
  }
  return solve_iterative();
}

std::vector<double> MasterMatrix::exploded() const {
  const std::size_t n = nT;
  std::vector<double> dense(n * n);
  for (int i = 1; i <= nT; ++i) {
    const LDVector& row = system.row(i);
    for (int k = 1; k <= row.len; ++k) dense[(row.keys[k] - 1) * n + i - 1] = row.values[k];
  }
  return dense;
}

bool MasterMatrix::solve_direct() {
  TraceScope trace{"MasterMatrix::solve_direct"};
  std::FILE* log = thread_context().out;
  label = "Direct";
  system.progress_start("Solve Direct", nT);
  int start = elapsed_ms(0);
  std::vector<double> dense = exploded();
  if (timing_flag) std::fprintf(log, "Timing: Explode Tmx time=%d ms\n", elapsed_ms(start));

  start = elapsed_ms(0);
  u = rhs;
  std::vector<lapack_int> pivots(nT);
  const bool solved = lapack::routines().dgesv(LAPACK_COL_MAJOR, nT, 1, dense.data(), nT,
                                               pivots.data(), u.begin(), nT) == 0;
  if (!solved) u.fill(0);
  if (timing_flag) std::fprintf(log, "Timing: Solve Direct Tmx time=%d ms\n", elapsed_ms(start));
  return solved;
}

void MasterMatrix::set_solver_blocks() {
  block_sizes_.clear();
  for (int i = 1; i <= nM; ++i) {
    if (settings.node_blocks && i > 1 && coefficient_list[i] == coefficient_list[i - 1])
      ++block_sizes_.back();
    else
      block_sizes_.push(1);
  }
  SparseCGBlocks blocks{.block_map = &block_sizes_};
  if (nG > 0) block_sizes_.push(nG);
  if (nK > 0) {
    blocks.constraint_block = block_sizes_.push(nK);
    blocks.constraint_row = k_start();
  }
  const auto [least, most] = std::minmax_element(block_sizes_.begin(), block_sizes_.end());
  blocks.block_width = *most;
  blocks.block_size = *least == *most ? *most : 0;
  solver_.set_blocks(blocks);
}

void MasterMatrix::choose_method(SparseCG& solver, SparseCGPrecon precon) const {
  solver.set_method(static_cast<SparseCGMethod>(settings.method),
                    static_cast<SparseCGStart>(settings.start_vector));
  solver.set_preconditioner(precon, settings.droptol);
}

void MasterMatrix::set_limits(SparseCG& solver, int norm_length, int limit) const {
  solver.set_limits({.tolerance = settings.tolerance,
                     .max_iterations = limit,
                     .window = norm_length,
                     .abs_tolerance = settings.abs_tolerance});
  solver.set_thread_pool(job_.pool);
  solver.divergence_factor = settings.cgabort;
  solver.print_final = true;
}

bool MasterMatrix::solve_iterative() {
  if (std::exchange(matrix_changed_, false)) {
    solver_.set_matrix(system, "Tmx");
    solver_.set_symmetry(symmetric);
    set_solver_blocks();
    choose_method(solver_, static_cast<SparseCGPrecon>(settings.precondition));
  }
  // The multipliers of constraints stay out of the convergence measure.
  const auto iterate = [&](int limit) {
    set_limits(solver_, k_start(), limit);
    const bool converged = solver_.cg(u, rhs);
    label = solver_.label;
    iterations = solver_.iterations;
    return converged;
  };
  if (iterate(settings.iteration_limit)) return true;
  if (!program_controls.fallback || solver_.result == SparseCGResult::iteration_limit) return false;

  if (solver_.method == SparseCGMethod::lanczos || solver_.method == SparseCGMethod::lanczos2) {
    settings.method = static_cast<int>(SparseCGMethod::vandenberg);
    solver_.set_method(SparseCGMethod::vandenberg);
    if (iterate(4 * settings.iteration_limit)) return true;
  }
  ++failures;
  solver_.ApplyPrecon(u, rhs);
  return true;
}

}  // namespace quorvex
