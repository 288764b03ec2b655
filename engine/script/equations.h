// INITIAL VALUES, EQUATIONS, CONSTRAINTS, RESOLVE and FRONT.
#pragma once

#include <vector>

namespace quorvex::script {

struct EquationState {
  int solve_set = 0;  ///< that receives the equations
  bool in_iteration = false;
  bool has_time_derivative = false;  ///< of the equation being read
  std::vector<bool> has_equation;    ///< [variable], since the section's header
};

}  // namespace quorvex::script
