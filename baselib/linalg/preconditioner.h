// The preconditioners of the iterative solver behind one set of operations.
#pragma once

#include "baselib/linalg/band_matrix.h"
#include "baselib/linalg/sparse_cg.h"
#include "baselib/linalg/triangular_factors.h"

namespace quorvex {

/// M = M1 M2, built for one matrix. The storage is kept from one build to the next.
/// No application may have its input as its output.
class Preconditioner {
 public:
  struct Request {
    SparseCGPrecon kind;
    bool symmetric;   ///< Build two halves that keep a symmetric matrix symmetric.
    bool cholesky;    ///< The incomplete factorisation is to be Cholesky's.
    bool transposed;  ///< `apply_transposed` may be called.
    SparseCGBlocks blocks;
    double drop_tolerance;
    int band_width;
  };

  ServiceThreadVector* threads = nullptr;

  /// A kind that cannot be built gives way to the block inverses, and those to the diagonal.
  /// Returns the kind that was built.
  SparseCGPrecon build(const SparseMatrix& a, const Request& request);

  void first_half(DVector& out, const DVector& in);   ///< M1^-1
  void second_half(DVector& out, const DVector& in);  ///< M2^-1
  void apply(DVector& out, const DVector& in);        ///< M^-1
  void apply_transposed(DVector& out, const DVector& in);

  /// The incomplete factors, which a pass over the matrix may refill ahead of a build.
  TriangularFactors& factors() { return factors_; }

  /// Whether the halves below can take lanes: for the kinds that are substitutions or nothing.
  bool takes_lanes() const;
  void first_half(LaneBlock& out, const LaneBlock& in);
  /// The same, with each lane of `out` copied into its vector of `images` too.
  void first_half(LaneBlock& out, const LaneBlock& in, std::span<DVector* const> images);
  void second_half(LaneBlock& out, const LaneBlock& in);
  /// The same of the vectors `in`, gathered into the lanes of `out`.
  void second_half(LaneBlock& out, std::span<const DVector* const> in);

 private:
  bool try_build(const SparseMatrix& a, const Request& request);
  bool is_one_sided() const;

  SparseCGPrecon kind_ = SparseCGPrecon::none;
  bool symmetric_ = false;
  DVector diagonal_;
  DVector between_;
  TriangularFactors factors_;
  BandMatrix band_, band_t_;
  SparseMatrix blocks_;
  PackedOperator first_,
      second_;  ///< The block inverses, or the factors of an approximate inverse.
};

[[noreturn]] void illegal_preconditioner();

}  // namespace quorvex
