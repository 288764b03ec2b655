#include "engine/assembly/loads.h"

namespace quorvex {

void MatrixLoads::add(const IndexList& rows, const IndexList& columns, const double* values,
                      int stride, double factor) {
  IndexList order;
  for (int j = 1; j <= columns.size(); ++j) {
    if (columns[j] == 0) continue;
    int at = order.push(j);
    for (; at > 1 && columns[order[at - 1]] > columns[j]; --at) order[at] = order[at - 1];
    order[at] = j;
  }
  const int row_count = rows.size() - static_cast<int>(std::count(rows.begin(), rows.end(), 0));
  if (row_count == 0 || order.empty()) return;

  indices_.push_back(row_count);
  indices_.push_back(order.size());
  for (int j : order) indices_.push_back(columns[j]);
  const std::size_t start = values_.size();
  values_.resize(start + static_cast<std::size_t>(row_count) * order.size());
  double* out = values_.data() + start;
  for (int row : rows) {
    if (row != 0) {
      indices_.push_back(row);
      for (int j : order) *out++ = factor * values[j - 1];
    }
    values += stride;
  }
}

}  // namespace quorvex
