// Constant modes that nothing in the system holds.
#pragma once

#include <span>
#include <vector>

namespace quorvex {

class MasterMatrix;

/// Whether the system, as scaled, cannot be solved: some field variable, over a part of the
/// unknowns that no entry joins to the rest, can be raised by a constant without changing any
/// row (no value condition, constraint, global or other term holds it), and the right-hand side
/// has a share along that constant that no solution can balance. Such a part's answer would be
/// the rounding of the matrix divided into its unbalanced source.
/// `is_value[k]` tells whether field unknown k is a value of its variable (rather than the weight
/// of a higher-order function), for k = 1..nM.
bool has_unbalanced_free_mode(const MasterMatrix& master, std::span<const char> is_value);
/// The same test by variable: entry v tells whether field variable v has such a mode.
std::vector<char> unbalanced_free_variables(const MasterMatrix& master,
                                            std::span<const char> is_value);
/// By variable, whether over some part the transpose takes its constant to zero, whatever the
/// rows do: no change of the unknowns then moves the sum of that part's residuals, to first order,
/// so a source that does not balance there stays unbalanced.
std::vector<char> variables_with_fixed_total(const MasterMatrix& master,
                                             std::span<const char> is_value);

}  // namespace quorvex
