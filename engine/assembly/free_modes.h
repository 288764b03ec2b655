// Constant modes that nothing in the system holds.
#pragma once

#include <compare>
#include <span>
#include <vector>

namespace quorvex {

class MasterMatrix;

/// A field variable's constant over one part of the unknowns, the part named by its first unknown.
struct LevelMode {
  int first_unknown = 0, variable = 0;
  auto operator<=>(const LevelMode&) const = default;
};

/// The modes for which the system, as scaled, cannot be solved: some field variable, over a part
/// of the unknowns that no entry joins to the rest, can be raised by a constant without changing
/// any row (no value condition, constraint, global or other term holds it), and the right-hand side
/// has a share along that constant that no solution can balance. Such a part's answer would be
/// the rounding of the matrix divided into its unbalanced source.
/// `is_value[k]` tells whether field unknown k is a value of its variable (rather than the weight
/// of a higher-order function), for k = 1..nM. Returns those modes, in order; none when it can.
std::vector<LevelMode> unbalanced_free_modes(const MasterMatrix& master,
                                             std::span<const char> is_value);

/// Whether some mode's variable also has values outside the mode's part, which nothing joins to
/// it: a VALUE out there leaves the part's level free.
bool spread_beyond_parts(const MasterMatrix& master, std::span<const char> is_value,
                         std::span<const LevelMode> modes);

/// The modes, in order, whose constant the transpose takes to zero whatever the rows do: no change
/// of the unknowns then moves the sum of the part's residuals, to first order.
std::vector<LevelMode> fixed_total_modes(const MasterMatrix& master,
                                         std::span<const char> is_value);
/// Those of them along which the right-hand side has a share that does not balance.
std::vector<LevelMode> unbalanced_total_modes(const MasterMatrix& master,
                                              std::span<const char> is_value);

/// The unknowns that are values of each mode's variable over its part; `modes` is in order.
std::vector<std::vector<int>> mode_values(const MasterMatrix& master,
                                          std::span<const char> is_value,
                                          std::span<const LevelMode> modes);
/// The total of the right-hand side, before its row scaling, over a mode's values: the balance
/// of the sources along the mode when the rows are residuals.
double total_along(const MasterMatrix& master, std::span<const int> values);

}  // namespace quorvex
