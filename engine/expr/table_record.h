// A function of up to three arguments given by data: TABLE, SPLINETABLE and TABULATE.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "baselib/geometry/data_table.h"
#include "baselib/geometry/nurbs.h"

namespace quorvex {

/// What an argument of a table stands for: 0 nothing, 1 to 3 a coordinate, 4 time,
/// `kTableVariableBase` + n variable n, `kTableParameterBase` + n parameter n.
inline constexpr int kTableVariableBase = 4;
inline constexpr int kTableParameterBase = 100;

struct TableRecord {
  int number = 0;  ///< the `index` of the nodes that refer to it
  std::string name;
  bool is_spline = false;
  int dimension = 0;
  std::array<int, 3> codes{};          ///< of the arguments, first to third
  std::unique_ptr<GridTable> grid;     ///< unless `is_spline`
  std::unique_ptr<DNurbCurve> curve;   ///< a spline of one argument
  std::unique_ptr<dnurbsurf> surface;  ///< a spline of two arguments
};

}  // namespace quorvex
