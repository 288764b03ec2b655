// A substitution shared between one worker that finds the unknowns in order and others that fold
// in, ahead of it, the entries whose unknowns it found long before.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "baselib/linalg/packed_matrix.h"
#include "baselib/runtime/worker_pool.h"

namespace quorvex {

/// A substitution folds the entries of a row into its sum from the one farthest from the diagonal
/// to the nearest. The entries at least `lag` rows away, counted in the order of the substitution,
/// begin that fold, and their unknowns are known `lag` rows before the row's turn; so the other
/// workers fold them in ahead of the first one, which takes each row's sum from there with the
/// entries left and so finds the unknowns in order. Each sum is the same chain of operations as in
/// a plain substitution, and the result has the same bits with any number of workers. This pays
/// where many entries lie far from the diagonal (as where the unknowns of the vertices come before
/// those of the edges), even when the rows form far too many fronts to share among the workers.
class LaggedSubstitution {
 public:
  /// Plans for a pool of `workers`; `upward` for an upper triangle, which is solved from its end.
  /// The plan holds a copy of the entries left to the first worker, and takes no more of the
  /// others than it needs to keep ahead of it.
  void plan(const PackedMatrix& triangle, bool upward, int workers);
  /// Forgets the plan, as for a triangle that has changed.
  void clear();

  /// Whether the pool shares the rows so that the substitution should take clearly less time.
  bool worth_threads(const ServiceThreadVector* pool) const {
    return worth_threads_ && worker_count(pool) == workers_;
  }
  /// The time that the planned substitution is expected to take, as a share of a plain one; 1 when
  /// sharing does not pay.
  double share() const { return share_; }

  /// y[i] = b[i] scale[i] minus the sum of the triangle's row i times y, for each row in the order
  /// of the substitution, with the triangle as it was planned; y may be b. Needs
  /// `worth_threads(&pool)`.
  void solve(ServiceThreadVector& pool, const char* job_name, const PackedMatrix& triangle,
             const double* scale, const double* b, double* y) const;

 private:
  struct alignas(64) Signal {
    std::atomic<unsigned> value = 0;
  };

  /// Begins the sums of the rows of one chunk with their early entries.
  void begin_chunk(int chunk, const PackedMatrix& triangle, const double* scale, const double* b,
                   double* y) const;
  /// Ends the sums of the rows of one chunk with the entries left.
  void end_chunk(int chunk, double* y) const;

  /// For an upper triangle, the entry where the early ones begin; for a lower one, where they end.
  std::vector<int> split_;
  /// The entries left to the first worker, in the rows and order of the triangle's, packed so that
  /// it streams through them alone.
  PackedMatrix late_;
  int rows_ = 0;
  int lag_ = 0;
  int chunk_ = 0;  ///< Rows handed out at once, and found before the first worker tells of them.
  int chunks_ = 0;
  int workers_ = 0;
  int helpers_ = 0;  ///< The workers after the first that take part.
  bool upward_ = false;
  bool worth_threads_ = false;
  double share_ = 1;

  // The state of the call under way; one call at a time, as for the pool itself.
  mutable unsigned generation_ = 0;
  mutable Signal found_;       ///< Rows found by the first worker, in the substitution's order.
  mutable Signal next_chunk_;  ///< The next chunk to begin.
  /// Chunk c is begun for the current call when ready_[c] holds its generation.
  mutable std::unique_ptr<Signal[]> ready_;
};

}  // namespace quorvex
