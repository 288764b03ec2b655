#include "baselib/linalg/sparse_cg.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

#include "baselib/linalg/krylov.h"
#include "baselib/linalg/sparse_kernels.h"
#include "baselib/runtime/date_time.h"
#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/trace.h"

namespace quorvex {
namespace {

using Method = SparseCGMethod;
using Precon = SparseCGPrecon;
using Result = SparseCGResult;

constexpr const char* kMethodNames[] = {"Orthomin",   "Bicgstab", "Lanczos", "Lanczos2",
                                        "Vandenberg", "PCG",      "LSQR",    "MINRES",
                                        "MINRESQLP",  "Undef"};
constexpr const char* kPreconNames[] = {"No",  "DInv", "AtA", "BInv",  "ILU",    "BLU",
                                        "SGS", "BSGS", "Ti",  "SAinv", "NSAinv", "Undef"};

constexpr double kSymmetryTolerance = 1e-6;
constexpr double kDefaultTolerance = 1e-6;
/// A residual reduced this far is zero: going on would only divide underflows by each other.
constexpr double kVanished = 1e-30;
/// A breakdown at a residual this small means that there was nothing left to do.
constexpr double kRoundingLevel = 1e-14;
constexpr int kIterationsPerReport = 10;
constexpr int kRowsPerReport = 100000;

constinit std::atomic<Method> fallback = Method::lanczos;

template <std::size_t N>
const char* name_of(const char* const (&names)[N], auto code) {
  return names[std::min(static_cast<std::size_t>(code), N - 1)];
}

Precon automatic_precon(bool symmetric, const SparseCGBlocks& blocks) {
  if (symmetric) return Precon::ilu;
  const int width = blocks.block_map ? blocks.block_width : std::max(blocks.block_size, 1);
  return width == 0 ? Precon::none : width == 1 ? Precon::dinv : Precon::binv;
}

/// Moving measures over the last ten iterations.
class History {
 public:
  static constexpr int kLength = 10;

  double mean_r = 0;
  double mean_x = 0;
  double x_change = 0;  ///< The root mean square step of the solution's norm.

  void push(double x_norm, double r_norm) {
    std::copy_backward(x_, x_ + kLength, x_ + kLength + 1);
    std::copy_backward(r_, r_ + kLength, r_ + kLength + 1);
    x_[0] = x_norm;
    r_[0] = r_norm;
    mean_r = mean_x = 0;
    for (int k = 1; k < kLength; ++k) {
      mean_r += r_[k] / kLength;
      mean_x += x_[k] / kLength;
    }
    long double squares = 0;
    for (int k = 0; k < kLength; ++k) {
      const long double step = x_[k] - x_[k + 1];
      squares += step * step;
    }
    x_change = ++count_ < kLength ? x_norm : static_cast<double>(std::sqrt(squares / kLength));
  }
  bool full() const { return count_ > kLength; }

 private:
  double x_[kLength + 1] = {};  ///< The newest first.
  double r_[kLength + 1] = {};
  int count_ = 0;
};

/// Whether the diagonal leaves a symmetric matrix free to be definite: nonzero and of one sign on
/// every row that holds anything, up to `last` (0 for all rows). The multipliers of constraints
/// beyond `last` have their zeros by design.
bool diagonal_of_one_sign(const SparseMatrix& a, int last) {
  int sign = 0;
  for (int i = 1; i <= (last > 0 ? std::min(last, a.rows) : a.rows); ++i) {
    if (a.row(i).len == 0) continue;
    const double d = a.get(i, i);
    if (d == 0) return false;
    const int s = d > 0 ? 1 : -1;
    if (sign != 0 && s != sign) return false;
    sign = s;
  }
  return true;
}

}  // namespace

const char* method_name(Method method) { return name_of(kMethodNames, method); }
const char* precon_name(Precon precon) { return name_of(kPreconNames, precon); }

bool needs_symmetry(Method method) {
  return method == Method::orthomin || method == Method::lsqr || method == Method::minres;
}

void set_fallback_method(Method method) { fallback = method; }
Method fallback_method() { return fallback; }

struct SparseCG::Storage {
  PackedOperator matrix;
  Preconditioner preconditioner;
  int built_rows = 0;
  /// Whether `matrix` holds the attached matrix as it was packed, of `packed_rows` rows.
  bool packed_valid = false;
  int packed_rows = 0;
  DVectorPool own_pool;
  /// The blocks of solves in lockstep, kept from one set of solves to the next: fresh ones would
  /// cost their pages' faults and zeroing each time.
  KrylovMethod::LaneScratch lanes;
};

/// One solve: drives the method and judges it.
class SparseCG::Run {
 public:
  /// The method's right-hand side is the real one divided by `unit`.
  Run(SparseCG& solver, KrylovMethod& method, const sparse::Progress& progress, int window,
      double unit, SparseCGOutcome& outcome)
      : s_(solver),
        method_(method),
        progress_(progress),
        window_(window),
        unit_(unit),
        out_(outcome) {}

  Result solve() {
    if (!start()) return out_.result;
    do {
      before_iteration();
      method_.iterate();
    } while (!after_iteration());
    return out_.result;
  }

  /// False, with the result set, when there is nothing to iterate on.
  bool start() {
    out_.r0_norm = out_.r_norm = unit_ * method_.residual_norm();
    if (!(out_.r0_norm > 0 && std::isfinite(out_.r0_norm))) {
      out_.result = Result::breakdown;
      return false;
    }
    return true;
  }

  void before_iteration() {
    if (++out_.iterations > window_ / 2) {
      tol_now_ *= loosening_;
      abs_tol_now_ *= loosening_;
    }
    reported_ = report_if_due();
  }

  /// After the method's iteration: whether the solve has ended, with its result set.
  bool after_iteration() {
    const std::optional<Result> result = judge();
    if (!result) return false;
    out_.result = *result;
    method_.finish();
    // On a singular matrix the recurrence can lose touch with x and converge without it.
    if (out_.result == Result::converged && !negligible_solution() &&
        !(unit_ * method_.true_residual_norm() <= 2 * acceptable_residual()))
      out_.result = Result::breakdown;
    return true;
  }

 private:
  std::optional<Result> judge() {
    out_.r_norm = unit_ * method_.residual_norm();
    out_.x_norm = unit_ * method_.solution_norm();
    history_.push(out_.x_norm, out_.r_norm);

    if (!std::isfinite(out_.r_norm) || !std::isfinite(out_.x_norm)) return Result::breakdown;
    if (method_.reduced_by(method_.broke_down() ? kRoundingLevel : kVanished))
      return Result::converged;
    if (reported_) {
      s_.matrix().poll();
      if (s_.matrix().abort_requested()) return Result::aborted;
    }
    if (diverged() || method_.broke_down()) return Result::breakdown;
    if (out_.iterations >= limits_.max_iterations)
      return acceptable_at_limit() ? Result::converged : Result::iteration_limit;
    if (settled() || negligible_solution()) return Result::converged;
    return std::nullopt;
  }

  bool report_if_due() {
    const std::int64_t waited = out_.iterations - last_report_;
    if (waited < kIterationsPerReport && waited * s_.matrix().rows <= kRowsPerReport) return false;
    last_report_ = out_.iterations;
    progress_.update(out_.iterations);
    s_.matrix().show_residual(out_.r_norm / out_.r0_norm);
    return true;
  }

  bool diverged() {
    if (!history_.full()) return false;
    min_mean_r_ = std::min(min_mean_r_, history_.mean_r);
    const double bound = s_.divergence_factor * min_mean_r_;
    if (history_.mean_r <= bound) return false;
    print_to(thread_context().out, "SPARSECG Aborts (%g > %g * %g (%g)\n", history_.mean_r,
             s_.divergence_factor, min_mean_r_, bound);
    return true;
  }

  /// Generous, since a sound solve can settle with a thousandth of its residual left.
  double acceptable_residual() const { return std::max(0.01, 1000 * tolerance_) * out_.r0_norm; }

  bool settled() const {
    return history_.full() && history_.x_change <= tol_now_ * history_.mean_x + abs_tol_now_ &&
           out_.r_norm <= acceptable_residual();
  }

  /// An iterate of exactly zero is one that has not started to move.
  bool negligible_solution() const { return out_.x_norm > 0 && out_.x_norm <= abs_tol_now_; }

  bool acceptable_at_limit() const {
    return out_.r_norm <= std::min(1000 * tol_now_ * out_.r0_norm, acceptable_residual()) &&
           history_.x_change <= 0.01 * history_.mean_x;
  }

  SparseCG& s_;
  KrylovMethod& method_;
  const sparse::Progress& progress_;
  const int window_;
  const double unit_;
  SparseCGOutcome& out_;
  const SparseCGLimits limits_ = s_.limits_;
  const double tolerance_ = limits_.tolerance > 0 ? limits_.tolerance : kDefaultTolerance;
  const double loosening_ = std::pow(s_.loosen_factor, 1.0 / std::max(limits_.max_iterations, 1));
  double tol_now_ = tolerance_;
  double abs_tol_now_ = limits_.abs_tolerance;
  double min_mean_r_ = 1e300;
  int last_report_ = 0;
  bool reported_ = false;
  History history_;
};

SparseCG::SparseCG() : storage_(std::make_unique<Storage>()) {}
SparseCG::~SparseCG() = default;

void SparseCG::set_matrix(const SparseMatrix& matrix, TextRef name) {
  matrix_ = &matrix;
  storage_->packed_valid = false;
  storage_->preconditioner.factors().forget_refill();
  name_ = name.str();
  symmetry_ = Symmetry::unknown;
  rebuild_ = true;
}

namespace {

/// Refills a packed matrix and a triangle of incomplete factors from each row that it visits, each
/// of them until a row does not fit.
class Refill final : public RowVisitor {
 public:
  Refill(const SparseMatrix& a, PackedOperator& packed, TriangularFactors& factors)
      : rows_(a.rows),
        cols_(a.cols),
        packed_(packed),
        factors_(factors),
        packed_fits_(packed.begin_refill(a)),
        factors_fit_(factors.begin_refill(a.rows, a.cols)) {}

  void visit(int i, const LDVector& row) override {
    if (i < 1 || i > rows_) {
      packed_fits_.store(false, std::memory_order_relaxed);
      factors_fit_.store(false, std::memory_order_relaxed);
      return;
    }
    seen_[i] = true;
    if (packed_fits_.load(std::memory_order_relaxed) && !packed_.refill_row(i, row))
      packed_fits_.store(false, std::memory_order_relaxed);
    if (factors_fit_.load(std::memory_order_relaxed) && !factors_.refill_row(i, row))
      factors_fit_.store(false, std::memory_order_relaxed);
  }

  /// Whether every row of `a`, which has the shape it had at the start, was visited.
  bool whole(const SparseMatrix& a) const {
    return a.rows == rows_ && a.cols == cols_ &&
           std::all_of(seen_.begin() + 1, seen_.end(), [](bool seen) { return seen; });
  }
  bool packed_fits() const { return packed_fits_.load(); }
  bool factors_fit() const { return factors_fit_.load(); }

 private:
  const int rows_, cols_;
  PackedOperator& packed_;
  TriangularFactors& factors_;
  std::atomic<bool> packed_fits_, factors_fit_;
  /// One flag a row, which the threads of a pool set without sharing a counter.
  std::vector<char> seen_ = std::vector<char>(rows_ + 1);
};

}  // namespace

void SparseCG::refresh_matrix(const SparseMatrix& matrix, TextRef name,
                              const std::function<void(RowVisitor&)>& pass) {
  set_matrix(matrix, name);
  Storage& storage = *storage_;
  TriangularFactors& factors = storage.preconditioner.factors();
  Refill refill{matrix, storage.matrix, factors};
  pass(refill);
  const bool whole = refill.whole(matrix);
  storage.packed_valid = whole && refill.packed_fits();
  storage.packed_rows = matrix.rows;
  // The packed copy holds the values as they are now, which is what the owner would vouch for.
  matrix_unchanged_ = storage.packed_valid;
  factors.end_refill(whole && refill.factors_fit());
}

void SparseCG::set_blocks(const SparseCGBlocks& blocks) {
  blocks_ = blocks;
  blocks_.block_size = std::max(blocks.block_size, 0);
  if (blocks.block_size > 0) blocks_.block_map = nullptr;
  rebuild_ = true;
}

void SparseCG::set_method(Method kind, SparseCGStart start) {
  if (kind < Method::orthomin || kind > Method::automatic)
    index_error_in(static_cast<int>(kind), static_cast<int>(Method::automatic), "SparseCGMethod");
  requested_method_ = kind;
  start_mode_ = start;
  rebuild_ = true;
  if (kind != Method::automatic && !needs_symmetry(kind)) set_symmetry(false);
}

void SparseCG::set_preconditioner(Precon kind, double value) {
  requested_precon_ = kind;
  if (kind == Precon::sainv || kind == Precon::nsainv) drop_tolerance_ = value;
  if (kind == Precon::blu) band_width_ = static_cast<int>(std::min(value, 1e9));
  rebuild_ = true;
}

void SparseCG::set_symmetry(bool symmetric) {
  const Symmetry state = symmetric ? Symmetry::symmetric : Symmetry::unsymmetric;
  rebuild_ |= std::exchange(symmetry_, state) != state;
}

void SparseCG::detect_symmetry() {
  set_symmetry(matrix().check_symmetry(1, 0, kSymmetryTolerance, threads_));
}

const SparseMatrix& SparseCG::matrix() const {
  if (!matrix_) uncle("BAD MATRIX");
  return *matrix_;
}

DVectorPool& SparseCG::work_pool() {
  set_work_pool(&storage_->own_pool);
  return *pool_;
}

void SparseCG::initialize() {
  TraceScope trace{"SparseCG::initialize"};
  if (matrix().rows != matrix().cols) uncle("MATRIX SIZE MISMATCH");
  method = requested_method_ == Method::automatic ? Method::orthomin : requested_method_;
  if (needs_symmetry(method)) {
    if (symmetry_ == Symmetry::unknown) detect_symmetry();
    // Conjugate gradients stall on an indefinite matrix, such as pairs of equations and variables
    // whose own terms vanish (a stream function held by the equation of its vorticity). Left to
    // choose, the solver treats it as it treats an unsymmetric one.
    if (requested_method_ == Method::automatic && is_symmetric() &&
        !diagonal_of_one_sign(matrix(), blocks_.constraint_row))
      set_symmetry(false);
    if (!is_symmetric()) method = fallback;
  }
  precon = requested_precon_ == Precon::automatic ? automatic_precon(is_symmetric(), blocks_)
                                                  : requested_precon_;
  // Should the build be interrupted, what it leaves must not be used.
  rebuild_ = true;
  storage_->preconditioner.threads = threads_;
  precon =
      storage_->preconditioner.build(matrix(), {.kind = precon,
                                                .symmetric = is_symmetric(),
                                                .cholesky = is_symmetric() || method == Method::pcg,
                                                .transposed = !needs_symmetry(method),
                                                .blocks = blocks_,
                                                .drop_tolerance = drop_tolerance_,
                                                .band_width = band_width_});
  storage_->built_rows = matrix().rows;
  rebuild_ = false;
}

void SparseCG::prepare() {
  if (rebuild_ || storage_->built_rows != matrix().rows) initialize();
  storage_->preconditioner.threads = threads_;
}

bool SparseCG::cg(DVector& x, const DVector& b) {
  TraceScope trace{"SparseCG::cg"};
  if (&x == &b) return cg(x, DVector(b));
  DVector* const xs[] = {&x};
  const DVector* const bs[] = {&b};
  SparseCGOutcome outcome;
  solve_all(xs, bs, {&outcome, 1}, false);
  return result == Result::converged;
}

bool SparseCG::solves_together() {
  prepare();
  return KrylovMethod::shares_products(method, storage_->preconditioner);
}

std::vector<SparseCGOutcome> SparseCG::cg_each(std::span<DVector> x, std::span<const DVector> b) {
  TraceScope trace{"SparseCG::cg_each"};
  if (x.size() != b.size()) length_error(x.size(), b.size(), "SparseCG::cg_each");
  std::vector<DVector*> xs;
  std::vector<const DVector*> bs;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (&x[i] == &b[i]) uncle("SparseCG::cg_each solves in place");
    xs.push_back(&x[i]);
    bs.push_back(&b[i]);
  }
  std::vector<SparseCGOutcome> outcomes(x.size());
  if (!outcomes.empty()) solve_all(xs, bs, outcomes, true);
  return outcomes;
}

void SparseCG::take(const SparseCGOutcome& outcome) {
  result = outcome.result;
  iterations = outcome.iterations;
  r0_norm = outcome.r0_norm;
  r_norm = outcome.r_norm;
  x_norm = outcome.x_norm;
}

void SparseCG::solve_all(std::span<DVector* const> xs, std::span<const DVector* const> bs,
                         std::span<SparseCGOutcome> outcomes, bool each) {
  const SparseMatrix& a = matrix();
  const bool unchanged = std::exchange(matrix_unchanged_, false) && storage_->packed_valid;
  const auto finish = [&] { take(outcomes.back()); };

  // One system of each right-hand side that is not zero.
  struct Lane {
    DVector& x;
    SparseCGOutcome& outcome;
    double unit = 1;
    DVectorPool::Lease scaled;
    std::unique_ptr<KrylovMethod> method;
    std::optional<Run> run;
  };
  std::vector<Lane> lanes;
  // Each lane stops at its own test, and the others go on without it.
  const auto iterate_in_lockstep = [&] {
    const bool together = KrylovMethod::shares_products(method, storage_->preconditioner);
    std::vector<Lane*> active;
    for (Lane& lane : lanes) {
      if (lane.run->start())
        active.push_back(&lane);
      else
        lane.x.mulc(lane.unit);
    }
    std::vector<KrylovMethod*> methods;
    while (!active.empty()) {
      methods.clear();
      for (Lane* lane : active) {
        lane->run->before_iteration();
        methods.push_back(lane->method.get());
      }
      if (together)
        KrylovMethod::iterate_together(methods, storage_->lanes);
      else
        for (KrylovMethod* each : methods) each->iterate();
      std::erase_if(active, [](Lane* lane) {
        if (!lane->run->after_iteration()) return false;
        lane->x.mulc(lane->unit);
        return true;
      });
    }
  };
  // Nothing is solved unless every right-hand side fits: an outcome must not claim a solve that
  // never ran.
  const bool fits = std::all_of(bs.begin(), bs.end(),
                                [&](const DVector* b) { return !b->empty() && b->len == a.rows; });
  for (SparseCGOutcome& outcome : outcomes)
    outcome = {.result = fits ? Result::converged : Result::bad_length};
  if (!fits) return finish();
  for (DVector* x : xs) {
    x->resize(a.rows);
    x->fill(0);
  }
  prepare();
  label = format_text("%s/%s", method_name(method), precon_name(precon));
  std::vector<double> largest(xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i) largest[i] = bs[i]->max_abs();
  if (std::all_of(largest.begin(), largest.end(), [](double v) { return v == 0; })) return finish();

  {
    const sparse::Progress progress(a, label.c_str(), limits_.max_iterations);
    a.show_residual(1);
    const std::uint32_t started = elapsed_ms(0);
    const int window = limits_.window > 0 ? std::min(limits_.window, a.rows) : a.rows;
    // Also what remains when an error passes through.
    for (std::size_t i = 0; i < xs.size(); ++i)
      if (largest[i] != 0) outcomes[i].result = Result::breakdown;
    try {
      // Packed afresh unless the owner vouches for the values: it may have changed them and kept
      // the preconditioner.
      if (!unchanged || storage_->packed_rows != a.rows) {
        storage_->packed_valid = false;
        storage_->matrix.pack(a, threads_);
        storage_->packed_rows = a.rows;
        storage_->packed_valid = true;
      }
      lanes.reserve(xs.size());
      for (std::size_t i = 0; i < xs.size(); ++i) {
        if (largest[i] == 0) continue;
        Lane& lane = lanes.emplace_back(*xs[i], outcomes[i]);
        // Dividing by a power of two changes no digit, and keeps the squares and fourth powers of
        // a very large or very small right-hand side in range.
        lane.unit = std::isfinite(largest[i]) ? std::ldexp(1.0, std::ilogb(largest[i])) : 1;
        lane.scaled = work_pool().lease(a.rows);
        (*lane.scaled = *bs[i]).divc(lane.unit);
        const KrylovSystem system{storage_->matrix, storage_->preconditioner,
                                  lane.x,           *lane.scaled,
                                  work_pool(),      threads_,
                                  start_mode_,      window};
        lane.method = KrylovMethod::create(method, precon, system);
        lane.run.emplace(*this, *lane.method, progress, window, lane.unit, lane.outcome);
      }
      if (lanes.size() == 1 &&
          !(each && KrylovMethod::shares_products(method, storage_->preconditioner))) {
        lanes[0].run->solve();
        lanes[0].x.mulc(lanes[0].unit);
      } else {
        iterate_in_lockstep();
      }
    } catch (const RTException&) {
      finish();
      throw;
    } catch (const std::exception& e) {
      cprint("SparseCG::cg Catches %s\n", e.what());
    }
    if (print_final) {
      FILE* out = thread_context().out;
      for (std::size_t i = 0; i < outcomes.size(); ++i) {
        if (largest[i] == 0) continue;
        const SparseCGOutcome& outcome = outcomes[i];
        print_to(out, "%s FINAL ITERATION %d of %d RNORM=%g XNORM=%g Flag=%d\n", label.c_str(),
                 outcome.iterations, limits_.max_iterations, outcome.r_norm, outcome.x_norm,
                 static_cast<int>(outcome.result));
        if (timing_flag) print_to(out, "Timing: CG Solver ms=%d\n", elapsed_ms(started));
      }
    }
    const SparseCGOutcome& last = outcomes.back();
    if (last.r0_norm > 0) a.show_residual(last.r_norm / last.r0_norm);
  }
  finish();
  if (r0_norm > 0) a.show_residual(r_norm / r0_norm);
}

bool SparseCG::cgm(SparseMatrix& m, int count) {
  TraceScope trace{"SparseCG::cgm"};
  DVector x, b;
  bool all_converged = true;
  for (int j = 1; j <= count; ++j) {
    m.get_column(b, j);
    all_converged &= cg(x, b);
    for (int i = 1; i <= x.len; ++i)
      if (x[i] != 0 || b[i] != 0) m.set(i, j, x[i]);
  }
  return all_converged;
}

bool SparseCG::ApplyPrecon(DVector& out, const DVector& in) {
  TraceScope trace{"SparseCG::ApplyPrecon"};
  if (&out == &in) return ApplyPrecon(out, DVector(in));
  require_length(in, matrix().rows);
  prepare();
  storage_->preconditioner.apply(out, in);
  return true;
}

void SparseCG::smooth(DVector& x, DVector& scratch, const DVector& b) const {
  DVector d;
  matrix().diag_scaling(d, false);
  for (int sweep = 0; sweep < limits_.option; ++sweep) {
    matrix().mv_offdiag(scratch, x);
    x.diff(b, scratch).mul(d);
  }
}

}  // namespace quorvex
