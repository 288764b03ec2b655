#include "baselib/linalg/krylov.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/wide_vectors.h"
#include "baselib/vectors/random.h"
#include "baselib/vectors/running_sums.h"

namespace quorvex {
namespace {

constexpr int kNormType = 4;
/// Seeds the shadow that stands in for a residual too sparse to copy. It is a numerical device,
/// not a draw the script asked for, so it must not depend on the clock or on earlier draws.
constexpr int kSparseShadowSeed = 1;
/// Below this a pass over a vector takes less time than calling the pool.
constexpr int kLengthWorthThreads = 30000;

/// a / b, or a itself when b is zero.
double quotient(double a, double b) { return b != 0 ? a / b : a; }

// Kernels on blocks of N lanes (entry i of lane l at [i * N + l]), each lane with the operations
// and the order of the vectors' own loops, so that each ends with the bits of a lone method. They
// work through runs of rows that stay in the first cache while every lane goes through them.

/// Rows of N lanes to a run: some 6 kB of each block, and a multiple of four, as the dots' sums
/// need. A run's sums go through memory at its ends, which a short run would pay too often.
template <int N>
constexpr std::ptrdiff_t kLaneRun = std::max(64, 768 / N / 4 * 4);

/// p'q of each lane, summed as `DVector::dot` sums it on one thread.
template <int N>
void dot_block(const double* p, const double* q, std::ptrdiff_t n, double* out) {
  std::array<FourRunningSums<long double>, N> sums;
  for (std::ptrdiff_t first = 1; first <= n; first += kLaneRun<N>) {
    const std::ptrdiff_t last = std::min(n, first + kLaneRun<N> - 1);
    for (int l = 0; l < N; ++l) {
      const double *u = p + l, *v = q + l;
      FourRunningSums<long double> lane = sums[l];
      lane.add(first, last, [u, v](std::ptrdiff_t i) {
        return static_cast<long double>(u[i * N]) * static_cast<long double>(v[i * N]);
      });
      sums[l] = lane;
    }
  }
  for (int l = 0; l < N; ++l) out[l] = static_cast<double>(sums[l].total());
}

/// The sums of `step` for each lane, carried from one run of rows to the next.
template <int N>
struct StepSums {
  std::array<long double, N> r2{};
  std::array<double, N> r4{}, x4{};
};

/// The squares of r over rows first to last on lanes Base to Base + Count - 1, whose running sums
/// stay on the x87 stack.
template <int N, int Base, int Count>
void square_block_lanes(const double* r, std::ptrdiff_t first, std::ptrdiff_t last,
                        StepSums<N>& sums) {
  long double squares[Count];
  for (int l = 0; l < Count; ++l) squares[l] = sums.r2[Base + l];
  for (std::ptrdiff_t i = first; i <= last; ++i)
    for (int l = 0; l < Count; ++l) {
      const long double stored = r[i * N + Base + l];
      squares[l] += stored * stored;
    }
  for (int l = 0; l < Count; ++l) sums.r2[Base + l] = squares[l];
}

/// x += alpha p and r -= alpha q on every lane, with `step`'s sums. The lanes of a row lie side by
/// side, so that the doubles' work runs on vector instructions; the extended squares follow in a
/// pass of their own, four lanes at a time.
template <int N>
void step_block(double* x, double* r, const double* p, const double* q, const double* alpha,
                std::ptrdiff_t n, std::ptrdiff_t window, StepSums<N>& sums) {
  for (std::ptrdiff_t first = 1; first <= n; first += kLaneRun<N>) {
    const std::ptrdiff_t last = std::min(n, first + kLaneRun<N> - 1);
    on_fused_vectors([&] {
      double r_fourths[N], x_fourths[N];
      for (int l = 0; l < N; ++l) {
        r_fourths[l] = sums.r4[l];
        x_fourths[l] = sums.x4[l];
      }
      const std::ptrdiff_t measured = std::min(window, last);
      std::ptrdiff_t i = first;
      for (; i <= measured; ++i)
        for (int l = 0; l < N; ++l) {
          const std::ptrdiff_t k = i * N + l;
          const double xi = x[k] += alpha[l] * p[k], ri = r[k] -= alpha[l] * q[k];
          r_fourths[l] += (ri * ri) * (ri * ri);
          x_fourths[l] += (xi * xi) * (xi * xi);
        }
      for (; i <= last; ++i)
        for (int l = 0; l < N; ++l) {
          const std::ptrdiff_t k = i * N + l;
          x[k] += alpha[l] * p[k];
          r[k] -= alpha[l] * q[k];
        }
      for (int l = 0; l < N; ++l) {
        sums.r4[l] = r_fourths[l];
        sums.x4[l] = x_fourths[l];
      }
    });
    [&]<int... G>(std::integer_sequence<int, G...>) {
      (square_block_lanes<N, 4 * G, std::min(4, N - 4 * G)>(r, first, last, sums), ...);
    }
    (std::make_integer_sequence<int, (N + 3) / 4>{});
  }
}

/// p = r + beta p on every lane.
template <int N>
void axpy_block(double* p, const double* r, const double* beta, std::ptrdiff_t n) {
  for (std::ptrdiff_t k = N, end = (n + 1) * N; k < end; k += N)
    for (int l = 0; l < N; ++l) p[k + l] = r[k + l] + beta[l] * p[k + l];
}

/// Conjugate gradients (Hestenes and Stiefel) on M1^-1 A M2^-1.
class Orthomin final : public KrylovMethod {
 public:
  explicit Orthomin(const KrylovSystem& system) : KrylovMethod(system) {
    m.first_half(r, b);
    p = r;
    rho = dot(r, r);
    begin(r);
  }
  Orthomin(const Orthomin&) = delete;
  Orthomin& operator=(const Orthomin&) = delete;
  // The lanes outlive the methods on them: each takes its vectors back before any goes.
  ~Orthomin() override {
    if (home_) release(*home_);
  }

  void iterate() override {
    m.second_half(q, p);
    a.mv(t, q, threads);
    m.first_half(q, t);
    advance();
  }

  void finish() override {
    leave();
    m.second_half(x, t = x);
  }

 private:
  const DVector& product_operand() const override { return p; }
  DVector& product_image() override { return q; }
  void lane_product(std::array<LaneBlock, 2>& lanes, std::span<const DVector* const> operands,
                    std::span<DVector* const> images) override {
    // The forward substitution works in place, so that it writes each row where it has just read
    // it, and the lanes take two blocks of memory rather than three.
    m.second_half(lanes[0], operands);
    a.mv(lanes[1], lanes[0], threads);
    m.first_half(lanes[1], lanes[1], images);
  }
  /// Given q = B p.
  void advance() override {
    const double alpha = ratio(rho, dot(p, q));
    const double rho_old = std::exchange(rho, step(alpha, p, q));
    axpy(p, r, ratio(rho, rho_old), p);
  }
  void settle_residual() override {
    if (home_) copy_lane(home_->r, r);
  }

 public:
  /// `advance` of each, with their steps taken together. False, with nothing done, where they
  /// cannot be.
  static bool advance_each(std::span<KrylovMethod* const> methods) {
    std::array<Orthomin*, LaneBlock::kMaxLanes> group;
    std::array<const DVector*, LaneBlock::kMaxLanes> ps, qs;
    std::array<double, LaneBlock::kMaxLanes> alphas, r2;
    const std::size_t count = methods.size();
    if (count < 2 || count > group.size()) return false;
    for (std::size_t l = 0; l < count; ++l) {
      group[l] = dynamic_cast<Orthomin*>(methods[l]);
      if (!group[l]) return false;
      ps[l] = &group[l]->p;
      qs[l] = &group[l]->q;
    }
    // The dots are made before any vector moves, as each method's `advance` makes its own.
    for (std::size_t l = 0; l < count; ++l)
      alphas[l] = ratio(group[l]->rho, group[l]->dot(group[l]->p, group[l]->q));
    if (!step_each(methods, {alphas.data(), count}, {ps.data(), count}, {qs.data(), count},
                   {r2.data(), count}))
      return false;
    for (std::size_t l = 0; l < count; ++l) {
      Orthomin& method = *group[l];
      const double rho_old = std::exchange(method.rho, r2[l]);
      method.axpy(method.p, method.r, ratio(method.rho, rho_old), method.p);
    }
    return true;
  }

  /// An iteration of each, with x, r and p kept on lanes from one iteration to the next, so that
  /// the substitutions, the dots and the steps run through blocks rather than through a vector
  /// of each method. Each ends with the bits of its own `iterate`. False, with every method's
  /// vectors its own again, where they cannot be: all must be this method, of one system, and
  /// `steps_together`.
  static bool iterate_on_lanes(std::span<KrylovMethod* const> methods, LaneScratch& scratch) {
    const std::size_t count = methods.size();
    std::array<Orthomin*, LaneBlock::kMaxLanes> group;
    bool fits = count >= 1 && count <= group.size() && steps_together(methods);
    for (std::size_t l = 0; fits && l < count; ++l) {
      group[l] = dynamic_cast<Orthomin*>(methods[l]);
      fits = group[l] && &group[l]->a == &group[0]->a && &group[l]->m == &group[0]->m;
    }
    if (!fits) {
      release(scratch);
      return false;
    }
    const std::span<Orthomin* const> members{group.data(), count};
    move_in(scratch, members);
    Orthomin& lead = *group[0];
    auto& [operand, q] = scratch.product;
    lead.m.second_half(operand, scratch.p);
    lead.a.mv(q, operand, lead.threads);
    lead.m.first_half(q, q);

    const std::ptrdiff_t n = lead.x.len;
    double *xs = scratch.x.values.data(), *rs = scratch.r.values.data(),
           *ps = scratch.p.values.data();
    const double* qs = q.values.data();
    dispatch_lanes(static_cast<int>(count), [&]<int N>() {
      // The dots are made before any vector moves, as each method's `advance` makes its own.
      std::array<double, N> alphas, r2, betas;
      dot_block<N>(ps, qs, n, alphas.data());
      for (int l = 0; l < N; ++l) alphas[l] = ratio(group[l]->rho, alphas[l]);
      StepSums<N> sums;
      step_block<N>(xs, rs, ps, qs, alphas.data(), n, lead.window, sums);
      finish_steps(methods, sums.r2, sums.r4, sums.x4, r2);
      for (int l = 0; l < N; ++l) {
        const double rho_old = std::exchange(group[l]->rho, r2[l]);
        betas[l] = ratio(group[l]->rho, rho_old);
      }
      axpy_block<N>(ps, rs, betas.data(), n);
    });
    return true;
  }

 private:
  static double ratio(double u, double v) { return std::abs(v) > 1e-37f * std::abs(u) ? u / v : 1; }
  double measure(DVector& residual, DVector& scratch) override {
    m.first_half(scratch, residual);
    return norm(scratch);
  }

  /// Copies this method's lane of a block into v.
  void copy_lane(const LaneBlock& block, DVector& v) const {
    const double* from = block.values.data() + lane_;
    for (std::ptrdiff_t i = 1, lanes = block.lanes; i <= v.len; ++i) v.data[i] = from[i * lanes];
  }
  /// Takes this method's vectors back from the lanes, before it finishes.
  void leave() {
    if (!home_) return;
    copy_lane(home_->x, x);
    copy_lane(home_->r, r);
    copy_lane(home_->p, p);
    home_->residents[lane_] = nullptr;
    home_ = nullptr;
  }
  /// Gives every method on the lanes its vectors back.
  static void release(LaneScratch& scratch) {
    for (KrylovMethod* each : scratch.residents)
      if (each) static_cast<Orthomin*>(each)->leave();
    scratch.residents.clear();
  }
  /// Puts the vectors of `members` on the lanes, member l on lane l. Those who stayed on from the
  /// last iteration in their order only close up where others have left.
  static void move_in(LaneScratch& scratch, std::span<Orthomin* const> members) {
    std::vector<KrylovMethod*>& residents = scratch.residents;
    std::size_t kept = 0;
    for (KrylovMethod* each : residents)
      if (each && !(kept < members.size() && each == members[kept++])) kept = members.size() + 1;
    if (kept != members.size() || residents.empty()) {
      release(scratch);
      std::array<const DVector*, LaneBlock::kMaxLanes> xs, rs, ps;
      for (std::size_t l = 0; l < members.size(); ++l) {
        xs[l] = &members[l]->x;
        rs[l] = &members[l]->r;
        ps[l] = &members[l]->p;
      }
      scratch.x.gather({xs.data(), members.size()});
      scratch.r.gather({rs.data(), members.size()});
      scratch.p.gather({ps.data(), members.size()});
    } else if (residents.size() != members.size()) {
      std::array<std::ptrdiff_t, LaneBlock::kMaxLanes> from;
      for (std::size_t l = 0; l < members.size(); ++l) from[l] = members[l]->lane_;
      for (LaneBlock* block : {&scratch.x, &scratch.r, &scratch.p})
        close_up(*block, from, members.size());
    }
    residents.assign(members.begin(), members.end());
    for (std::size_t l = 0; l < members.size(); ++l) {
      members[l]->home_ = &scratch;
      members[l]->lane_ = static_cast<int>(l);
    }
  }
  /// Keeps lanes from[0], from[1], ... (rising) of the block as its lanes 0, 1, ..., in place:
  /// no entry moves to a later place, so each is read before anything is written over it.
  static void close_up(LaneBlock& block, std::span<const std::ptrdiff_t> from, std::size_t count) {
    const std::ptrdiff_t old_lanes = block.lanes, lanes = static_cast<std::ptrdiff_t>(count);
    double* values = block.values.data();
    for (std::ptrdiff_t i = 1; i <= block.rows; ++i)
      for (std::ptrdiff_t l = 0; l < lanes; ++l)
        values[i * lanes + l] = values[i * old_lanes + from[l]];
    block.shape(block.rows, static_cast<int>(lanes));
  }

  DVector &r = borrow(), &p = borrow(), &q = borrow(), &t = borrow();
  double rho;
  LaneScratch* home_ = nullptr;  ///< Where x, r and p are kept between iterations, if anywhere.
  int lane_ = 0;
};

/// Conjugate gradients with the preconditioner inside the recurrence.
class Pcg final : public KrylovMethod {
 public:
  explicit Pcg(const KrylovSystem& system) : KrylovMethod(system) {
    begin(r = b);
    m.apply(p, r);
    rho = dot(r, p);
  }

  void iterate() override {
    a.mv(q, p, threads);
    const double alpha = quotient(rho, dot(p, q));
    step(alpha, p, q);
    m.apply(z, r);
    const double rho_old = std::exchange(rho, dot(r, z));
    axpy(p, z, quotient(rho, rho_old), p);
  }

 private:
  DVector &r = borrow(), &z = borrow(), &p = borrow(), &q = borrow();
  double rho;
};

/// Van der Vorst's stabilised biconjugate gradients.
class Bicgstab final : public KrylovMethod {
 public:
  explicit Bicgstab(const KrylovSystem& system) : KrylovMethod(system) {
    begin(r = b);
    p = r;
    init_shadow(shadow, r);
    rho = dot(shadow, r);
    broke_down_ = rho == 0;
  }

  void iterate() override {
    m.apply(p_hat, p);
    a.mv(v, p_hat, threads);
    const double alpha = quotient(rho, dot(shadow, v));
    step(alpha, p_hat, v);
    m.apply(s_hat, r);
    a.mv(t, s_hat, threads);
    const double omega = quotient(dot(t, r), dot(t, t));
    step(omega, s_hat, t);
    const double rho_old = std::exchange(rho, dot(shadow, r));
    broke_down_ |= rho == 0 || omega == 0;
    if (broke_down_) return;
    const double beta = rho / rho_old * (alpha / omega);
    p.threesum(r, p, v, threads, beta, -beta * omega);
  }

 private:
  DVector &r = borrow(), &shadow = borrow(), &p = borrow(), &p_hat = borrow(), &s_hat = borrow(),
          &v = borrow(), &t = borrow();
  double rho;
};

/// What the two-sided Lanczos methods share: they run on B = M^-1 A with a shadow residual.
class TwoSided : public KrylovMethod {
 protected:
  explicit TwoSided(const KrylovSystem& system) : KrylovMethod(system) {
    m.apply(r, b);
    begin(r);
    init_shadow(rs, r);
  }

  void multiply(DVector& out, const DVector& in) {
    a.mv(between, in, threads);
    m.apply(out, between);
  }
  void multiply_transposed(DVector& out, const DVector& in) {
    m.apply_transposed(between, in);
    a.mtv(out, between, threads);
  }
  /// Moves along p, given q = B p and qs = B' ps.
  void advance(double alpha) {
    step(alpha, p, q);
    axpy(rs, rs, -alpha, qs);
  }
  double measure(DVector& residual, DVector& scratch) override {
    m.apply(scratch, residual);
    return norm(scratch);
  }

  // A trailing s marks a shadow.
  DVector &r = borrow(), &rs = borrow(), &p = borrow(), &ps = borrow(), &q = borrow(),
          &qs = borrow(), &between = borrow();
};

/// Biconjugate gradients.
class LanczosOrthomin final : public TwoSided {
 public:
  explicit LanczosOrthomin(const KrylovSystem& system) : TwoSided(system) {
    p = r;
    ps = rs;
  }

  void iterate() override {
    multiply_transposed(qs, ps);
    multiply(q, p);
    // At a breakdown any step keeps r the residual of x, and the next one may be sound again.
    if (const double sigma = dot(ps, q); sigma != 0) alpha = rho / sigma;
    if (alpha == 0) alpha = 0.01;
    advance(alpha);
    const double rho_old = std::exchange(rho, dot(rs, r));
    const double beta = rho != 0 ? quotient(rho, rho_old) : 1;
    axpy(p, r, beta, p);
    axpy(ps, rs, beta, ps);
  }

 private:
  double rho = dot(rs, r);
  double alpha = 0;
};

/// The three-term (Orthodir) form, with directions scaled so that ps' B p = sign / 2.
class LanczosOrthodir final : public TwoSided {
 public:
  explicit LanczosOrthodir(const KrylovSystem& system) : TwoSided(system) {
    p.fill(0);
    ps.fill(0);
    turn_to(r, rs);
  }

  void iterate() override {
    advance((dot(rs, p) + dot(r, ps)) * sign);
    const double g = (dot(qs, u) + dot(q, us)) * sign;
    axpy(v, u, -g, p);
    axpy(vs, us, -g, ps);
    turn_to(v, vs);
  }

 private:
  /// Makes these the directions; u and us become their images less the part along the old ones.
  void turn_to(const DVector& next, const DVector& next_shadow) {
    multiply(q, next);
    const double product = 2 * dot(q, next_shadow), gamma = std::sqrt(std::abs(product));
    const double old_sign = std::exchange(sign, product < 0 ? -1 : 1);
    const double scale = quotient(1, gamma), along_old = -gamma * old_sign * sign;
    q.mulc(threads, scale);
    multiply_transposed(qs, next_shadow);
    qs.mulc(threads, scale);
    axpy(u, q, along_old, p);
    axpy(us, qs, along_old, ps);
    p.assign_scaled(next, scale);
    ps.assign_scaled(next_shadow, scale);
  }

  DVector &u = borrow(), &us = borrow(), &v = borrow(), &vs = borrow();
  double sign = 1;
};

/// Conjugate gradients on the normal equations of A M^-1.
class Vandenberg final : public KrylovMethod {
 public:
  explicit Vandenberg(const KrylovSystem& system) : KrylovMethod(system) {
    begin(r = b);
    rho = gradient();
    p = z;
  }

  void iterate() override {
    a.mv(q, p, threads);
    const double alpha = quotient(rho, dot(q, q));
    step(alpha, p, q);
    const double rho_old = std::exchange(rho, gradient());
    axpy(p, z, quotient(rho, rho_old), p);
  }

 private:
  /// z = M^-1 h for h = M^-T A' r; returns h'h.
  double gradient() {
    a.mtv(z, r, threads);
    m.apply_transposed(q, z);
    m.apply(z, q);
    return dot(q, q);
  }

  DVector &r = borrow(), &z = borrow(), &p = borrow(), &q = borrow();
  double rho;
};

/// Paige and Saunders' LSQR on A M^-1.
class Lsqr final : public KrylovMethod {
 public:
  explicit Lsqr(const KrylovSystem& system) : KrylovMethod(system) {
    phi_bar = begin_with_estimate();
    normalise(u = b);
    rho_bar = alpha = next_v(0);
    w = v;
  }

  void iterate() override {
    m.apply(s, v);
    a.mv(t, s, threads);
    axpy(u, t, -alpha, u);
    const double beta = normalise(u);
    alpha = next_v(beta);
    const Rotation turn = sym_ortho(rho_bar, beta);
    broke_down_ = turn.r == 0;
    if (broke_down_) return;
    axpy(x, x, turn.c * phi_bar / turn.r, w);
    axpy(w, v, -turn.s * alpha / turn.r, w);
    rho_bar = -turn.c * alpha;
    phi_bar *= turn.s;
    r_norm_ = std::abs(phi_bar);
  }

  void finish() override { m.apply(x, t = x); }

 private:
  double next_v(double beta) {
    a.mtv(t, u, threads);
    m.apply_transposed(s, t);
    axpy(v, s, -beta, v);
    return normalise(v);
  }
  double measure(DVector& residual, DVector&) override { return length(residual); }

  DVector &u = borrow(), &v = borrow_zeros(), &w = borrow(), &s = borrow(), &t = borrow();
  double alpha, rho_bar, phi_bar;
};

/// The Lanczos tridiagonalisation of a symmetric A from b, and the reflections that make the
/// tridiagonal matrix upper triangular, one column at a time. No preconditioner is applied.
class SymmetricLanczos : public KrylovMethod {
 protected:
  /// A column of the triangle from the top down, and its entry of the right-hand side.
  struct Column {
    double epsilon, delta, gamma, tau;
  };

  explicit SymmetricLanczos(const KrylovSystem& system) : KrylovMethod(system) {
    r_norm_ = begin_with_estimate();
    normalise(next = b);
  }

  /// Leaves the Lanczos vector of the column in v.
  Column next_column() {
    std::swap(previous, v);
    std::swap(v, next);
    a.mv(next, v, threads);
    const double alpha = dot(v, next);
    next.threesum(next, v, previous, threads, -alpha, -beta);
    beta = normalise(next);

    const auto [c, s, r] = reflection;
    reflection = sym_ortho(s * delta - c * alpha, beta);
    const Column column{epsilon, c * delta + s * alpha, reflection.r, reflection.c * r_norm_};
    epsilon = s * beta;
    delta = -c * beta;
    broke_down_ = reflection.r == 0;
    if (!broke_down_) r_norm_ *= reflection.s;
    return column;
  }
  double measure(DVector& residual, DVector&) override { return length(residual); }

  DVector& v = borrow_zeros();

 private:
  DVector &previous = borrow(), &next = borrow();
  Rotation reflection{-1, 0, 0};
  double beta = 0, delta = 0, epsilon = 0;
};

/// Paige and Saunders' MINRES.
class Minres final : public SymmetricLanczos {
 public:
  explicit Minres(const KrylovSystem& system) : SymmetricLanczos(system) {}

  void iterate() override {
    const auto [epsilon, delta, gamma, tau] = next_column();
    if (broke_down_) return;
    older.threesum(v, older, w, threads, 1 / gamma, -epsilon / gamma, -delta / gamma);
    std::swap(older, w);
    axpy(x, x, tau, w);
  }

 private:
  DVector &w = borrow_zeros(), &older = borrow_zeros();
};

/// Choi, Paige and Saunders' MINRES-QLP: two reflections from the right turn the triangle into a
/// lower one, of which only the last three rows still change.
class MinresQlp final : public SymmetricLanczos {
 public:
  explicit MinresQlp(const KrylovSystem& system) : SymmetricLanczos(system) {}

  void iterate() override {
    const auto [epsilon, delta, gamma, tau] = next_column();
    std::copy_backward(rows, rows + 4, rows + 5);
    const auto [c2, s2, r2] = ++count > 2 ? sym_ortho(rows[2].diagonal, epsilon) : kFlip;
    const double coupling = s2 * rows[1].left - c2 * delta;
    rows[2].diagonal = r2;
    rows[1].left = c2 * rows[1].left + s2 * delta;
    const auto [c3, s3, r3] = count > 1 ? sym_ortho(rows[1].diagonal, coupling) : kFlip;
    rows[1].diagonal = r3;
    rows[0] = {s2 * gamma, -s3 * c2 * gamma, c3 * c2 * gamma, tau, 0};
    for (int k = 2; k >= 0; --k) {
      Row& row = rows[k];
      const double rest = row.tau - row.far_left * rows[k + 2].mu - row.left * rows[k + 1].mu;
      row.mu = row.diagonal != 0 ? rest / row.diagonal : 0;
    }

    // The oldest direction is final, and its place goes to the newest.
    settled.threesum(settled, v, w_older, threads, rows[2].mu * s2, rows[2].mu * c2);
    fresh.twosum(v, w_older, threads, -c2, s2);
    w_older.twosum(w, fresh, threads, c3, s3);
    w.twosum(w, fresh, threads, s3, -c3);
    x.threesum(settled, w_older, w, threads, rows[1].mu, rows[0].mu);
  }

 private:
  struct Row {
    double far_left, left, diagonal, tau, mu;
  };
  static constexpr Rotation kFlip{-1, 0, 0};

  DVector &w = borrow_zeros(), &w_older = borrow_zeros(), &fresh = borrow(),
          &settled = borrow_zeros();
  Row rows[5] = {};  ///< The newest first.
  int count = 0;
};

template <class Method>
std::unique_ptr<KrylovMethod> make(const KrylovSystem& system) {
  return std::make_unique<Method>(system);
}

constexpr unsigned bit(SparseCGPrecon kind) { return 1u << static_cast<int>(kind); }

using enum SparseCGPrecon;
constexpr unsigned kUsual = bit(none) | bit(dinv) | bit(ata) | bit(binv) | bit(ilu);

/// In the order of SparseCGMethod.
constexpr struct {
  std::unique_ptr<KrylovMethod> (*create)(const KrylovSystem&);
  unsigned preconditioners;
} kMethods[] = {
    {make<Orthomin>, kUsual | bit(blu) | bit(sainv)},
    {make<Bicgstab>, kUsual | bit(sgs)},
    {make<LanczosOrthomin>, kUsual | bit(blu) | bit(sgs) | bit(nsainv)},
    {make<LanczosOrthodir>, kUsual | bit(blu) | bit(sgs) | bit(nsainv)},
    {make<Vandenberg>, kUsual | bit(blu)},
    {make<Pcg>, kUsual | bit(blu) | bit(sgs)},
    {make<Lsqr>, kUsual},
    {make<Minres>, ~0u},
    {make<MinresQlp>, ~0u},
};

}  // namespace

std::unique_ptr<KrylovMethod> KrylovMethod::create(SparseCGMethod method, SparseCGPrecon precon,
                                                   const KrylovSystem& system) {
  const auto& entry = kMethods[static_cast<int>(method)];
  if (!(entry.preconditioners & bit(precon))) illegal_preconditioner();
  return entry.create(system);
}

bool KrylovMethod::shares_products(SparseCGMethod method, const Preconditioner& m) {
  return method == SparseCGMethod::orthomin && m.takes_lanes();
}

void KrylovMethod::lane_product(std::array<LaneBlock, 2>&, std::span<const DVector* const>,
                                std::span<DVector* const>) {
  uncle("KrylovMethod::lane_product");
}

void KrylovMethod::iterate_together(std::span<KrylovMethod* const> methods, LaneScratch& scratch) {
  if (Orthomin::iterate_on_lanes(methods, scratch)) return;
  for (std::size_t first = 0; first < methods.size(); first += LaneBlock::kMaxLanes) {
    const auto group =
        methods.subspan(first, std::min<std::size_t>(LaneBlock::kMaxLanes, methods.size() - first));
    std::array<const DVector*, LaneBlock::kMaxLanes> operands;
    std::array<DVector*, LaneBlock::kMaxLanes> images;
    for (std::size_t l = 0; l < group.size(); ++l) {
      operands[l] = &group[l]->product_operand();
      images[l] = &group[l]->product_image();
    }
    group.front()->lane_product(scratch.product, {operands.data(), group.size()},
                                {images.data(), group.size()});
    if (!Orthomin::advance_each(group))
      for (KrylovMethod* method : group) method->advance();
  }
}

DVector& KrylovMethod::borrow() { return *leases_.emplace_back(vectors.lease(b.len)); }

DVector& KrylovMethod::borrow_zeros() {
  DVector& v = borrow();
  v.fill(0);
  return v;
}

void KrylovMethod::begin(DVector& r) {
  residual_ = &r;
  whole_r0_norm_ = r.norm(kNormType);
  r_norm_ = norm(r);
  // When only the constraint rows are loaded, the window holds nothing to measure progress by.
  if (r_norm_ <= 1e-12 * whole_r0_norm_ && window != r.len) {
    window = r.len;
    r_norm_ = norm(r);
  }
}

double KrylovMethod::step(double alpha, const DVector& p, const DVector& q) {
  const auto update = [this, alpha, xs = x.data, rs = residual_->data, ps = p.data, qs = q.data](
                          int first, int last, int worker) {
    long double r2 = 0;
    double r4 = 0, x4 = 0;
    const std::ptrdiff_t measured = std::min<std::ptrdiff_t>(window, last);
    std::ptrdiff_t i = first;
    for (; i <= measured; ++i) {
      const double xi = xs[i] += alpha * ps[i], ri = rs[i] -= alpha * qs[i];
      const long double stored = rs[i];
      r2 += stored * stored;
      r4 += (ri * ri) * (ri * ri);
      x4 += (xi * xi) * (xi * xi);
    }
    for (; i <= last; ++i) {
      xs[i] += alpha * ps[i];
      const long double stored = rs[i] -= alpha * qs[i];
      r2 += stored * stored;
    }
    worker_sums_[worker - 1] = {r2, r4, x4};
  };
  parallel_for(threads, x.len, "SparseCG::step", update, x.len >= kLengthWorthThreads);
  PowerSums total;
  for (const PowerSums& part : worker_sums_)
    total = {total.r2 + part.r2, total.r4 + part.r4, total.x4 + part.x4};
  r_norm_ = std::sqrt(std::sqrt(total.r4 / window));
  x_norm_ = std::sqrt(std::sqrt(total.x4 / window));
  return static_cast<double>(total.r2);
}

namespace {

/// One method's vectors in `step_each`.
struct StepLane {
  double alpha;
  double *x, *r;
  const double *p, *q;
};

/// `step`'s loop on `Lanes` methods at once, element by element, each with its own sums.
template <int Lanes>
void step_lanes(const StepLane* lanes, std::ptrdiff_t length, std::ptrdiff_t window,
                long double* r2, double* r4, double* x4) {
  // Copies that no store through the vectors can reach, so that they stay in registers.
  double alpha[Lanes];
  double *x[Lanes], *r[Lanes];
  const double *p[Lanes], *q[Lanes];
  for (int l = 0; l < Lanes; ++l) {
    alpha[l] = lanes[l].alpha;
    x[l] = lanes[l].x;
    r[l] = lanes[l].r;
    p[l] = lanes[l].p;
    q[l] = lanes[l].q;
  }
  long double squares[Lanes] = {};
  double r_fourths[Lanes] = {}, x_fourths[Lanes] = {};
  const std::ptrdiff_t measured = std::min(window, length);
  std::ptrdiff_t i = 1;
  for (; i <= measured; ++i)
    for (int l = 0; l < Lanes; ++l) {
      const double xi = x[l][i] += alpha[l] * p[l][i], ri = r[l][i] -= alpha[l] * q[l][i];
      const long double stored = ri;
      squares[l] += stored * stored;
      r_fourths[l] += (ri * ri) * (ri * ri);
      x_fourths[l] += (xi * xi) * (xi * xi);
    }
  for (; i <= length; ++i)
    for (int l = 0; l < Lanes; ++l) {
      x[l][i] += alpha[l] * p[l][i];
      const long double stored = r[l][i] -= alpha[l] * q[l][i];
      squares[l] += stored * stored;
    }
  for (int l = 0; l < Lanes; ++l) {
    r2[l] = squares[l];
    r4[l] = r_fourths[l];
    x4[l] = x_fourths[l];
  }
}

}  // namespace

void KrylovMethod::finish_steps(std::span<KrylovMethod* const> methods,
                                std::span<const long double> squares, std::span<const double> r4,
                                std::span<const double> x4, std::span<double> r2) {
  for (std::size_t l = 0; l < methods.size(); ++l) {
    KrylovMethod& method = *methods[l];
    // As `step` totals its one worker's sums.
    const PowerSums total{PowerSums{}.r2 + squares[l], PowerSums{}.r4 + r4[l],
                          PowerSums{}.x4 + x4[l]};
    method.r_norm_ = std::sqrt(std::sqrt(total.r4 / method.window));
    method.x_norm_ = std::sqrt(std::sqrt(total.x4 / method.window));
    r2[l] = static_cast<double>(total.r2);
  }
}

bool KrylovMethod::steps_together(std::span<KrylovMethod* const> methods) {
  const std::size_t count = methods.size();
  if (count == 0 || count > LaneBlock::kMaxLanes) return false;
  const KrylovMethod& first = *methods.front();
  for (const KrylovMethod* method : methods)
    if (worker_count(method->threads) != 1 || method->x.len != first.x.len ||
        method->window != first.window || !method->residual_)
      return false;
  return true;
}

bool KrylovMethod::step_each(std::span<KrylovMethod* const> methods, std::span<const double> alphas,
                             std::span<const DVector* const> ps, std::span<const DVector* const> qs,
                             std::span<double> r2) {
  constexpr int kMaxLanes = LaneBlock::kMaxLanes;
  if (!steps_together(methods)) return false;
  const std::size_t count = methods.size();
  const KrylovMethod& first = *methods.front();
  std::array<StepLane, kMaxLanes> lanes;
  for (std::size_t l = 0; l < count; ++l)
    lanes[l] = {alphas[l], methods[l]->x.data, methods[l]->residual_->data, ps[l]->data,
                qs[l]->data};
  std::array<long double, kMaxLanes> squares;
  std::array<double, kMaxLanes> r4, x4;
  // Four at a time: the x87 stack holds the four running sums and what goes into them.
  for (std::size_t l = 0; l < count;) {
    const std::size_t lanes_now = std::min<std::size_t>(4, count - l);
    const auto run = [&]<int Lanes>() {
      step_lanes<Lanes>(&lanes[l], first.x.len, first.window, &squares[l], &r4[l], &x4[l]);
    };
    switch (lanes_now) {
      case 4: run.template operator()<4>(); break;
      case 3: run.template operator()<3>(); break;
      case 2: run.template operator()<2>(); break;
      default: run.template operator()<1>(); break;
    }
    l += lanes_now;
  }
  finish_steps(methods, {squares.data(), count}, {r4.data(), count}, {x4.data(), count}, r2);
  return true;
}

void KrylovMethod::axpy(DVector& out, const DVector& y, double c, const DVector& z) const {
  const auto update = [c, to = out.data, ys = y.data, zs = z.data](int first, int last) {
    for (std::ptrdiff_t i = first; i <= last; ++i) to[i] = ys[i] + c * zs[i];
  };
  parallel_for_chunks(threads, out.len, "SparseCG::axpy", update, out.len >= kLengthWorthThreads);
}

double KrylovMethod::begin_with_estimate() {
  begin(borrow() = b);
  residual_ = nullptr;
  return r_norm_ = whole_r0_norm_ = length(b);
}

bool KrylovMethod::reduced_by(double factor) {
  const double bound = factor * whole_r0_norm_;
  if (!(r_norm_ <= bound)) return false;
  if (!residual_) return true;
  settle_residual();
  return residual_->norm(kNormType) <= bound;
}

double KrylovMethod::true_residual_norm() {
  DVector &r = borrow(), &scratch = borrow();
  a.mv(scratch, x, threads);
  r.diff(b, scratch, threads);
  return measure(r, scratch);
}

void KrylovMethod::init_shadow(DVector& shadow, const DVector& r) const {
  // A nearly empty vector is soon orthogonal to the residual.
  const auto zeros = std::count(r.begin(), r.end(), 0.0);
  const bool too_sparse = zeros < r.len && zeros >= static_cast<int>(0.98 * r.len);
  if (start_mode == SparseCGStart::ones) {
    shadow.fill(1);
  } else if (start_mode == SparseCGStart::random) {
    shadow.random_fill(0, r_norm_);
  } else if (too_sparse) {
    RanTable generator{kSparseShadowSeed};
    for (double& entry : shadow) entry = generator.next() * r_norm_;
  } else {
    shadow = r;
  }
}

double KrylovMethod::norm(const DVector& v) const { return v.norm(kNormType, window); }
double KrylovMethod::length(const DVector& v) const { return std::sqrt(dot(v, v)); }

double KrylovMethod::normalise(DVector& v) const {
  const double size = length(v);
  if (size != 0) v.divc(threads, size);
  return size;
}

Rotation sym_ortho(double a, double b) {
  const auto sign = [](double v) { return v < 0 ? -1.0 : 1.0; };
  if (b == 0) return {sign(a), 0, std::abs(a)};
  if (std::abs(b) > std::abs(a)) {
    const double t = a / b, s = sign(b) / std::sqrt(1 + t * t);
    return {s * t, s, b / s};
  }
  const double t = b / a, c = sign(a) / std::sqrt(1 + t * t);
  return {c, c * t, a / c};
}

}  // namespace quorvex
