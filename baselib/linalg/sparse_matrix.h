// The sparse matrix that systems are assembled in.
#pragma once

#include <span>

#include "baselib/linalg/dense_matrix.h"

namespace quorvex {

class BandMatrix;
class BStringVector;

/// Which triangles `to_dense` copies; no bit at all means everything.
struct MatrixPart {
  enum : int { all = 0, upper = 1, diagonal = 2, lower = 4 };
};

/// How a listing names an equation: by variable, and by node unless it lies beyond `nodes`.
struct EquationNames {
  const NVector& variables;
  const LVector& nodes;
  const BStringVector& names;
};

/// Takes the rows of a matrix one at a time as a pass writes them, so that whatever else is made
/// of a row is made while the row is in the cache. A pool may visit different rows at once.
class RowVisitor {
 public:
  virtual void visit(int i, const LDVector& row) = 0;

 protected:
  ~RowVisitor() = default;
};

/// Rows of (column, value) entries in ascending column order, all numbered from 1. A stored entry
/// may be 0: the stored columns are the pattern. Storage only grows.
///
/// Different threads may write different rows at once. An operation that takes a pool (null for
/// none) shares its rows out. Results must not be operands unless that is said.
class SparseMatrix {
 public:
  using Pool = ServiceThreadVector;

  int rows = 0;  ///< Changed through `resize` only.
  int cols = 0;

  SparseMatrix() = default;
  SparseMatrix(int n, int m, int capacity = 0) { resize(n, m, capacity); }
  SparseMatrix(const SparseMatrix& other) { copy_rows(other); }
  SparseMatrix& operator=(const SparseMatrix& other) { return copy_rows(other), *this; }
  virtual ~SparseMatrix() = default;

  // All that a long operation knows of its user. They are never called on a pool worker.
  virtual int progress_start(const char* /*title*/, int /*total*/) const { return 0; }
  virtual void progress_update(int /*id*/, int /*count*/) const {}
  virtual void progress_end(int /*id*/) const {}
  virtual void show_residual(double /*relative*/) const {}
  /// May throw to stop the run.
  virtual void poll() const {}
  virtual bool abort_requested() const { return false; }

  LDVector& row(int i) { return row_[i]; }
  const LDVector& row(int i) const { return row_[i]; }
  int row_capacity() const { return row_.capacity(); }
  std::int64_t entry_count() const;

  // Life cycle.
  /// Discards all entries.
  void construct(int n, int m, int capacity = 0);
  /// Rows keep their entries, even those that go out of use and come back.
  void resize(int n, int m, int capacity = 0);
  void release();
  /// The shape and row lengths of `a`, for the caller to fill in.
  void copy_shape(const SparseMatrix& a);
  /// Empties every row.
  void clear();
  /// Sets every stored value, and drops the columns beyond `cols`.
  void fill(double x);

  // Entries. Writing to a row or column below 1 does nothing, to a row beyond `rows` raises; an
  // absent entry is inserted.
  double get(int r, int c) const {
    double value;
    return get_at(r, c, value), value;
  }
  /// The entry's position in its row; 0, and the value 0, when it is absent.
  int get_at(int r, int c, double& value) const;
  void set(int r, int c, double x) {
    if (writable(r, c)) entry(r, c) = x;
  }
  void add(int r, int c, double x) {
    if (writable(r, c)) entry(r, c) += x;
  }
  /// Leaves an absent entry absent.
  void scale_entry(int r, int c, double factor);

  // Row edits.
  /// Adds w times row r to row s (its diagonal d, unweighted, to (s, s)), and leaves row r as the
  /// equation d x[r] - w d x[s]. Returns d.
  double fold_row(int s, int r, double w);
  /// Adds w times row r to row s and zeroes row r.
  void move_row(int s, int r, double w);
  /// Sets the nonzeros of row r in row s, the diagonal on the diagonal.
  void copy_row(int s, int r);
  void set_identity_row(int r, double x = 1);
  /// As `set_identity_row`, and column r leaves every other row.
  void isolate_row(int r, double x);
  void negate_row(int r);
  void negate();
  /// Within the leading block of order n, gathers each row's values on its diagonal.
  void lump_rows(int n, bool magnitudes);
  void keep_diagonal(int n);

  // Element blocks. The two `load_submatrix` may be called by several threads at once.
  void load_submatrix(const LVector& unknowns, const DMatrix& block, const LVector& row_of,
                      const LVector& column_of);
  /// Skips the zeros of the block.
  void load_submatrix(const LVector& row_list, const LVector& column_list, const DMatrix& block);
  /// Add into entries that must already be stored.
  void Load_Mapped_Block(const LVector& map, const DMatrix& block);
  void Load_Mapped_Row(int r, const LVector& map, const DVector& values);
  /// The block couples the equations of node p with those of node q.
  void set_node_block(const LVector2& equations, int p, int q, const SparseMatrix& block);
  void add_node_block(const LVector2& equations, int p, int q, const SparseMatrix& block);
  /// Numbers the unknowns node by node and couples those of neighbours in `graph`, leaving `extra`
  /// empty rows at the end. Gives equation_of[node][variable] and the count per graph node.
  /// `order` (optional) maps a graph node to its place in `variables` and `unknowns`.
  void build_node_pattern(LVector2& equation_of, NVector& counts, const LVector2& graph,
                          const LVector* order, const NVector2& variables, const NVector& unknowns,
                          int extra);

  // Products with vectors; y is resized, and an x of the wrong length raises.
  /// y = A x, to the same bits with any pool.
  void mv(DVector& y, const DVector& x, Pool* pool = nullptr) const;
  /// *ys[l] = A *xs[l] for every l, each to the bits of `mv`. The vectors pass through a row
  /// together, so that their sums, each a chain of extended additions, are under way at once. No y
  /// may be an x.
  void mv_each(std::span<DVector* const> ys, std::span<const DVector* const> xs,
               Pool* pool = nullptr) const;
  void mv_auto(DVector& y, const DVector& x, Pool* pool) const { mv(y, x, pool); }
  void mv_add(DVector& y, const DVector& x) const { mv_add_scaled(y, x, 1); }
  void mv_sub(DVector& y, const DVector& x) const { mv_add_scaled(y, x, -1); }
  void mv_add_scaled(DVector& y, const DVector& x, double s) const;
  void mv_scaled(DVector& y, const DVector& x, double s) const;
  void mv_offdiag(DVector& y, const DVector& x) const;
  /// y = A' x
  void mtv(DVector& y, const DVector& x) const { mtv_scaled(y, x, 1); }
  void mtv_auto(DVector& y, const DVector& x, Pool* pool, DVectorPool& vectors) const;
  void mtv_add(DVector& y, const DVector& x) const { mtv_add_scaled(y, x, 1); }
  void mtv_sub(DVector& y, const DVector& x) const { mtv_add_scaled(y, x, -1); }
  void mtv_add_scaled(DVector& y, const DVector& x, double s) const;
  void mtv_scaled(DVector& y, const DVector& x, double s) const;
  /// Whether y is A x (or A' x); a mismatch is listed in the thread's output file.
  bool check_mv(const DVector& y, const DVector& x) const;
  bool check_mtv(const DVector& y, const DVector& x) const;
  /// The entries of A v that exceed `tol` in magnitude.
  void mv_sparse(LDVector& out, const LDVector& v, double tol) const;
  void mv_sparse_dense(DVector& y, const LDVector& v) const;
  /// The product of two rows left of column `limit`, which row r must hold.
  long double rowdot(int r, int other, int limit) const;

  // Copies, sums (over the union of the patterns) and scalings.
  void copy_rows(const SparseMatrix& b, Pool* pool = nullptr) { copy_rows_scaled(b, 1, pool); }
  void copy_rows_scaled(const SparseMatrix& b, double x, Pool* pool = nullptr);
  void add_rows(const SparseMatrix& b, Pool* pool = nullptr) { combine("ADD", 1, b, 1, pool); }
  void addw_rows(const SparseMatrix& b, double x, Pool* pool = nullptr) {
    combine("ADDW", 1, b, x, pool);
  }
  void sub_rows(const SparseMatrix& b) { combine("SUB", 1, b, -1, nullptr); }
  /// this = b - this
  void rsub_rows(const SparseMatrix& b) { combine("SUB", -1, b, 1, nullptr); }
  void row_scale(const DVector& s, Pool* pool = nullptr);
  void column_scale(const DVector& s, Pool* pool = nullptr);
  /// Both scalings in one pass, to the same bits: a_ij becomes (a_ij * row_factors[i]) *
  /// column_factors[j]. Each row, once scaled, goes to `also` while it is still in the cache.
  void scale(const DVector& row_factors, const DVector& column_factors, Pool* pool = nullptr,
             RowVisitor* also = nullptr);
  /// A copy of `b` with both scalings, to the same bits as `copy_rows` and then `scale`, in one
  /// pass over the entries; each row, once written, goes to `also`.
  void copy_scaled(const SparseMatrix& b, const DVector& row_factors, const DVector& column_factors,
                   Pool* pool = nullptr, RowVisitor* also = nullptr);
  void row_unscale(const DVector& s);
  void column_unscale(const DVector& s);

  // Products of matrices.
  /// this = a b, without the sums that come to 0.
  void mm(const SparseMatrix& a, const SparseMatrix& b, Pool* pool = nullptr);
  /// d = A b within the leading block that b's rows span.
  void mm_dense(DMatrix& d, const DMatrix& b) const;
  /// this = a b', and its pattern with zero values.
  void multiply_abt(const SparseMatrix& a, const SparseMatrix& b);
  void pattern_abt(const SparseMatrix& a, const SparseMatrix& b);
  void multiply_aat(const SparseMatrix& a);
  void pattern_aat(const SparseMatrix& a, bool keep_values);

  // Norms and symmetry.
  double norm_inf() const;
  /// The sum of squares of a row left of column `limit`; 0 means all of it.
  double row_norm2(int r, int limit = 0) const;
  void column_norms2(DVector& d) const;
  /// Whether, in `count` rows from `first` (0 and 0: all), every entry up to the last of those
  /// columns meets its mirror within `tol` times the norm of its row.
  bool check_symmetry(int first, int count, double tol, Pool* pool = nullptr) const;
  /// Compare A q with A' q for random q, over all unknowns or for each variable.
  bool is_symmetric(DVectorPool& vectors, Pool* pool, double tol) const;
  bool is_symmetric_by_variable(DVectorPool& vectors, int variable_count, const NVector& unknowns,
                                const NVector2& variables, const LVector* order, double tol,
                                Pool* pool) const;
  /// this = (A + A') / 2 and skew = (A - A') / 2.
  void split_symmetric(SparseMatrix& skew);
  /// Each entry below the diagonal and its mirror become their mean.
  void symmetrize();
  /// Copies each entry below the diagonal to its mirror.
  void mirror_lower();

  // Restructuring. A block starts at (r0, c0) and has mr rows and mc columns.
  void copy_pattern(const SparseMatrix& a);
  void set_identity(int n);
  void transpose(const SparseMatrix& a);
  void get_diagonal(DVector& y) const;
  /// True when the column is not all zero.
  bool get_column(DVector& y, int j) const;
  /// Sets the nonzeros of x.
  void set_column(const DVector& x, int j);
  /// Becomes a copy of a block of `a`.
  void extract_block(const SparseMatrix& a, int r0, int c0, int mr, int mc);
  void extract_dense_block(DMatrix& d, int r0, int c0, int mr, int mc) const;
  void extract_block_diagonal(SparseMatrix& out, const NVector& block_map) const;
  /// Moves a block's entries out of this matrix.
  void split_off_block(SparseMatrix& block, int r0, int c0, int mr, int mc);
  /// d(j, i) = (i, j): the column-major form of the dense solvers.
  void to_dense(DMatrix& d, int parts = MatrixPart::all) const;
  /// d(i, j) = (i, j)
  void to_dense_parts(DMatrix& d, int parts) const;
  void to_compressed_rows(DVector& values, LVector& columns, LVector& starts) const;
  void from_compressed_rows(const DVector& values, const LVector& columns, const LVector& starts);
  void drop_small(double tol);
  /// Drops what is small against its row's norm, each column weighted by its variable.
  void drop_relative(const NVector& variable_of, const DVector& weights, double tol);
  void copy_dropping(const SparseMatrix& a, double tol);
  /// The reach of the rows left of the diagonal (x) and right of it (y).
  LPoint bandwidths() const;
  /// Become `source` with zeros stored where elimination would fill in: all of it, or by level.
  void fill_pattern(const SparseMatrix& source);
  void fill_levels(const SparseMatrix& source, int level);
  /// Narrows the band by renumbering; new row i is old row perm[i].
  void reorder_nodes(LVector& perm, LVector& inverse, bool weighted);
  /// The dominant eigenvalue by power iteration, or with `normal` the largest singular value.
  double big_eigen(DVectorPool& vectors, bool normal, DVector* out, double amplitude, double start,
                   double tol) const;

  // The makings of preconditioners. With `symmetric` the result is to be applied on both sides.
  void diag_scaling(DVector& d, bool symmetric) const;
  void column_scaling(DVector& d, bool symmetric) const;
  /// The inverses of the diagonal blocks; block number `constraint_block` stands for its Schur
  /// complement with respect to those before it.
  void diag_bip(SparseMatrix& f, int block_size, bool symmetric, int constraint_block) const;
  void diag_bip(SparseMatrix& f, const NVector& block_map, bool symmetric,
                int constraint_block) const;
  /// One symmetric block Gauss-Seidel sweep, given the inverses of the diagonal blocks.
  void bsgs_solve(DVector& y, const DMatrix2& inverses, const DVector& b) const;
  /// The band that reaches width / 2 to either side.
  void band_extract(BandMatrix& band, int width) const;
  /// Sparse factors with z zt close to the inverse; false at a zero pivot.
  bool Ainv(SparseMatrix& z, SparseMatrix& zt, Pool* pool, double droptol) const;
  bool AinvN(SparseMatrix& z, SparseMatrix& zt, Pool* pool, double droptol) const;

  // Listings of `mr` rows from r0 and `k` columns from c0. `dots` counts the empty rows on a line.
  void set_print_digits(int digits) { print_digits_ = digits; }
  void print(FILE* file, const char* title) const { print_block(file, 1, 1, rows, rows, title); }
  void print_block(FILE* file, int r0, int c0, int mr, int k, const char* title) const;
  void print_row(FILE* file, int r, int& dots) const { print_row_range(file, r, 1, rows, dots); }
  void print_row_range(FILE* file, int r, int c0, int k, int& dots) const;
  void print_named(FILE* file, const EquationNames& names, const char* title) const {
    print_named_block(file, 1, 1, rows, rows, names, title);
  }
  void print_named_block(FILE* file, int r0, int c0, int mr, int k, const EquationNames& names,
                         const char* title) const;
  void print_named_full_row(FILE* file, int r, const EquationNames& names, int& dots) const {
    print_named_row(file, r, 1, rows, names, dots);
  }
  void print_named_row(FILE* file, int r, int c0, int k, const EquationNames& names,
                       int& dots) const;
  void print_fill(FILE* file, const char* title) const;
  void print_dense(FILE* file, int c0, int c1, const char* title) const;
  void print_pattern(FILE* file, const char* title) const;
  void print_partition_blocks(FILE* file, const LVector2& partition, const char* title) const;
  void picture_fill(FILE* file, const char* title) const;
  void picture_blocks(FILE* file, const char* title, const NVector& sizes) const;
  void picture_band(FILE* file, const char* title) const;

 private:
  bool writable(int r, int c) const {
    if (r < 1 || c < 1) return false;
    if (r > rows) bad_row();
    return true;
  }
  double& entry(int r, int c) {
    LDVector& entries = row(r);
    int at = 0;
    if (!entries.seek(c, &at)) at = entries.insert_at(at + 1, c, 0);
    return entries.values[at];
  }
  [[noreturn]] static void bad_row();
  void combine(const char* operation, double own_weight, const SparseMatrix& b, double b_weight,
               Pool* pool);

  Vector<LDVector, "SparseMatrix"> row_;
  int print_digits_ = 10;
  Mutex lock_;
};

/// Raises "VECTOR LENGTH ERROR" unless the vector has that length.
void require_length(const DVector& x, int expected);
inline double sum_of_squares(const DVector& x) { return x.selfdot(); }
/// Multiplies `count` consecutive rows of `width` values, the first at `block`, by s[1..width].
void scale_dense_rows(double* block, const DVector& s, int width, int count);

}  // namespace quorvex
