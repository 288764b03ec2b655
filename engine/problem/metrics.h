// The coordinate system of a problem. engine/analysis/coordinates.h chooses and builds it.
#pragma once

#include <array>
#include <string>

#include "engine/expr/tree.h"

namespace quorvex {

enum class CoordinateFamily { none, cartesian, cylindrical, spherical };

enum class CoordinateSystem {
  none,
  cartesian1,
  cartesian2,
  cartesian3,
  cylinder1,
  xcylinder,  ///< (Z, R)
  ycylinder,  ///< (R, Z)
  cylinder3,
  sphere1,
  sphere2,
  sphere3,
};

/// The coordinate that is the radius of a plane cylindrical system: 2 for (Z, R), 1 for (R, Z),
/// else 0.
constexpr int radius_axis(CoordinateSystem system) {
  return system == CoordinateSystem::xcylinder ? 2 : system == CoordinateSystem::ycylinder ? 1 : 0;
}

/// Coordinates count from 1; slot 0 of each array is not used.
struct Metrics {
  bool built = false;         ///< the names are entered and the trees exist
  bool time_entered = false;  ///< the time coordinate is a name of the script
  int dimension = 0;
  int named_count = 0;  ///< coordinate names that the script supplied
  CoordinateFamily family = CoordinateFamily::none;
  CoordinateSystem system = CoordinateSystem::none;
  int axis = 0;  ///< of a cylinder: 2 for the names that begin with Y, else 1
  double revolution = 6.283185307179586;
  std::array<std::string, 5> names;  ///< of the three space coordinates and of time
  /// The coordinate at which a derivative's or component's name was refused as taken (for the
  /// error's place), else 0.
  int clashing = 0;

  std::array<Tree, 4> scale;       ///< h1, h2, h3
  std::array<Tree, 4> div_weight;  ///< J / h
  Tree jacobian;                   ///< J = h1 h2 h3
  Tree volume_weight;              ///< the factor of VOL_INTEGRAL
  /// The measure of a boundary face over that of its image in the coordinates: J / h1 in general,
  /// but a function of the normal where a face can lie along an angle.
  Tree face_weight;
  Tree area_weight;  ///< the factor of SURF_INTEGRAL: `face_weight` with the revolution
  /// [i][j] the derivative of unit vector i along coordinate j.
  std::array<std::array<Tree, 4>, 4> unit_derivative;
  std::array<bool, 4> curvilinear{};  ///< some unit vector varies along that coordinate
};

}  // namespace quorvex
