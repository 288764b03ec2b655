#include "baselib/linalg/preconditioner.h"

#include "baselib/runtime/trace.h"

namespace quorvex {

using enum SparseCGPrecon;

void illegal_preconditioner() { trap("Illegal Preconditioner"); }

SparseCGPrecon Preconditioner::build(const SparseMatrix& a, const Request& request) {
  TraceScope trace{"Preconditioner::build"};
  // A refill of the triangle serves this build alone, however it ends: the values may change
  // before the next.
  struct ForgetRefill {
    TriangularFactors& factors;
    ~ForgetRefill() { factors.forget_refill(); }
  } forget{factors_};
  symmetric_ = request.symmetric;
  kind_ = request.kind;
  while (!try_build(a, request)) kind_ = kind_ == binv ? dinv : binv;
  return kind_;
}

bool Preconditioner::try_build(const SparseMatrix& a, const Request& request) {
  const SparseCGBlocks& blocks = request.blocks;
  switch (kind_) {
    case none: return true;
    case dinv: a.diag_scaling(diagonal_, symmetric_); return true;
    case ata: a.column_scaling(diagonal_, symmetric_); return true;
    case binv:
      if (blocks.block_width <= 1 || (!blocks.block_map && blocks.block_size == 0)) return false;
      if (blocks.block_map)
        a.diag_bip(blocks_, *blocks.block_map, symmetric_, blocks.constraint_block);
      else
        a.diag_bip(blocks_, blocks.block_size, symmetric_, blocks.constraint_block);
      first_.pack(blocks_);
      return true;
    case ilu:
    case sgs: {
      const bool built = kind_ == sgs       ? factors_.sgs(a)
                         : request.cholesky ? factors_.cholesky(a, blocks.constraint_row, threads)
                                            : factors_.ilu(a);
      if (built) factors_.plan_threads(worker_count(threads));
      return built;
    }
    case blu:
      a.band_extract(band_, request.band_width);
      if (request.transposed) {
        band_t_.transpose(band_);
        band_t_.pivot_factor();
      }
      band_.pivot_factor();
      return true;
    case sainv:
    case nsainv: {
      SparseMatrix z, zt;
      if (kind_ == sainv ? !symmetric_ || !a.Ainv(z, zt, threads, request.drop_tolerance)
                         : !a.AinvN(z, zt, threads, request.drop_tolerance))
        return false;
      first_.pack(zt);
      second_.pack(z);
      return true;
    }
    default: illegal_preconditioner();
  }
}

/// Whether the first half is all of it.
bool Preconditioner::is_one_sided() const {
  return kind_ == none || (!symmetric_ && (kind_ == dinv || kind_ == ata || kind_ == binv));
}

void Preconditioner::first_half(DVector& out, const DVector& in) {
  switch (kind_) {
    case none: out.copy(in, threads); break;
    case dinv:
    case ata: out.prod(diagonal_, in, threads); break;
    case ilu:
    case sgs: factors_.forward_solve(out, in, threads); break;
    case blu: band_.pivot_forward(out, in); break;
    default: first_.mv(out, in, threads);
  }
}

void Preconditioner::second_half(DVector& out, const DVector& in) {
  switch (is_one_sided() ? none : kind_) {
    case none: out.copy(in, threads); break;
    case ilu:
    case sgs: factors_.back_solve(out, in, threads); break;
    case blu: band_.pivot_back(out, in); break;
    case sainv:
    case nsainv: second_.mv(out, in, threads); break;
    default: first_half(out, in);
  }
}

void Preconditioner::apply(DVector& out, const DVector& in) {
  if (is_one_sided()) return first_half(out, in);
  first_half(between_, in);
  second_half(out, between_);
}

void Preconditioner::apply_transposed(DVector& out, const DVector& in) {
  if (kind_ == ilu || kind_ == sgs) {
    factors_.solve_transposed(out, in);
  } else if (kind_ == blu) {
    band_t_.pivot_solve(out, in);
  } else if (kind_ == nsainv) {
    second_.mtv(between_, in, threads);
    first_.mtv(out, between_, threads);
  } else if (kind_ == binv && !symmetric_) {
    first_.mtv(out, in, threads);
  } else {
    apply(out, in);
  }
}

bool Preconditioner::takes_lanes() const { return kind_ == none || kind_ == ilu || kind_ == sgs; }

void Preconditioner::first_half(LaneBlock& out, const LaneBlock& in) {
  switch (kind_) {
    case none: out = in; break;
    case ilu:
    case sgs: factors_.forward_solve(out, in); break;
    default: illegal_preconditioner();
  }
}

void Preconditioner::first_half(LaneBlock& out, const LaneBlock& in,
                                std::span<DVector* const> images) {
  if (kind_ == ilu || kind_ == sgs) return factors_.forward_solve(out, in, images);
  first_half(out, in);
  out.scatter(images);
}

void Preconditioner::second_half(LaneBlock& out, const LaneBlock& in) {
  switch (is_one_sided() ? none : kind_) {
    case none: out = in; break;
    case ilu:
    case sgs: factors_.back_solve(out, in); break;
    default: illegal_preconditioner();
  }
}

void Preconditioner::second_half(LaneBlock& out, std::span<const DVector* const> in) {
  switch (is_one_sided() ? none : kind_) {
    case none: out.gather(in); break;
    case ilu:
    case sgs: factors_.back_solve(out, in); break;
    default: illegal_preconditioner();
  }
}

}  // namespace quorvex
