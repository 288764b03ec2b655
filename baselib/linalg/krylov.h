// The iterations of the sparse solver. They never decide to stop: SparseCG judges that.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "baselib/linalg/preconditioner.h"
#include "baselib/runtime/worker_pool.h"

namespace quorvex {

/// What a method works on. x starts as zero.
struct KrylovSystem {
  PackedOperator& a;
  Preconditioner& m;
  DVector& x;
  const DVector& b;
  DVectorPool& vectors;
  ServiceThreadVector* threads;
  SparseCGStart start_mode;
  int window;  ///< The leading unknowns that the norms are to cover.
};

/// Constructing a method prepares its first iteration.
class KrylovMethod : protected KrylovSystem {
 public:
  /// Raises when the method cannot work with the preconditioner.
  static std::unique_ptr<KrylovMethod> create(SparseCGMethod method, SparseCGPrecon precon,
                                              const KrylovSystem& system);
  virtual ~KrylovMethod() = default;

  virtual void iterate() = 0;
  /// Turns the iterate into the solution, where the method works on a transformed system.
  virtual void finish() {}

  /// The residual that the recurrence keeps, in the method's own measure.
  double residual_norm() const { return r_norm_; }
  double solution_norm() const { return x_norm_ ? *x_norm_ : norm(x); }
  /// Whether the residual has fallen by this factor, outside the window too.
  bool reduced_by(double factor);
  bool broke_down() const { return broke_down_; }
  /// After `finish`: the same measure of b - A x itself, from which a recurrence can drift.
  double true_residual_norm();

  /// Whether an iteration of the method is one product with the preconditioned operator and then
  /// work on the solve's own vectors, so that solves of one system may share the product's passes.
  static bool shares_products(SparseCGMethod method, const Preconditioner& m);
  /// What `iterate_together` keeps from one iteration to the next: the blocks of the shared
  /// product, and the vectors that the methods keep on lanes between their iterations. A method on
  /// lanes takes its own vectors back when it finishes or dies, and brings them up to date where
  /// they are read.
  struct LaneScratch {
    std::array<LaneBlock, 2> product;
    LaneBlock x, r, p;
    /// The method on each lane of x, r and p, or null where it has left.
    std::vector<KrylovMethod*> residents;
  };
  /// An iteration of each method, of one system and all `shares_products`, with one pass over the
  /// matrix and the preconditioner for them all: each ends as its own `iterate` would leave it.
  static void iterate_together(std::span<KrylovMethod* const> methods, LaneScratch& scratch);

 protected:
  explicit KrylovMethod(const KrylovSystem& system) : KrylovSystem(system) {}

  /// For `shares_products`: what the product takes and where it goes, the product of the group's
  /// operands on lanes into their images, and the rest of the iteration. A method that shares
  /// nothing refuses the product.
  virtual const DVector& product_operand() const { return b; }
  virtual DVector& product_image() { return x; }
  virtual void lane_product(std::array<LaneBlock, 2>& scratch,
                            std::span<const DVector* const> operands,
                            std::span<DVector* const> images);
  virtual void advance() {}
  /// Brings the residual up to date where the method keeps it elsewhere.
  virtual void settle_residual() {}

  /// The measure of a residual of A x = b; it may use r and `scratch` up.
  virtual double measure(DVector& r, DVector& /*scratch*/) { return norm(r); }

  /// A vector of the system's length, on loan for the method's life.
  DVector& borrow();
  DVector& borrow_zeros();
  /// Declares the vector that holds the residual, now the first one.
  void begin(DVector& r);
  /// For the methods that have only the Euclidean length of their residual; returns that of b.
  double begin_with_estimate();
  /// x += alpha p and r -= alpha q, measuring both in the same pass. Returns r'r.
  double step(double alpha, const DVector& p, const DVector& q);
  /// `step` of each method with its own alpha, p and q, its r'r into `r2`. The methods' sums go
  /// through their vectors together, so that no addition waits on the one before it in its own
  /// sum, while each sum keeps its order: each method ends with the bits of its own `step`. False,
  /// with nothing done, unless all run on one thread and share their length and window.
  static bool step_each(std::span<KrylovMethod* const> methods, std::span<const double> alphas,
                        std::span<const DVector* const> ps, std::span<const DVector* const> qs,
                        std::span<double> r2);
  /// Whether `step_each` can take these methods together.
  static bool steps_together(std::span<KrylovMethod* const> methods);
  /// The end of `step` for each method, from the sums of its loop: its norms, and its r'r into r2.
  static void finish_steps(std::span<KrylovMethod* const> methods,
                           std::span<const long double> squares, std::span<const double> r4,
                           std::span<const double> x4, std::span<double> r2);
  void init_shadow(DVector& shadow, const DVector& r) const;

  double norm(const DVector& v) const;
  double dot(const DVector& u, const DVector& v) const { return u.dot(v, 0, threads); }
  double length(const DVector& v) const;
  /// out = y + c z
  void axpy(DVector& out, const DVector& y, double c, const DVector& z) const;
  /// Scales v to unit length, unless it is zero; returns the length it had.
  double normalise(DVector& v) const;

  double r_norm_ = 0;
  bool broke_down_ = false;

 private:
  struct PowerSums {
    long double r2 = 0;
    double r4 = 0, x4 = 0;  ///< Over the window.
  };

  std::vector<DVectorPool::Lease> leases_;
  std::vector<PowerSums> worker_sums_ = std::vector<PowerSums>(worker_count(threads));
  std::optional<double> x_norm_;  ///< Known to the methods that move by `step`.
  DVector* residual_ = nullptr;
  double whole_r0_norm_ = 0;
};

/// The plane rotation that takes (a, b) to (r, 0), without overflow.
struct Rotation {
  double c, s, r;
};
Rotation sym_ortho(double a, double b);

}  // namespace quorvex
