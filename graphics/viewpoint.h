#pragma once

#include <cstdio>
#include <numbers>

#include "baselib/geometry/bounds.h"

namespace quorvex {

/// The place from which a three-dimensional picture is seen. Angles are held in radians.
struct Viewpoint {
  enum class Mode : int { unset = 0, angles = 1, eye = 2, eye_and_elevation = 3 };

  double factor = 3;  ///< The eye's distance in box diagonals, and that of the perspective.
  double azimuth = 1.375 * std::numbers::pi;
  double polar = std::numbers::pi / 3;  ///< From the z axis.
  double distance = 1.5;
  DPoint3 eye{0, 0, 0};
  Mode mode = Mode::angles;

  void reset();
  void set_angles(double distance_factor, double polar_degrees, double azimuth_degrees);
  void set_degrees(double azimuth_degrees, double polar_degrees);
  void set_eye(double x, double y, double z);
  void set_point(double x, double y, double elevation_degrees);

  /// Turns any mode into angles about the centre of the box.
  void resolve(const Bounds& box);
  /// Sets the eye that captions show, from the angles and the diagonal of the box.
  void place_eye(const Bounds& box, bool with_z);

  void print(std::FILE* file, const char* title) const;
};

}  // namespace quorvex
