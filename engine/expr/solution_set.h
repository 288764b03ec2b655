// The coefficients of all variables at one time level, or of one eigenmode.
#pragma once

#include "baselib/vectors/vectors.h"

namespace quorvex {

struct SolutionSet {
  DVector2 values;        ///< [variable][coefficient]
  DVector2 dots;          ///< the same for the time derivatives; empty unless asked for
  DVector global_values;  ///< [variable number - number of field variables]
  DVector global_dots;

  /// Makes one row per variable and one entry per global variable; contents are kept.
  void create(int variables, int globals, bool with_dots) {
    values.resize(variables);
    global_values.resize(globals);
    if (!with_dots) return;
    dots.resize(variables);
    global_dots.resize(globals);
  }

  /// What `other` lacks (time derivatives, globals) stays as it was.
  void copy_from(const SolutionSet& other) {
    values = other.values;
    if (other.dots.size() > 0) dots = other.dots;
    if (other.global_values.size() > 0) global_values = other.global_values;
    if (other.global_dots.size() > 0) global_dots = other.global_dots;
  }
};

}  // namespace quorvex
