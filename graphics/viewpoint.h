// Where a three-dimensional picture is seen from.
#pragma once

#include <numbers>

namespace quorvex {

struct Viewpoint {
  enum class Mode { unset = 0, angles = 1, eye = 2, point = 3 };
  static constexpr double kDegree = std::numbers::pi / 180;

  double factor = 3;                          ///< the eye's distance in box diagonals
  double azimuth = 1.375 * std::numbers::pi;  ///< radians
  double polar = std::numbers::pi / 3;        ///< radians from the z axis
  double distance = 1.5;
  double eye_x = 0, eye_y = 0, eye_z = 0;
  Mode mode = Mode::angles;

  void reset() { *this = {}; }
  void set_degrees(double azimuth_degrees, double polar_degrees) {
    mode = Mode::angles;
    azimuth = azimuth_degrees * kDegree;
    polar = polar_degrees * kDegree;
  }
  void set_angles(double distance_factor, double polar_degrees, double azimuth_degrees) {
    factor = distance_factor;
    set_degrees(azimuth_degrees, polar_degrees);
  }
  void set_eye(double x, double y, double z) {
    mode = Mode::eye;
    eye_x = x;
    eye_y = y;
    eye_z = z;
  }
  void set_point(double x, double y, double elevation_degrees) {
    mode = Mode::point;
    eye_x = x;
    eye_y = y;
    polar = (90 - elevation_degrees) * kDegree;
  }
};

}  // namespace quorvex
