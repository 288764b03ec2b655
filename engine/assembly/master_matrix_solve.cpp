// Solving the global system, directly or by iteration.

#include "engine/assembly/lapack.h"

#include "baselib/runtime/date_time.h"
#include "baselib/runtime/debug_log.h"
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

SparseCGBlocks MasterMatrix::solver_blocks(NVector& sizes) const {
  sizes.clear();
  for (int i = 1; i <= nM; ++i) {
    if (settings.node_blocks && i > 1 && coefficient_list[i] == coefficient_list[i - 1])
      ++sizes.back();
    else
      sizes.push(1);
  }
  SparseCGBlocks blocks{.block_map = &sizes};
  if (nG > 0) sizes.push(nG);
  if (nK > 0) {
    blocks.constraint_block = sizes.push(nK);
    blocks.constraint_row = k_start();
  }
  const auto [least, most] = std::minmax_element(sizes.begin(), sizes.end());
  blocks.block_width = *most;
  blocks.block_size = *least == *most ? *most : 0;
  return blocks;
}

void MasterMatrix::set_solver_blocks() { solver_.set_blocks(solver_blocks(block_sizes_)); }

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

void MasterMatrix::prepare_solver() {
  if (std::exchange(matrix_changed_, false)) {
    // The scaling's pass has attached the matrix, with the copies made of its values.
    if (!std::exchange(solver_refreshed_, false)) solver_.set_matrix(system, "Tmx");
    solver_.set_symmetry(symmetric);
    set_solver_blocks();
    choose_method(solver_, static_cast<SparseCGPrecon>(settings.precondition));
  } else {
    // Every change of the values goes through the loading or the scaling, which mark it.
    solver_.matrix_unchanged();
  }
}

bool MasterMatrix::solve_iterative() {
  prepare_solver();
  // The multipliers of constraints stay out of the convergence measure.
  const auto iterate = [&](int limit) {
    set_limits(solver_, k_start(), limit);
    const bool converged = solver_.cg(u, rhs);
    label = solver_.label;
    iterations = solver_.iterations;
    return converged;
  };
  if (iterate(settings.iteration_limit)) return true;
  if (!fallback_ || solver_.result == SparseCGResult::iteration_limit) return false;

  if (solver_.method == SparseCGMethod::lanczos || solver_.method == SparseCGMethod::lanczos2) {
    settings.method = static_cast<int>(SparseCGMethod::vandenberg);
    solver_.set_method(SparseCGMethod::vandenberg);
    if (iterate(4 * settings.iteration_limit)) return true;
  }
  solver_.ApplyPrecon(u, rhs);
  // The caller takes this for a solution, so the run must say that it is none.
  const std::string line = trial_line(
      "***** Solver Failed to Converge! FALLBACK goes on with an approximate solution.\n", job_);
  print_to(thread_context().out, "%s", line.c_str());
  job_.log.log_report(line);
  ++job_.fallback_solves;
  job_.mark_solve_failed();
  return true;
}

namespace {

/// Methods whose solves share nothing but the matrix and draw no random numbers.
bool goes_side_by_side(SparseCGMethod method) {
  return needs_symmetry(method) || method == SparseCGMethod::pcg;
}

}  // namespace

void MasterMatrix::build_lanes() {
  lane_matrix_ = system;
  const SparseCGBlocks blocks = solver_blocks(lane_blocks_);
  lanes_.clear();
  for (int worker = 1; worker <= worker_count(job_.pool); ++worker) {
    SparseCG& lane = *lanes_.emplace_back(std::make_unique<SparseCG>());
    lane.set_matrix(lane_matrix_, "Tmx");
    lane.set_symmetry(symmetric);
    lane.set_blocks(blocks);
    choose_method(lane, static_cast<SparseCGPrecon>(settings.precondition));
  }
  // Every lane resolves the same method; the first tells which.
  lanes_[0]->initialize();
  lanes_usable_ = goes_side_by_side(lanes_[0]->method);
}

bool MasterMatrix::can_solve_each(int count) {
  // A lane holds the packed matrix and the factors of its preconditioner, some 24 bytes an entry;
  // beyond this budget for all of them the memory would cost more than the speed is worth. Solves
  // in lockstep hold at most fourteen vectors each: the solution, the scaled right-hand side, four
  // of the iteration, two of its final check, two of the shared passes and the three that the
  // iteration keeps on lanes.
  constexpr double kLaneBytes = 24, kLockstepBytes = 14 * sizeof(double), kLanesBudget = 1 << 30;
  const int workers = worker_count(job_.pool);
  if (count < 2 || nT == 0 || settings.direct || settings.want_modes || settings.want_condition)
    return false;
  if (workers == 1) {
    if (kLockstepBytes * nT * count > kLanesBudget) return false;
    prepare_solver();
    return solver_.solves_together();
  }
  if (kLaneBytes * static_cast<double>(system.entry_count()) * workers +
          kLockstepBytes * nT * count >
      kLanesBudget)
    return false;
  // A pool of more workers than the lanes were built for needs a solver for each.
  if (std::exchange(lanes_changed_, false) || std::ssize(lanes_) < workers) build_lanes();
  return lanes_usable_;
}

namespace {

/// The line that a solver writes at the end of a solve.
std::string final_line(const SparseCG& solver, const SparseCGOutcome& outcome, std::uint32_t ms) {
  std::string line =
      format_text("%s FINAL ITERATION %d of %d RNORM=%g XNORM=%g Flag=%d\n", solver.label.c_str(),
                  outcome.iterations, solver.limits().max_iterations, outcome.r_norm,
                  outcome.x_norm, static_cast<int>(outcome.result));
  if (timing_flag) line += format_text("Timing: CG Solver ms=%d\n", ms);
  return line;
}

}  // namespace

std::vector<MasterMatrix::SideSolve> MasterMatrix::solve_each(std::span<const DVector> rhs_list) {
  TraceScope trace{"MasterMatrix::solve_each"};
  const int count = static_cast<int>(rhs_list.size());
  if (!can_solve_each(count)) return {};

  std::vector<DVector> solutions(count);
  std::vector<SparseCGOutcome> outcomes(count);
  std::vector<std::string> finals(count);
  // A group of right-hand sides runs in lockstep on one solver, or one by one where the method
  // cannot share its passes. A group of one is solved alone: the lone product's extended sums are
  // faster on one vector than the lanes' sums, though they can end in other last bits.
  const auto solve_group = [&](SparseCG& solver, ServiceThreadVector* pool, int first, int last) {
    set_limits(solver, k_start(), settings.iteration_limit);
    solver.set_thread_pool(pool);
    solver.print_final = false;
    const std::uint32_t start = elapsed_ms(0);
    const auto span = [&](auto& all) { return std::span(all).subspan(first, last - first); };
    if (last - first > 1 && solver.solves_together()) {
      std::ranges::copy(solver.cg_each(span(solutions), span(rhs_list)), outcomes.begin() + first);
    } else {
      for (int i = first; i < last; ++i) {
        solver.cg(solutions[i], rhs_list[i]);
        outcomes[i] = {solver.result, solver.iterations, solver.r0_norm, solver.r_norm,
                       solver.x_norm};
      }
    }
    for (int i = first; i < last; ++i)
      finals[i] = final_line(solver, outcomes[i], elapsed_ms(start));
    if (last == count) {
      label = solver.label;
      iterations = solver.iterations;
    }
  };

  const int workers = worker_count(job_.pool);
  if (workers == 1) {
    prepare_solver();
    solve_group(solver_, job_.pool, 0, count);
  } else {
    // In groups of as many as it takes to give every worker at most one: the product's sums run
    // on vector instructions across a group's lanes, so that a group of two costs less than two
    // solves one after the other.
    const int size = (count + workers - 1) / workers;
    job_.pool->sequential_service((count + size - 1) / size, "MasterMatrix::solve_each",
                                  [&](int group, int, int worker) {
                                    solve_group(*lanes_[worker - 1], nullptr, (group - 1) * size,
                                                std::min(count, group * size));
                                  });
  }
  // In the order of the right-hand sides, as one solver would have written them.
  for (const std::string& line : finals) std::fputs(line.c_str(), thread_context().out);
  std::vector<SideSolve> solved(count);
  for (int i = 0; i < count; ++i)
    solved[i] = {std::move(solutions[i]), outcomes[i].result == SparseCGResult::converged};
  return solved;
}

}  // namespace quorvex
