#pragma once

#include "baselib/vectors/vectors.h"

namespace quorvex {

/// A downhill-simplex (Nelder-Mead) minimiser of a function of several parameters.
class Creep {
 public:
  virtual ~Creep() = default;
  virtual double objective(const DVector& parameters) = 0;

  /// Moves x to the best vertex found from a simplex of the given size about it. Stops at the
  /// evaluation limit, or when the values or the positions agree to their tolerance. Returns range.
  double minimize(DVector& x, int max_evaluations, double step, double value_tolerance,
                  double position_tolerance);

  // The last scan of the simplex.
  int evaluations = 0;
  double spread = 0;  ///< The distance between the worst and the best vertex.
  double range = 0;   ///< The difference of their values.
  double best = 0;
};

/// Finds the barycentric coordinates of a point in a triangle (in x and y) or a tetrahedron.
class ACCreep : public Creep {
 public:
  void set_target(const DPoint3& target, const DPoint3Vector& corners);
  double objective(const DVector& parameters) override;

 private:
  DPoint3 target_{};
  DPoint3Vector corners_;
};

}  // namespace quorvex
