// A stack of matrices of one shape.
#pragma once

#include "baselib/linalg/dense_matrix.h"

namespace quorvex {

class DTensor {
 public:
  DMatrix data;  ///< The slices, one below the other.
  int slices = 0;
  int slice_rows = 0;

  double& operator()(int s, int i, int j) { return data((s - 1) * slice_rows + i, j); }
  double operator()(int s, int i, int j) const { return data((s - 1) * slice_rows + i, j); }

  void create(int count, int rows, int cols, int slice_cap = 0);
  void resize(int count, int rows, int cols, int slice_cap = 0);
  /// The matrix must have the shape of a slice.
  void set(int s, const DMatrix& matrix);
  void get(DMatrix& matrix, int s) const;
  void set_identity();
  void print(FILE* file, const char* title, int digits, int per_block) const;

 private:
  void check(int s, const DMatrix& matrix, const char* operation) const;
};

}  // namespace quorvex
