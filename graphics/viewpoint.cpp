#include "graphics/viewpoint.h"

#include <algorithm>
#include <cmath>

namespace quorvex {
namespace {

constexpr double kDegree = std::numbers::pi / 180;
constexpr double kAzimuthStep = std::numbers::pi / 128;

DPoint3 eye_direction(const Viewpoint& view) {
  return {std::cos(view.azimuth), std::sin(view.azimuth), std::cos(view.polar)};
}

}  // namespace

void Viewpoint::reset() { *this = {}; }

void Viewpoint::set_angles(double distance_factor, double polar_degrees, double azimuth_degrees) {
  factor = distance_factor;
  set_degrees(azimuth_degrees, polar_degrees);
}

void Viewpoint::set_degrees(double azimuth_degrees, double polar_degrees) {
  mode = Mode::angles;
  azimuth = azimuth_degrees * kDegree;
  polar = polar_degrees * kDegree;
}

void Viewpoint::set_eye(double x, double y, double z) {
  mode = Mode::eye;
  eye = {x, y, z};
}

void Viewpoint::set_point(double x, double y, double elevation_degrees) {
  mode = Mode::eye_and_elevation;
  eye.x = x;
  eye.y = y;
  polar = (90 - elevation_degrees) * kDegree;
}

void Viewpoint::resolve(const Bounds& box) {
  const DPoint3 offset = eye - box.centre;
  if (mode == Mode::unset) {
    *this = {.distance = 3};
  } else if (mode == Mode::eye) {
    const double diagonal = std::hypot(box.extent.x, box.extent.y);
    azimuth = std::atan2(offset.y, offset.x);
    distance = std::max(norm(offset), diagonal);
    factor = distance / diagonal;
    polar = std::acos(offset.z / distance);
  } else if (mode == Mode::eye_and_elevation) {
    azimuth = std::trunc(std::atan2(offset.y, offset.x) / kAzimuthStep + 0.49) * kAzimuthStep;
    distance = std::hypot(offset.x, offset.y);
    factor = 3;
  }
  mode = Mode::angles;
  eye = box.centre + distance * eye_direction(*this);
}

void Viewpoint::place_eye(const Bounds& box, bool with_z) {
  const double diagonal = std::hypot(box.extent.x, box.extent.y, with_z ? box.extent.z : 0);
  eye = box.centre + factor * diagonal * eye_direction(*this);
}

void Viewpoint::print(std::FILE* file, const char* title) const {
  std::fprintf(file, "%s VIEWPOINT=(%g,%g,%g) ANGLE=(%g,%g,%g)\n", title, eye.x, eye.y, eye.z,
               factor, azimuth, polar);
}

}  // namespace quorvex
