// Contributions to the global system, collected without touching it.
#pragma once

#include <vector>

#include "baselib/linalg/dense_matrix.h"
#include "engine/element/fixed_vector.h"

namespace quorvex {

/// Rows or columns of the system, one per basis function; 0 where there is no such unknown.
using IndexList = FixedVector<int, kMaxBasisFunctions>;

/// Dense blocks waiting to be added to the system matrix, in the order in which they came.
class MatrixLoads {
 public:
  /// One row of a block; its columns ascend.
  struct Row {
    int index, count;
    const int* columns;
    const double* values;
  };

  void add_block(const IndexList& rows, const IndexList& columns, const DMatrix& block,
                 double factor = 1) {
    add(rows, columns, block.data, block.cols, factor);
  }
  void add_row(int row, const IndexList& columns, const BasisArray& values, double factor = 1) {
    add({row}, columns, values.begin(), 0, factor);
  }
  void add_column(const IndexList& rows, int column, const BasisArray& values) {
    add(rows, {column}, values.begin(), 1, 1);
  }
  void add_entry(int row, int column, double value) { add({row}, {column}, &value, 0, 1); }
  /// Keeps the storage.
  void clear() {
    indices_.clear();
    values_.clear();
  }

  template <class Visit>
  void for_each_row(const Visit& visit) const {
    const double* values = values_.data();
    for (const int *at = indices_.data(), *end = at + indices_.size(); at != end;) {
      const int row_count = *at++, count = *at++;
      const int* columns = at;
      at += count;
      for (int i = 0; i < row_count; ++i, values += count)
        visit(Row{*at++, count, columns, values});
    }
  }

 private:
  void add(const IndexList& rows, const IndexList& columns, const double* values, int stride,
           double factor);

  std::vector<int> indices_;  ///< per block: the two counts, the columns, the rows
  std::vector<double> values_;
};

/// Entries waiting to be added to the right-hand side.
class VectorLoads {
 public:
  void add(int row, double value) {
    if (row > 0) entries_.push_back({row, value});
  }
  void add(const IndexList& rows, const BasisArray& values, double factor = 1) {
    for (int i = 1; i <= rows.size(); ++i) add(rows[i], factor * values[i]);
  }
  void clear() { entries_.clear(); }
  void add_to(DVector& rhs) const {
    for (const auto& [row, value] : entries_) rhs[row] += value;
  }
  /// Calls `visit(row, value)` for each entry, in the order in which they came.
  template <class Visit>
  void for_each(const Visit& visit) const {
    for (const auto& [row, value] : entries_) visit(row, value);
  }

 private:
  std::vector<std::pair<int, double>> entries_;
};

}  // namespace quorvex
