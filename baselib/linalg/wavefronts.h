// The rows of a substitution in fronts whose rows may be found at once.
#pragma once

#include <cstdint>
#include <vector>

#include "baselib/linalg/packed_matrix.h"
#include "baselib/runtime/spin_barrier.h"
#include "baselib/runtime/worker_pool.h"

namespace quorvex {

/// Row i of a substitution needs the unknowns of the columns that row i of its triangle holds.
/// The first front holds the rows that need none, each later one the rows that need only those of
/// earlier fronts; so the rows of a front may be shared among threads, each found just as it is
/// alone, and the result has the same bits with any number of them. Fronts too small to share
/// run together on one worker (level scheduling, as in Saad, Iterative Methods for Sparse Linear
/// Systems, 11.6).
class Wavefronts {
 public:
  /// Plans for a pool of `workers`; `upward` for an upper triangle, which is solved from its end.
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

  /// Calls row(i) once for every row, on all the pool's workers, each row after the rows it needs.
  /// Needs `worth_threads(&pool)`. Should a row fail, the rest are left and the call throws.
  template <class Row>
  void run(ServiceThreadVector& pool, const char* job_name, Row row) const;

 private:
  /// The rows rows_[first] up to, not including, rows_[end]; either shared among the workers or
  /// found in order by the first.
  struct Stage {
    int first;
    int end;
    bool shared;
  };

  std::vector<int> rows_;
  std::vector<Stage> stages_;
  int workers_ = 0;
  bool worth_threads_ = false;
  double share_ = 1;
};

template <class Row>
void Wavefronts::run(ServiceThreadVector& pool, const char* job_name, Row row) const {
  SpinBarrier barrier(workers_);
  pool.service(workers_, job_name, [&](int, int, int worker) {
    for (std::size_t s = 0; s < stages_.size(); ++s) {
      if (s > 0 && !barrier.arrive_and_wait([&] { return pool.failing(); })) return;
      const Stage& stage = stages_[s];
      std::int64_t first = stage.first, end = stage.end;
      if (stage.shared) {
        const std::int64_t count = end - first;
        end = first + count * worker / workers_;
        first += count * (worker - 1) / workers_;
      } else if (worker != 1) {
        continue;
      }
      for (std::int64_t k = first; k < end; ++k) row(rows_[k]);
    }
  });
}

}  // namespace quorvex
