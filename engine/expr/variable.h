// The record of one dependent variable of a script.
#pragma once

#include <string>
#include <utility>

#include "baselib/runtime/text_loc.h"
#include "baselib/vectors/real_vector.h"

namespace quorvex {

enum class VariableKind { field = 0, global = 1 };

struct Variable {
  Variable() = default;
  Variable(std::string name, const TextLoc& location, VariableKind kind)
      : name(std::move(name)), location(location), kind(kind) {}

  bool is_global() const { return kind == VariableKind::global; }

  std::string name;
  std::string whole;  ///< the COMPLEX, VECTOR or ARRAY variable it is a part of; empty for none
  TextLoc location;   ///< of the declaration
  VariableKind kind = VariableKind::field;

  bool has_time_derivative = false;     ///< its equation holds a time derivative
  bool has_initial_derivative = false;  ///< the script gives its initial time derivative
  bool has_velocity_condition = false;  ///< a VELOCITY boundary condition names it
  bool wants_space_error = false;       ///< the script reads SPACE_ERROR of it
  bool threshold_given = false;
  int mesh_coordinate = 0;  ///< the coordinate (1 to 3) that it moves; 0 for none
  int requested_order = 0;  ///< from ORDER=n; 0 when not given
  int basis_order = 0;      ///< from SIMPLEX, LINEAR, QUADRATIC or CUBIC; 0 when not given
  int order = 0;            ///< the polynomial order chosen for it
  int component = 0;        ///< which component (1 to 3) of a VECTOR variable; 0 for none
  double threshold = 0;     ///< the smallest meaningful variation
  double error_weight = 1;  ///< ERRWEIGHT
  double scale = 1;         ///< the range of its values, which makes changes relative
  double known_scale = 0;   ///< the largest scale that its values have given in this run
  double peak_scale = 0;    ///< the same, not counting the 1 that stands for values all zero
  double mean = 0;          ///< of the magnitudes of its values
  double time_error = 0;    ///< of the last time step
  DVector cell_errors;      ///< per cell; kept only when `wants_space_error`
};

}  // namespace quorvex
