// Scalings, block inverses, the band and the sparse approximate inverses.

#include <cmath>

#include "baselib/linalg/band_matrix.h"
#include "baselib/linalg/sparse_kernels.h"
#include "baselib/runtime/date_time.h"
#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/trace.h"

namespace quorvex {
namespace {

constexpr char kBuildTitle[] = "Build Preconditioner";

/// Writes the inverses of diagonal blocks, or their inverse square roots, one after the other.
class BlockInverter {
 public:
  BlockInverter(const SparseMatrix& a, SparseMatrix& f, bool symmetric)
      : a_(a), f_(f), symmetric_(symmetric) {
    f.resize(a.rows, a.cols);
    f.clear();
  }

  int next_row() const { return first_; }

  /// A singular block becomes the identity; with `scale_single`, one of size 1 scales its row.
  void append(int size, bool constraint, bool scale_single) {
    if (first_ + size - 1 > a_.rows) uncle("Size Mismatch");
    // One scratch pair for each size, since reshaping a matrix allocates.
    if (size >= std::ssize(scratch_)) scratch_.resize(size + 1);
    auto& [block, inverse] = scratch_[size];
    a_.extract_dense_block(block, first_, first_, size, size);
    if (constraint && first_ > 1) {
      DMatrix coupling, scaled;
      a_.extract_dense_block(coupling, 1, first_, first_ - 1, size);
      f_.mm_dense(scaled, coupling);
      block.mult_tn(coupling, scaled);
    }
    if (!invert(inverse, block)) {
      const double norm = size == 1 && scale_single ? std::sqrt(a_.row_norm2(first_)) : 0;
      inverse.Resize(size, size);
      inverse.set_diagonal(0, norm > 0 ? 1 / (symmetric_ ? std::sqrt(norm) : norm) : 1);
    }
    for (int i = 1; i <= size; ++i) {
      LDVector& row = f_.row(first_ + i - 1);
      row.resize(0, size);
      for (int j = 1; j <= size; ++j) row.push(first_ + j - 1, inverse(i, j));
    }
    first_ += size;
  }

 private:
  bool invert(DMatrix& inverse, const DMatrix& block) const {
    inverse.assign(block);
    return symmetric_ ? inverse.inverse_root(block, 1, workspace_) : inverse.invert(workspace_);
  }

  const SparseMatrix& a_;
  SparseMatrix& f_;
  const bool symmetric_;
  MatrixWorkspace& workspace_ = current_matrix_workspace();
  std::vector<std::pair<DMatrix, DMatrix>> scratch_;
  int first_ = 1;
};

/// Milliseconds between readings.
class Stopwatch {
 public:
  int lap() {
    const std::uint32_t now = elapsed_ms(0);
    return static_cast<int>(now - std::exchange(start_, now));
  }

 private:
  std::uint32_t start_ = elapsed_ms(0);
};

/// Benzi, Meyer and Tuma's incomplete A-orthogonalisation of the unit vectors. The rows of w become
/// the directions and d[i] = 1 / (w_i' A w_i); false when that has no value.
bool conjugate_directions(const SparseMatrix& a, SparseMatrix& w, DVector& d, double droptol,
                          FILE* timings) {
  const int n = a.rows;
  const sparse::Progress progress(a, kBuildTitle, n);
  SparseMatrix columns;
  columns.transpose(a);
  w.set_identity(n);
  d.resize(n);
  // holders[k] lists the later directions that may have an entry k: only they can meet A w_i.
  std::vector<std::vector<int>> holders(n + 1);
  for (int k = 1; k <= n; ++k) holders[k] = {k};
  std::vector<int> met, last_met(n + 1);
  sparse::RowAccumulator sums;
  LDVector u;
  Stopwatch clock;

  for (int i = 1; i <= n; ++i) {
    progress.at_row(i);
    const LDVector& direction = w.row(i);
    sums.add_product(direction, columns);
    sums.take(u, droptol);
    d[i] = static_cast<double>(1 / direction.sparse_dot(u, n));
    if (!std::isfinite(d[i])) return false;
    print_to(timings, "ICOL=%d MSV+DOT = %d ms\n", i, clock.lap());

    met.clear();
    for (int at = 1; at <= u.len; ++at) {
      std::vector<int>& list = holders[u.keys[at]];
      std::erase_if(list, [i](int j) { return j <= i; });
      for (int j : list)
        if (std::exchange(last_met[j], i) != i) met.push_back(j);
    }
    for (int j : met) {
      LDVector& later = w.row(j);
      const double weight = static_cast<double>(later.sparse_dot(u, n)) * d[i];
      for (int k = 1, at = 0; k <= direction.len; ++k)
        if (std::abs(weight * direction.values[k]) > droptol && !later.seek(direction.keys[k], &at))
          holders[direction.keys[k]].push_back(j);
      later.merge_sub_drop(direction, weight, droptol);
    }
    if (i < n) print_to(timings, "JCOL(%d-%d) DOT+SUBW = %d ms\n", i + 1, n, clock.lap());
  }
  return true;
}

}  // namespace

void SparseMatrix::diag_scaling(DVector& d, bool symmetric) const {
  d.resize(rows);
  for (int i = 1; i <= rows; ++i) {
    const double diagonal = get(i, i), rms = std::sqrt(row_norm2(i) / std::max(row(i).len, 1));
    d[i] = std::abs(diagonal) > 1e-9 * rms ? 1 / diagonal : rms != 0 ? 1 / rms : 1;
  }
  if (symmetric) d.sqrt_abs();
}

void SparseMatrix::column_scaling(DVector& d, bool symmetric) const {
  column_norms2(d);
  for (double& value : d) value = value != 0 ? std::sqrt(1 / value) : 1;
  if (symmetric) d.sqrt();
}

void SparseMatrix::diag_bip(SparseMatrix& f, int block_size, bool symmetric,
                            int constraint_block) const {
  TraceScope trace{"SparseMatrix::diag_bip"};
  if (block_size < 1 || rows % block_size != 0) uncle("Size Mismatch");
  BlockInverter blocks(*this, f, symmetric);
  for (int k = 1; k <= rows / block_size; ++k)
    blocks.append(block_size, k == constraint_block, false);
}

void SparseMatrix::diag_bip(SparseMatrix& f, const NVector& block_map, bool symmetric,
                            int constraint_block) const {
  TraceScope trace{"SparseMatrix::diag_bip"};
  const sparse::Progress progress(*this, kBuildTitle, rows);
  BlockInverter blocks(*this, f, symmetric);
  for (int k = 1; k <= block_map.len; ++k) {
    if (block_map[k] > 0) blocks.append(block_map[k], k == constraint_block, true);
    if (k % 256 == 0) progress.update(blocks.next_row());
  }
  // An empty row in the preconditioner would hide its equation from the solver.
  while (blocks.next_row() <= rows) blocks.append(1, false, true);
}

void SparseMatrix::bsgs_solve(DVector& y, const DMatrix2& inverses, const DVector& b) const {
  require_length(b, rows);
  const int size = inverses.len > 0 ? inverses[1].rows : 0;
  if (size * inverses.len != rows) uncle("Size Mismatch");
  y.resize(rows);
  y.fill(0);
  DVector residual(size), step;
  // Correcting a block by its residual is the forward step from zero, and the backward step after.
  const auto relax = [&](int block) {
    const int before = (block - 1) * size;
    for (int i = 1; i <= size; ++i) {
      if (int at = 0; !row(before + i).seek(before + i, &at)) uncle("No Diagonal Element");
      residual[i] = static_cast<double>(b[before + i] - row(before + i).dense_dot(y, rows));
    }
    inverses[block].mult_vector(step, residual);
    y.add_subvector(step, before + 1);
  };
  for (int block = 1; block <= inverses.len; ++block) relax(block);
  for (int block = inverses.len - 1; block >= 1; --block) relax(block);
}

void SparseMatrix::band_extract(BandMatrix& band, int width) const {
  TraceScope trace{"SparseMatrix::band_extract"};
  const sparse::Progress progress(*this, "Banding Matrix", rows);
  const int half = std::clamp(width / 2, 0, std::max(rows - 1, 0));
  band.resize(rows, half, half);
  band.band.fill(0);
  for (int i = 1; i <= rows; ++i) {
    progress.at_row(i);
    const LDVector& entries = row(i);
    for (int k = 1; k <= entries.len && entries.keys[k] <= std::min(i + half, rows); ++k)
      if (entries.keys[k] >= i - half) band(i, entries.keys[k]) = entries.values[k];
  }
}

bool SparseMatrix::Ainv(SparseMatrix& z, SparseMatrix& zt, Pool* pool, double droptol) const {
  TraceScope trace{"SparseMatrix::Ainv"};
  DVector d;
  if (!conjugate_directions(*this, zt, d, droptol, nullptr)) return false;
  zt.row_scale(d.sqrt_abs(), pool);
  z.transpose(zt);
  return true;
}

bool SparseMatrix::AinvN(SparseMatrix& z, SparseMatrix& zt, Pool* pool, double droptol) const {
  TraceScope trace{"SparseMatrix::AinvN"};
  constexpr int kNeumannTerms = 5;
  FILE* out = thread_context().out;
  cprint("AinvN(%d,%d) droptol=%g TV=%p\n", rows, cols, droptol, static_cast<void*>(pool));
  cprint("W(%d,%d)\n", rows, cols);
  Stopwatch clock;
  DVector d;
  if (!conjugate_directions(*this, zt, d, droptol, out)) return false;
  print_to(out, "Main Sweep = %d ms\n", clock.lap());

  // z inverts zt A = I - N by the series I + N + N^2 + ..., in Horner's form.
  cprint("U(%d,%d)\n", rows, cols);
  SparseMatrix remainder, identity, term;
  zt.row_scale(d, pool);
  remainder.mm(zt, *this);
  print_to(out, "MM(Wt,A) %d ms\n", clock.lap());
  remainder.drop_small(droptol);
  cprint("I(%d,%d)\n", rows, cols);
  identity.set_identity(rows);
  remainder.rsub_rows(identity);
  z.copy_rows(identity);
  z.add_rows(remainder);
  for (int power = 2; power <= kNeumannTerms; ++power) {
    term.mm(remainder, z, pool);
    term.add_rows(identity);
    z.copy_dropping(term, droptol);
    poll();
  }
  print_to(out, "I+F+... %d ms\n", clock.lap());
  return true;
}

}  // namespace quorvex
