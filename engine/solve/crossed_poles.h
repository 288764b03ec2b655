// A converged solution that passes a pole of its own equations: a divisor that the fields make 0
// somewhere, with values of both signs about it. Between the rule points of a cell the pole is
// never met, so the equations can be satisfied there by values that are no solution.
#pragma once

#include <string>

#include "engine/problem/pde_data.h"

namespace quorvex::cgsolve {

/// The warnings of the divisors that take both signs in a region, one line each; empty when none
/// does. A divisor is a factor of the divisor of a quotient or the base of a negative power in an
/// equation, read through the definitions, that depends on the fields; even powers of it count
/// as the factor itself.
std::string crossed_poles(PDEData& problem);

/// Warns of them, when there are any.
void warn_of_crossed_poles(PDEData& problem);

}  // namespace quorvex::cgsolve
