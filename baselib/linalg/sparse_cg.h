// The iterative solver of sparse linear systems.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "baselib/linalg/sparse_matrix.h"
#include "baselib/runtime/text_ref.h"

namespace quorvex {

enum class SparseCGMethod {
  orthomin = 0,
  bicgstab = 1,
  lanczos = 2,
  lanczos2 = 3,
  vandenberg = 4,
  pcg = 5,
  lsqr = 6,
  minres = 7,
  minresqlp = 8,
  automatic = 9,
};

enum class SparseCGPrecon {
  none = 0,
  dinv = 1,
  ata = 2,
  binv = 3,
  ilu = 4,
  blu = 5,
  sgs = 6,
  bsgs = 7,  ///< Refused.
  ti = 8,    ///< Refused.
  sainv = 9,
  nsainv = 10,
  automatic = 11,
};

/// The shadow start vector of the two-sided methods. The solution always starts from zero.
enum class SparseCGStart { copy = 0, random = 1, ones = 2 };

enum class SparseCGResult {
  converged = 0,
  bad_length = 1,
  iteration_limit = 4,
  breakdown = -3,  ///< Also divergence, and a residual or solution that is not finite.
  aborted = -4,
};

const char* method_name(SparseCGMethod method);
const char* precon_name(SparseCGPrecon precon);
bool needs_symmetry(SparseCGMethod method);
/// What runs, in every solver of the process, when a method's need of symmetry is not met.
void set_fallback_method(SparseCGMethod method);
SparseCGMethod fallback_method();

struct SparseCGLimits {
  double tolerance = 1e-6;  ///< On the relative change of the solution's norm.
  int max_iterations = 1000;
  /// The leading unknowns that the norms cover (0: all). The tolerances loosen after half as many
  /// iterations.
  int window = 0;
  double abs_tolerance = 0;
  int option = 0;  ///< The sweeps of `smooth`.
};

/// What one solve reached.
struct SparseCGOutcome {
  SparseCGResult result = SparseCGResult::converged;
  int iterations = 0;
  double r0_norm = 0;
  double r_norm = 0;
  double x_norm = 0;
};

/// How the unknowns group into the blocks of the block preconditioner.
struct SparseCGBlocks {
  int block_size = 0;                  ///< The size of every block; 0 selects `block_map`.
  int block_width = 0;                 ///< The largest block.
  int constraint_block = 0;            ///< The number of the block of constraints; 0 for none.
  int constraint_row = 0;              ///< The last row that must be positive definite; 0 for all.
  const NVector* block_map = nullptr;  ///< Borrowed.
};

/// Chooses a Krylov method and a preconditioner, and judges convergence. One thread drives it.
/// Each solve sees the matrix's present values, unless the owner has said that they are those of
/// the last solve; the preconditioner is kept until `set_matrix`, `set_blocks`, `set_method` or
/// `set_preconditioner` is called, whatever their arguments.
class SparseCG {
 public:
  /// A solve is given up when its mean residual exceeds the smallest one by this factor.
  double divergence_factor = 1e6;
  /// The growth of the tolerances over `max_iterations` iterations.
  double loosen_factor = 1000;
  /// Whether each solve ends with a line in the thread's output file.
  bool print_final = false;

  // What the last solve used and reached.
  SparseCGMethod method = SparseCGMethod::automatic;
  SparseCGPrecon precon = SparseCGPrecon::automatic;
  SparseCGResult result = SparseCGResult::converged;
  std::string label;  ///< "Method/Preconditioner"
  int iterations = 0;
  double r0_norm = 0;
  double r_norm = 0;
  double x_norm = 0;

  SparseCG();
  ~SparseCG();

  /// Borrows the matrix and forgets what was known of its symmetry.
  void set_matrix(const SparseMatrix& matrix, TextRef name = {});
  /// Borrows the matrix as `set_matrix` does, then runs `pass`, which is to write every row of it
  /// and hand each, once written, to the visitor that it is given. The solver's packed copy and
  /// the triangle of its preconditioner are refilled from each row while it is in the cache, and
  /// the next solve takes them as they stand: nothing may change the matrix before that solve
  /// but with another `set_matrix`.
  void refresh_matrix(const SparseMatrix& matrix, TextRef name,
                      const std::function<void(RowVisitor&)>& pass);
  void set_blocks(const SparseCGBlocks& blocks);
  /// A method that needs no symmetry marks the matrix unsymmetric.
  void set_method(SparseCGMethod kind, SparseCGStart start = SparseCGStart::copy);
  /// `value` is the drop tolerance of the approximate inverses, or the full width of the band.
  void set_preconditioner(SparseCGPrecon kind, double value = 0);
  void set_limits(const SparseCGLimits& limits) { limits_ = limits; }
  /// Taken only while the solver has no pool.
  void set_work_pool(DVectorPool* pool) {
    if (!pool_) pool_ = pool;
  }
  void set_thread_pool(ServiceThreadVector* threads) { threads_ = threads; }
  void set_symmetry(bool symmetric);
  void detect_symmetry();

  const std::string& name() const { return name_; }
  const SparseCGLimits& limits() const { return limits_; }
  bool is_symmetric() const { return symmetry_ == Symmetry::symmetric; }

  /// Resolves `method` and `precon` and builds the preconditioner; `cg` does so when it is due.
  void initialize();
  /// Solves A x = b from x = 0; true when it converged. Otherwise x is the last iterate.
  bool cg(DVector& x, const DVector& b);
  /// Whether `cg_each` shares the passes over the matrix and the preconditioner between its
  /// solves, which the method and the preconditioner decide; resolves them as `cg` would.
  bool solves_together();
  /// Solves A x[i] = b[i] for each i, the solves in lockstep where `solves_together`, and each to
  /// the bits of `cg_each` of it alone, whatever the others are. In lockstep the products sum as
  /// a double and its error, a little more exactly than the extended sums of `cg`, so that a solve
  /// can end in other last bits than `cg`'s; otherwise each is solved as `cg` would to the bit. The
  /// members that describe the last solve describe the last of these. When one right-hand side does
  /// not fit the matrix, none is solved and every outcome says so.
  std::vector<SparseCGOutcome> cg_each(std::span<DVector> x, std::span<const DVector> b);
  /// The next `cg` may take the matrix as the last one saw it, which saves copying it: for an
  /// owner that knows that no value has changed since.
  void matrix_unchanged() { matrix_unchanged_ = true; }
  /// Replaces each of the first `count` columns of m by its solution.
  bool cgm(SparseMatrix& m, int count);
  /// out = M^-1 in
  bool ApplyPrecon(DVector& out, const DVector& in);
  /// Jacobi sweeps on A x = b.
  void smooth(DVector& x, DVector& scratch, const DVector& b) const;

 private:
  enum class Symmetry { unknown, symmetric, unsymmetric };
  struct Storage;
  class Run;

  const SparseMatrix& matrix() const;
  /// `each`: as `cg_each`, in lockstep even for one right-hand side where the method can.
  void solve_all(std::span<DVector* const> x, std::span<const DVector* const> b,
                 std::span<SparseCGOutcome> outcomes, bool each);
  void take(const SparseCGOutcome& outcome);
  DVectorPool& work_pool();
  void prepare();
  void build();

  const SparseMatrix* matrix_ = nullptr;
  std::string name_;
  SparseCGMethod requested_method_ = SparseCGMethod::automatic;
  SparseCGPrecon requested_precon_ = SparseCGPrecon::automatic;
  SparseCGStart start_mode_ = SparseCGStart::copy;
  SparseCGLimits limits_;
  SparseCGBlocks blocks_;
  Symmetry symmetry_ = Symmetry::unknown;
  double drop_tolerance_ = 1e-6;
  int band_width_ = 0;
  bool rebuild_ = true;
  bool matrix_unchanged_ = false;
  ServiceThreadVector* threads_ = nullptr;
  DVectorPool* pool_ = nullptr;
  std::unique_ptr<Storage> storage_;
};

}  // namespace quorvex
