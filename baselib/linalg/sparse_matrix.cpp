// Storage, entries, row edits and the loading of element blocks.

#include "baselib/linalg/sparse_matrix.h"

#include <algorithm>
#include <cmath>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/trace.h"

namespace quorvex {
namespace {

constexpr int kNodesPerPoll = 4096;

/// The number of leading entries whose columns are at most `last_column`.
int count_up_to(const LDVector& row, int last_column) {
  return static_cast<int>(std::upper_bound(row.keys + 1, row.keys + 1 + row.len, last_column) -
                          (row.keys + 1));
}

double& stored_entry(LDVector& row, int column, const char* loader) {
  int at = 0;
  if (row.seek(column, &at)) return row.values[at];
  ThreadContext& context = thread_context();
  at = std::clamp(at + 1, 1, std::max(row.len, 1));
  print_to(context.out, "LIST=%d, JROW[LIST]=%d  JROW:\n", at, row.empty() ? 0 : row.keys[at]);
  for (int k = 1; k <= row.len; ++k) print_to(context.out, " %d", row.keys[k]);
  print_to(context.out, "\n");
  context.trace.dump(context.out);
  uncle(format_text("MISSING ELEMENT in %s", loader));
}

template <class Store>
void load_node_block(const LVector2& equations, int p, int q, const SparseMatrix& block,
                     Store store) {
  if (p > equations.len) uncle("BLOCK ROW RANGE");
  if (q > equations.len) uncle("BLOCK COLUMN RANGE");
  for (int i = 1; i <= block.rows; ++i) {
    if (i > equations[p].len) uncle("NODE ROW RANGE");
    const LDVector& row = block.row(i);
    for (int k = 1; k <= row.len; ++k) {
      if (row.keys[k] > equations[q].len) uncle("NODE COLUMN RANGE");
      store(equations[p][i], equations[q][row.keys[k]], row.values[k]);
    }
  }
}

}  // namespace

void SparseMatrix::bad_row() { uncle("BAD MATRIX MAP ROW"); }

std::int64_t SparseMatrix::entry_count() const {
  std::int64_t count = 0;
  for (const LDVector& entries : row_) count += entries.len;
  return count;
}

void SparseMatrix::construct(int n, int m, int capacity) {
  TraceScope trace{"SparseMatrix::construct"};
  release();
  resize(n, m, capacity);
}

void SparseMatrix::resize(int n, int m, int capacity) {
  TraceScope trace{"SparseMatrix::resize"};
  row_.resize(n, capacity);
  rows = n;
  cols = m;
}

void SparseMatrix::release() {
  TraceScope trace{"SparseMatrix::release"};
  row_.release();
  rows = 0;
}

void SparseMatrix::copy_shape(const SparseMatrix& a) {
  resize(a.rows, a.cols, a.row_capacity());
  for (int i = 1; i <= rows; ++i) row(i).resize(a.row(i).len, a.row(i).cap);
}

void SparseMatrix::clear() {
  for (LDVector& entries : row_) entries.clear();
}

void SparseMatrix::fill(double x) {
  for (LDVector& entries : row_) {
    while (entries.len > 0 && entries.keys[entries.len] > cols) --entries.len;
    std::fill_n(entries.values + 1, entries.len, x);
  }
}

int SparseMatrix::get_at(int r, int c, double& value) const {
  int at = 0;
  const bool stored = r >= 1 && r <= rows && row(r).seek(c, &at);
  value = stored ? row(r).values[at] : 0;
  return stored ? at : 0;
}

void SparseMatrix::scale_entry(int r, int c, double factor) {
  int at = 0;
  if (writable(r, c) && row(r).seek(c, &at)) row(r).values[at] *= factor;
}

double SparseMatrix::fold_row(int s, int r, double w) {
  if (std::min(r, s) < 1 || std::max(r, s) > rows) return 0;
  LDVector& source = row(r);
  double diagonal = 0;
  for (int k = 1; k <= source.len; ++k) {
    const double v = source.values[k];
    if (v == 0) continue;
    if (source.keys[k] == r) {
      add(s, s, diagonal = v);
    } else {
      add(s, source.keys[k], w * v);
      source.values[k] = 0;
    }
  }
  set(r, s, -w * diagonal);
  return diagonal;
}

void SparseMatrix::move_row(int s, int r, double w) {
  if (r < 1 || r > rows) return;
  LDVector& source = row(r);
  for (int k = 1; k <= source.len; ++k)
    if (source.values[k] != 0) add(s, source.keys[k], w * std::exchange(source.values[k], 0));
}

void SparseMatrix::copy_row(int s, int r) {
  if (r < 1 || r > rows) return;
  const LDVector& source = row(r);
  for (int k = 1; k <= source.len; ++k)
    if (source.values[k] != 0) set(s, source.keys[k] == r ? s : source.keys[k], source.values[k]);
}

void SparseMatrix::set_identity_row(int r, double x) {
  if (r < 1 || r > rows) return;
  row(r).clear();
  row(r).push(r, x);
}

void SparseMatrix::isolate_row(int r, double x) {
  if (r < 1 || r > rows) return;
  for (LDVector& entries : row_)
    if (int at = 0; entries.seek(r, &at)) entries.remove_at(at);
  set_identity_row(r, x);
}

void SparseMatrix::negate_row(int r) {
  if (r >= 1 && r <= rows) row(r).negate();
}

void SparseMatrix::negate() {
  for (LDVector& entries : row_) entries.negate();
}

void SparseMatrix::lump_rows(int n, bool magnitudes) {
  for (int i = 1; i <= std::min(n, rows); ++i) {
    LDVector& entries = row(i);
    double sum = 0;
    for (int k = 1, last = count_up_to(entries, n); k <= last; ++k) {
      const double v = std::exchange(entries.values[k], 0);
      sum += magnitudes ? std::abs(v) : v;
    }
    if (int at = 0; entries.seek(i, &at)) entries.values[at] = sum;
  }
}

void SparseMatrix::keep_diagonal(int n) {
  for (int i = 1; i <= n; ++i) set_identity_row(i, get(i, i));
}

void SparseMatrix::load_submatrix(const LVector& unknowns, const DMatrix& block,
                                  const LVector& row_of, const LVector& column_of) {
  Locker lock{lock_, "SparseMatrix::load_submatrix"};
  for (int i = 1; i <= unknowns.len; ++i)
    for (int j = 1; j <= unknowns.len; ++j)
      add(row_of[unknowns[i]], column_of[unknowns[j]], block(i, j));
}

void SparseMatrix::load_submatrix(const LVector& row_list, const LVector& column_list,
                                  const DMatrix& block) {
  Locker lock{lock_, "SparseMatrix::load_submatrix"};
  for (int i = 1; i <= row_list.len; ++i)
    for (int j = 1; j <= column_list.len; ++j)
      if (block(i, j) != 0) add(row_list[i], column_list[j], block(i, j));
}

void SparseMatrix::Load_Mapped_Block(const LVector& map, const DMatrix& block) {
  for (int i = 1; i <= block.rows; ++i) {
    if (map[i] < 1 || map[i] > rows) bad_row();
    for (int j = 1; j <= block.cols; ++j)
      stored_entry(row(map[i]), map[j], "Load_Mapped_Block") += block(i, j);
  }
}

void SparseMatrix::Load_Mapped_Row(int r, const LVector& map, const DVector& values) {
  if (r < 1 || r > rows) bad_row();
  for (int i = 1; i <= values.len; ++i)
    stored_entry(row(r), map[i], "Load_Mapped_Row") += values[i];
}

void SparseMatrix::set_node_block(const LVector2& equations, int p, int q,
                                  const SparseMatrix& block) {
  load_node_block(equations, p, q, block, [this](int r, int c, double v) { set(r, c, v); });
}

void SparseMatrix::add_node_block(const LVector2& equations, int p, int q,
                                  const SparseMatrix& block) {
  load_node_block(equations, p, q, block, [this](int r, int c, double v) { add(r, c, v); });
}

void SparseMatrix::build_node_pattern(LVector2& equation_of, NVector& counts, const LVector2& graph,
                                      const LVector* order, const NVector2& variables,
                                      const NVector& unknowns, int extra) {
  TraceScope trace{"SparseMatrix::build_node_pattern"};
  const int nodes = graph.len;
  const auto place = [&](int k) { return order ? (*order)[k] : k; };
  LVector before(nodes + 1);
  counts.resize(nodes);
  for (int k = 1; k <= nodes; ++k) {
    counts[k] = unknowns[place(k)];
    before[k + 1] = before[k] + counts[k];
  }
  resize(before.back() + extra, before.back() + extra);
  clear();
  if (equation_of.len < variables.len) equation_of.resize(variables.len);

  for (int k = 1; k <= nodes; ++k) {
    int length = 0;
    for (int neighbour : graph[k]) length += counts[neighbour];
    LVector& numbers = equation_of[place(k)];
    for (int i = 1; i <= counts[k]; ++i) {
      const int equation = before[k] + i, variable = variables[place(k)][i];
      while (numbers.len < variable) numbers.push(0);
      numbers[variable] = equation;
      row(equation).resize(0, length + extra);
      for (int neighbour : graph[k])
        for (int j = 1; j <= counts[neighbour]; ++j) entry(equation, before[neighbour] + j);
      if (row(equation).len != length) uncle("COUNT MISMATCH");
    }
    if (k % kNodesPerPoll == 0) poll();
  }
}

}  // namespace quorvex
