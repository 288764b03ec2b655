#include "engine/assembly/free_modes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <span>
#include <vector>

#include "baselib/linalg/dense_matrix.h"
#include "baselib/runtime/trace.h"
#include "engine/assembly/master_matrix.h"

namespace quorvex {
namespace {

/// A row's sum counts as vanishing while it is within this many roundings of each of its entries:
/// the assembly's cancellation leaves a few hundredths of one, while a reaction as weak as 1e-10
/// of the diffusion on an ordinary mesh leaves several, and the solver still finds its level.
constexpr double kRoundingsPerEntry = 1;
/// The share of the right-hand side's size along a free mode that still counts as balanced:
/// quadrature leaves some of an exactly balanced source, an unbalanced one leaves most of it.
constexpr double kBalancedShare = 1e-4;

/// The parts of the unknowns that the matrix's entries join, as a representative for each.
class Parts {
 public:
  explicit Parts(int count) : parent_(count + 1) { std::iota(parent_.begin(), parent_.end(), 0); }
  int find(int k) {
    while (parent_[k] != k) k = parent_[k] = parent_[parent_[k]];
    return k;
  }
  void join(int a, int b) { parent_[find(a)] = find(b); }

 private:
  std::vector<int> parent_;
};

/// What the system says of the constant of each field variable over each part of the unknowns.
struct ConstantModes {
  int variables = 0;
  std::vector<int> part_of;  ///< the first unknown of each unknown's part
  /// By part and variable: the variable has values there; some row moves when they are raised;
  /// some row of the variable's own equation does; the transpose takes the constant to zero; the
  /// variable's own rows sum to zero in every column; the right-hand side along it, and its size.
  std::vector<char> present, held, held_by_own_rows, transposed_free, own_rows_free;
  std::vector<double> along, magnitude;
  /// By part and variable: the variable's constant is free, and a sum of the part's variables'
  /// rows, each variable's rows weighted alike, takes every column to zero while the sources
  /// along it do not balance.
  std::vector<char> mixture_unbalanced;
  std::size_t slot(int part, int v) const {
    return static_cast<std::size_t>(part) * variables + v - 1;
  }
  LevelMode mode_of(std::size_t slot) const {
    return {static_cast<int>(slot / variables), static_cast<int>(slot % variables) + 1};
  }
  bool fixed_total(std::size_t s) const { return present[s] && transposed_free[s]; }
  bool unbalanced_total(std::size_t s) const {
    return fixed_total(s) && magnitude[s] > 0 && std::abs(along[s]) > kBalancedShare * magnitude[s];
  }
  /// Also where the variable's own equations add up to 0 = a sum of sources that is not zero: no
  /// solution exists then, whatever the other variables' rows do, and also where those rows are
  /// all that holds the constant.
  bool unbalanced(std::size_t s) const {
    if (mixture_unbalanced[s]) return true;
    const bool free =
        (!held[s] && transposed_free[s]) || (!held_by_own_rows[s] && own_rows_free[s]);
    return present[s] && free && magnitude[s] > 0 &&
           std::abs(along[s]) > kBalancedShare * magnitude[s];
  }
  /// The modes that `keep` takes, in order.
  template <class Keep>
  std::vector<LevelMode> modes(Keep keep) const {
    std::vector<LevelMode> result;
    for (std::size_t s = 0; s < present.size(); ++s)
      if ((this->*keep)(s)) result.push_back(mode_of(s));
    return result;
  }
};

/// The first unknown of each unknown's part. Named by their first unknowns, the parts are the
/// same in every system of the same pattern.
std::vector<int> part_firsts(const MasterMatrix& master) {
  const int n = master.nT;
  Parts parts(n);
  for (int i = 1; i <= n; ++i) {
    const LDVector& row = master.system.row(i);
    for (int k = 1; k <= row.len; ++k)
      if (row.values[k] != 0) parts.join(i, row.keys[k]);
  }
  std::vector<int> first(static_cast<std::size_t>(n + 1), 0);
  for (int i = n; i >= 1; --i) first[parts.find(i)] = i;
  std::vector<int> part_of(first.size());
  for (int i = 1; i <= n; ++i) part_of[i] = first[parts.find(i)];
  return part_of;
}

double row_factor(const MasterMatrix& master, int i) {
  const double r = i <= master.row_factors.len ? master.row_factors[i] : 1;
  return r != 0 ? r : 1;
}

/// Where a variable's constant is free, the matrix is singular and its transpose takes some vector
/// to zero. Within one part that vector is taken as a weight for each variable on its value rows:
/// the weights that leave the least of the variables' column sums, each variable's measured by the
/// rounding of its own rows, are those of the smallest eigenvalue of their Gram matrix. Where they
/// take every column to zero within its rounding and the sources along them do not balance, no
/// solution exists. `own_sum`, `own_size` and `own_entries` hold, by column and variable, the sum
/// of the variable's value rows, its rounding and the number of its entries.
std::vector<char> unbalanced_mixtures(const ConstantModes& modes, std::span<const double> own_sum,
                                      std::span<const double> own_size,
                                      std::span<const int> own_entries) {
  const int variables = modes.variables;
  const std::size_t per_column = static_cast<std::size_t>(variables) + 1;
  const int n = std::ssize(modes.part_of) - 1;
  std::vector<char> result(modes.present.size(), 0);
  // Only parts with a free constant and another variable beside it.
  std::vector<int> candidate(static_cast<std::size_t>(n + 1), -1);
  std::vector<int> parts;
  for (int p = 1; p <= n; ++p) {
    if (modes.part_of[p] != p) continue;
    int present = 0;
    bool free = false;
    for (int v = 1; v <= variables; ++v) {
      const std::size_t s = modes.slot(p, v);
      present += modes.present[s];
      free = free || (modes.present[s] && !modes.held[s]);
    }
    if (free && present > 1) {
      candidate[p] = std::ssize(parts);
      parts.push_back(p);
    }
  }
  if (parts.empty()) return result;

  // Each variable's rounding per entry over the part, by which its column sums are measured.
  const std::size_t cells = parts.size() * variables;
  std::vector<double> rounding(cells, 0.0);
  std::vector<int> entries(cells, 0);
  for (int j = 1; j <= n; ++j)
    if (const int c = candidate[modes.part_of[j]]; c >= 0)
      for (int v = 1; v <= variables; ++v) {
        const std::size_t at = static_cast<std::size_t>(j) * per_column + v;
        rounding[c * variables + v - 1] += own_size[at];
        entries[c * variables + v - 1] += own_entries[at];
      }
  for (std::size_t k = 0; k < cells; ++k)
    rounding[k] = entries[k] > 0 ? rounding[k] / entries[k] : 0;
  const auto scaled = [&](int c, int j, int v) {
    const double r = rounding[c * variables + v - 1];
    return r > 0 ? own_sum[static_cast<std::size_t>(j) * per_column + v] / r : 0.0;
  };
  std::vector<DMatrix> gram(parts.size());
  for (DMatrix& g : gram) g.Create(variables, variables);
  for (int j = 1; j <= n; ++j)
    if (const int c = candidate[modes.part_of[j]]; c >= 0)
      for (int v = 1; v <= variables; ++v)
        if (const double a = scaled(c, j, v); a != 0)
          for (int w = 1; w <= variables; ++w) gram[c](v, w) += a * scaled(c, j, w);
  // A variable with no rows in the part takes no weight: its eigenvalue is put above the rest.
  for (std::size_t c = 0; c < parts.size(); ++c) {
    double trace = 1;
    for (int v = 1; v <= variables; ++v) trace += gram[c](v, v);
    for (int v = 1; v <= variables; ++v)
      if (rounding[c * variables + v - 1] == 0) gram[c](v, v) = trace;
  }

  // The weights, by variable, of each part's least combination.
  std::vector<DVector> weights(parts.size());
  for (std::size_t c = 0; c < parts.size(); ++c) {
    DVector values;
    DMatrix vectors;
    gram[c].jacobi_eigen(values, vectors, current_matrix_workspace());
    int least = 1;
    for (int k = 2; k <= variables; ++k)
      if (values[k] < values[least]) least = k;
    weights[c].resize(variables);
    for (int v = 1; v <= variables; ++v) {
      const double r = rounding[c * variables + v - 1];
      weights[c][v] = r > 0 ? vectors(v, least) / r : 0;
    }
  }
  // The most rounding can leave of a column's weighted sum.
  const auto column_rounding = [&](int c, int j) {
    double size = 0;
    int count = 0;
    for (int v = 1; v <= variables; ++v) {
      const std::size_t at = static_cast<std::size_t>(j) * per_column + v;
      size += std::abs(weights[c][v]) * own_size[at];
      count += own_entries[at];
    }
    return kRoundingsPerEntry * count * std::numeric_limits<double>::epsilon() * size;
  };
  // A weight whose rows add no more than rounding to the columns is not one that the matrix sets:
  // beside a variable whose own rows leave only rounding, the least eigenvector takes a share of
  // another variable up to the size of that rounding, and that other variable's sources, which
  // its held rows balance, would then be read as the mixture's. By Cauchy-Schwarz such a share's
  // sums are no larger in norm than the rounding that it was fitted to. A mixture needs two
  // variables that the matrix sets; with one, that variable's own rows are the test.
  std::vector<double> share_norm(cells, 0.0), rounding_norm(parts.size(), 0.0);
  for (int j = 1; j <= n; ++j)
    if (const int c = candidate[modes.part_of[j]]; c >= 0) {
      rounding_norm[c] += std::pow(column_rounding(c, j), 2);
      for (int v = 1; v <= variables; ++v)
        share_norm[c * variables + v - 1] +=
            std::pow(weights[c][v] * own_sum[static_cast<std::size_t>(j) * per_column + v], 2);
    }
  std::vector<char> vanishing(parts.size(), 1);
  for (std::size_t c = 0; c < parts.size(); ++c) {
    int counted = 0;
    for (int v = 1; v <= variables; ++v)
      if (share_norm[c * variables + v - 1] > rounding_norm[c])
        ++counted;
      else
        weights[c][v] = 0;
    vanishing[c] = counted > 1;
  }
  for (int j = 1; j <= n; ++j) {
    const int c = candidate[modes.part_of[j]];
    if (c < 0 || !vanishing[c]) continue;
    double total = 0;
    for (int v = 1; v <= variables; ++v)
      total += weights[c][v] * own_sum[static_cast<std::size_t>(j) * per_column + v];
    if (std::abs(total) > column_rounding(c, j)) vanishing[c] = 0;
  }
  for (std::size_t c = 0; c < parts.size(); ++c) {
    if (!vanishing[c]) continue;
    double along = 0, magnitude = 0;
    for (int v = 1; v <= variables; ++v) {
      const std::size_t s = modes.slot(parts[c], v);
      along += weights[c][v] * modes.along[s];
      magnitude += std::abs(weights[c][v]) * modes.magnitude[s];
    }
    if (magnitude > 0 && std::abs(along) > kBalancedShare * magnitude)
      for (int v = 1; v <= variables; ++v)
        if (const std::size_t s = modes.slot(parts[c], v); modes.present[s] && !modes.held[s])
          result[s] = 1;
  }
  return result;
}

ConstantModes constant_modes(const MasterMatrix& master, std::span<const char> is_value) {
  ConstantModes modes;
  const int n = master.nT, fields = master.nM;
  if (fields == 0 || std::ssize(is_value) <= fields) return modes;
  int variables = 0;
  for (int k = 1; k <= fields; ++k) variables = std::max<int>(variables, master.variable_list[k]);
  if (variables <= 0) return modes;
  modes.variables = variables;
  // The variable whose value the unknown is, or 0.
  const auto value_of = [&](int k) {
    return k <= fields && is_value[k] ? master.variable_list[k] : 0;
  };
  modes.part_of = part_firsts(master);

  // The mode of variable v over part p is 1 / column factor on the unknowns that are its values
  // and 0 elsewhere, on the weights of the higher-order functions too; it is free when the matrix
  // takes it to zero, row by row and column by column. The column test finds the matching mode of
  // the transpose, along which the right-hand side must vanish: the rows are scaled as the columns
  // are unscaled.
  const std::size_t slots = static_cast<std::size_t>(n + 1) * variables;
  modes.held.assign(slots, 0);
  modes.held_by_own_rows.assign(slots, 0);
  modes.present.assign(slots, 0);
  const auto column = [&](int j) {
    const double c = j <= master.column_factors.len ? master.column_factors[j] : 1;
    return c != 0 ? c : 1;
  };
  const auto row_factor = [&](int i) { return quorvex::row_factor(master, i); };
  const auto vanishes = [](double total, double size, int entries) {
    return std::abs(total) <=
           kRoundingsPerEntry * entries * std::numeric_limits<double>::epsilon() * size;
  };
  std::vector<double> sum(variables + 1);
  std::vector<double> column_sum(static_cast<std::size_t>(n + 1)), column_size(column_sum.size());
  std::vector<int> column_entries(column_sum.size());
  // The same over each variable's own rows, by column and variable, each entry's rounding taken
  // as that of its row: a column of a higher-order weight can hold only the rounding of entries
  // that vanish, far below the rows that made them.
  const std::size_t per_column = static_cast<std::size_t>(variables) + 1;
  std::vector<double> own_sum(column_sum.size() * per_column), own_size(own_sum.size());
  std::vector<int> own_entries(own_sum.size());
  for (int i = 1; i <= n; ++i) {
    const int part = modes.part_of[i];
    std::fill(sum.begin(), sum.end(), 0.0);
    double row_size = 0;
    const LDVector& row = master.system.row(i);
    const int vi = value_of(i);
    if (vi > 0) modes.present[modes.slot(part, vi)] = 1;
    double row_rounding = 0;
    if (vi > 0)
      for (int k = 1; k <= row.len; ++k) row_rounding += std::abs(row.values[k] / row_factor(i));
    for (int k = 1; k <= row.len; ++k) {
      const int j = row.keys[k];
      const double a = row.values[k];
      row_size += std::abs(a / column(j));
      if (const int vj = value_of(j); vj > 0) sum[vj] += a / column(j);
      if (vi > 0) column_sum[j] += a / row_factor(i);
      column_size[j] += std::abs(a / row_factor(i));
      ++column_entries[j];
      if (vi > 0) {
        const std::size_t at = static_cast<std::size_t>(j) * per_column + vi;
        own_sum[at] += a / row_factor(i);
        own_size[at] += row_rounding;
        ++own_entries[at];
      }
    }
    for (int v = 1; v <= variables; ++v)
      if (!vanishes(sum[v], row_size, row.len)) modes.held[modes.slot(part, v)] = 1;
    if (const int own = i <= fields ? master.variable_list[i] : 0;
        own > 0 && !vanishes(sum[own], row_size, row.len))
      modes.held_by_own_rows[modes.slot(part, own)] = 1;
  }
  // A column's sum is over the rows of every variable; the modes of single variables are told
  // apart only where the part has one variable, which is the case to judge.
  modes.transposed_free.assign(slots, 1);
  for (int j = 1; j <= n; ++j)
    if (!vanishes(column_sum[j], column_size[j], column_entries[j]))
      for (int v = 1; v <= variables; ++v)
        modes.transposed_free[modes.slot(modes.part_of[j], v)] = 0;
  // Where a part holds several variables, each variable's own rows are judged alone too, for the
  // refusal of a linear system with no solution; the level search keeps to the joint test.
  modes.own_rows_free.assign(slots, 1);
  for (int j = 1; j <= n; ++j)
    for (int v = 1; v <= variables; ++v) {
      const std::size_t at = static_cast<std::size_t>(j) * per_column + v;
      if (!vanishes(own_sum[at], own_size[at], own_entries[at]))
        modes.own_rows_free[modes.slot(modes.part_of[j], v)] = 0;
    }

  modes.along.assign(slots, 0);
  modes.magnitude.assign(slots, 0);
  for (int i = 1; i <= fields; ++i) {
    const int v = value_of(i);
    if (v <= 0) continue;
    const std::size_t s = modes.slot(modes.part_of[i], v);
    const double b = master.rhs[i] / row_factor(i);
    modes.along[s] += b;
    modes.magnitude[s] += std::abs(b);
  }
  modes.mixture_unbalanced = unbalanced_mixtures(modes, own_sum, own_size, own_entries);
  return modes;
}

}  // namespace

std::vector<LevelMode> unbalanced_free_modes(const MasterMatrix& master,
                                             std::span<const char> is_value) {
  TraceScope trace{"MasterMatrix::unbalanced_free_modes"};
  return constant_modes(master, is_value).modes(&ConstantModes::unbalanced);
}

bool spread_beyond_parts(const MasterMatrix& master, std::span<const char> is_value,
                         std::span<const LevelMode> modes) {
  const std::vector<int> part_of = part_firsts(master);
  for (int k = 1; k <= master.nM && k < std::ssize(is_value); ++k)
    if (is_value[k])
      for (const LevelMode& mode : modes)
        if (master.variable_list[k] == mode.variable && part_of[k] != mode.first_unknown)
          return true;
  return false;
}

std::vector<LevelMode> fixed_total_modes(const MasterMatrix& master,
                                         std::span<const char> is_value) {
  TraceScope trace{"MasterMatrix::fixed_total_modes"};
  return constant_modes(master, is_value).modes(&ConstantModes::fixed_total);
}

std::vector<LevelMode> unbalanced_total_modes(const MasterMatrix& master,
                                              std::span<const char> is_value) {
  TraceScope trace{"MasterMatrix::unbalanced_total_modes"};
  return constant_modes(master, is_value).modes(&ConstantModes::unbalanced_total);
}

std::vector<std::vector<int>> mode_values(const MasterMatrix& master,
                                          std::span<const char> is_value,
                                          std::span<const LevelMode> modes) {
  std::vector<std::vector<int>> values(modes.size());
  if (modes.empty() || std::ssize(is_value) <= master.nM) return values;
  const std::vector<int> part_of = part_firsts(master);
  for (int k = 1; k <= master.nM; ++k) {
    if (!is_value[k]) continue;
    const LevelMode mode{part_of[k], master.variable_list[k]};
    if (const auto at = std::ranges::lower_bound(modes, mode); at != modes.end() && *at == mode)
      values[at - modes.begin()].push_back(k);
  }
  return values;
}

double total_along(const MasterMatrix& master, std::span<const int> values) {
  double total = 0;
  for (int k : values) total += master.rhs[k] / row_factor(master, k);
  return total;
}

}  // namespace quorvex
