// Eliminating the value conditions from the global system, and scaling it.

#include <cmath>

#include "baselib/runtime/date_time.h"
#include "baselib/runtime/trace.h"
#include "engine/assembly/master_matrix.h"

namespace quorvex {
namespace {

constexpr double kSymmetryTolerance = 1e-6;

double scale_by_digit(int digit, double magnitude, double diagonal, const char* complaint) {
  switch (digit) {
    case 0: return 1;
    case 1: return std::sqrt(magnitude);
    case 2: return magnitude;
    case 3: return std::sqrt(magnitude / std::abs(diagonal));
    case 4: return magnitude / std::abs(diagonal);
    default: trap(complaint);
  }
}

/// Gauss-Seidel sweeps until nothing changes. Plain value conditions on hierarchical bases give a
/// matrix that is triangular by levels, which this solves exactly in one sweep per level.
bool solve_by_sweeps(const SparseMatrix& matrix, DVector& x, const DVector& b) {
  constexpr int kMostSweeps = 8;
  x.create(b.size());
  for (int sweep = 0; sweep < kMostSweeps; ++sweep) {
    bool changed = false;
    for (int i = 1; i <= b.size(); ++i) {
      const LDVector& row = matrix.row(i);
      double rest = b[i], diagonal = 0;
      for (int k = 1; k <= row.len; ++k) {
        if (row.keys[k] == i)
          diagonal = row.values[k];
        else
          rest -= row.values[k] * x[row.keys[k]];
      }
      const double value = rest / diagonal;
      if (!std::isfinite(value)) return false;
      changed |= std::exchange(x[i], value) != value;
    }
    if (!changed) return true;
  }
  return false;
}

}  // namespace

bool MasterMatrix::boundary_rows_coupled() const {
  for (int i = nI + 1; i <= nM; ++i) {
    const LDVector& row = system.row(i);
    for (int k = 1; k <= row.len && row.keys[k] <= nI; ++k)
      if (row.values[k] != 0) return true;
  }
  return false;
}

void MasterMatrix::reduce() {
  TraceScope trace{"MasterMatrix::reduce"};
  may_be_symmetric_ = nI == 0 || system.check_symmetry(1, nI, kSymmetryTolerance, job_.pool);
  reduced =
      may_be_symmetric_ && nB > 0 && nT == nM && !settings.fullbmatrix && !boundary_rows_coupled();
  if (!reduced) return;

  int start = elapsed_ms(0);
  const auto timed = [&](const char* step) {
    if (timing_flag) std::fprintf(thread_context().out, "Timing: %s %d\n", step, elapsed_ms(start));
    start = elapsed_ms(0);
  };
  system.split_off_block(ib_, 1, nI + 1, nI, nB);
  timed("extract IB");
  system.split_off_block(bb_, nI + 1, nI + 1, nB, nB);
  timed("extract BB");
  for (int i = nI + 1; i <= nM; ++i) system.set_identity_row(i);
  timed("clear rowcol");
  symmetrized_ =
      settings.symmetrize && !system.check_symmetry(1, nI, kSymmetryTolerance, job_.pool);
  if (symmetrized_) system.split_symmetric(antisymmetric_);
}

bool MasterMatrix::solve_boundary() {
  if (!reduced) return true;
  TraceScope trace{"MasterMatrix::solve_boundary"};
  const DVectorRef rhs_B{rhs.begin() + nI, nB};
  DVector u_B, effect;
  if (!solve_by_sweeps(bb_, u_B, rhs_B)) {
    b_solver_.set_matrix(bb_, "BBmx");
    choose_method(b_solver_, SparseCGPrecon::dinv);
    set_limits(b_solver_, 0, settings.iteration_limit);
    boundary_failed_ = !b_solver_.cg(u_B, rhs_B);
    if (boundary_failed_) return false;
  }
  ib_.mv(effect, u_B, job_.pool);
  for (int i = 1; i <= nI; ++i) rhs[i] -= effect[i];
  std::copy(u_B.begin(), u_B.end(), rhs.begin() + nI);
  return true;
}

void MasterMatrix::scale_factors(const DVector& magnitudes, const DVector& signed_diagonal,
                                 int selector, const SparseMatrix* unscaled) {
  TraceScope trace{"MasterMatrix::scale_factors"};
  const SparseMatrix& matrix = unscaled ? *unscaled : system;
  const int variables = unknown_map.size();
  DVector left(variables), right(variables);
  for (int v = 1; v <= variables; ++v) {
    const double size = v <= magnitudes.size() && magnitudes[v] > 0 ? magnitudes[v] : 1;
    const double diagonal = signed_diagonal[v];
    right[v] = scale_by_digit(selector % 10, size, diagonal, "Illegal right scaling selector");
    left[v] = scale_by_digit(selector / 10, size, diagonal, "Illegal left scaling selector");
    if (diagonal < 0) left[v] = -left[v];
  }

  row_factors.resize(nT);
  column_factors.resize(nT);
  for (int i = 1; i <= nM; ++i) {
    const int v = variable_list[i];
    column_factors[i] = right[v];
    row_factors[i] = i <= nI ? left[v] : matrix.get(i, i) < 0 ? -right[v] : right[v];
  }
  for (int i = nM + 1; i <= k_start(); ++i) {
    const double size = selector > 0 ? std::pow(matrix.row_norm2(i), 0.25) : 0;
    row_factors[i] = column_factors[i] = size > 0 ? std::pow(10, -std::trunc(std::log10(size))) : 1;
  }
  for (int i = k_start() + 1; i <= nT; ++i) {
    row_factors[i] = -1;
    column_factors[i] = 1;
  }
}

void MasterMatrix::scale_matrix() {
  TraceScope trace{"MasterMatrix::scale_matrix"};
  scale_with_solver(
      [&](RowVisitor& solver) { system.scale(row_factors, column_factors, job_.pool, &solver); });
}

void MasterMatrix::scale_matrix(const SparseMatrix& unscaled) {
  TraceScope trace{"MasterMatrix::scale_matrix"};
  scale_with_solver([&](RowVisitor& solver) {
    system.copy_scaled(unscaled, row_factors, column_factors, job_.pool, &solver);
  });
}

void MasterMatrix::scale_with_solver(const std::function<void(RowVisitor&)>& pass) {
  solver_.refresh_matrix(system, "Tmx", pass);
  after_scaling();
  solver_refreshed_ = true;
}

void MasterMatrix::after_scaling() {
  // Value rows that stay in the system, and rows scaled unlike their columns, spoil the symmetry.
  bool intact = reduced || nI == nT;
  for (int i = 2; i <= nI && intact; ++i)
    intact = row_factors[i] * column_factors[1] == column_factors[i] * row_factors[1];
  symmetric =
      may_be_symmetric_ && (intact || system.check_symmetry(0, 0, kSymmetryTolerance, job_.pool));
  mark_changed();
}

void MasterMatrix::unscale_matrix() {
  TraceScope trace{"MasterMatrix::unscale_matrix"};
  system.column_unscale(column_factors);
  system.row_unscale(row_factors);
  symmetric = false;
  mark_changed();
}

}  // namespace quorvex
