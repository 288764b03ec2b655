// Plotted functions sampled on a regular grid, one netCDF file per request and run.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "baselib/netcdf/netcdf_writer.h"
#include "baselib/vectors/points.h"

namespace quorvex {

/// What a grid export needs to know of its request and its problem.
struct CdfGrid {
  std::string title;
  /// The record dimension: the time variable's name, "Stage", "Mode", or empty for none.
  std::string record_name;
  std::vector<std::string> coordinate_names;  ///< one per dimension of the domain
  DPoint3 low, high;                          ///< the plot box
  int nx = 0, ny = 0, nz = 0;                 ///< 0 takes nx
  bool on_surface = false;                    ///< a 3D grid on a surface or cut plane
  bool double_values = false;                 ///< CDFDOUBLE
  std::vector<std::string> names;             ///< of the functions, as printed
};

/// Sets `value` to function `i` (from 0) at the point; false when the point lies in no cell.
using CdfSampler = std::function<bool(const DPoint3& point, int i, double& value)>;

/// One open file. Records are added by `write`; without a record dimension a further write
/// replaces the arrays. Every write leaves a complete, readable file.
class CdfExport {
 public:
  /// The missing value: the single-precision 1.0e37.
  static constexpr double kMissing = static_cast<double>(1.0e37f);

  /// Creates the file and writes the header and the coordinates. False, with `error()` set,
  /// when the file cannot be made.
  bool open(const std::string& path, const CdfGrid& grid);
  bool is_open() const { return cdf_.is_open(); }
  /// Adds one record at the record coordinate (time, stage or mode). `tick` runs after every
  /// line of the grid.
  bool write(double record_value, const CdfSampler& sample, const std::function<void()>& tick = {});
  /// Closes the file; a failed close raises.
  void close();
  const std::string& error() const { return error_; }
  int records() const { return numrecs_; }
  /// The variable names, made unique against the coordinates and each other.
  const std::vector<std::string>& variable_names() const { return names_; }
  /// Grid spacings, for the plot grid.
  DPoint3 spacing() const { return step_; }
  int counts(int axis) const { return count_[axis - 1]; }

 private:
  void put_values(const std::vector<double>& values);

  CDF cdf_;
  CdfGrid grid_;
  CDFType type_ = CDFType::float_;
  bool has_record_ = false;
  int count_[3] = {1, 1, 1};
  DPoint3 step_;
  std::vector<std::string> names_;
  std::int64_t first_data_ = 0;  ///< where the functions' arrays begin without a record dimension
  std::int32_t numrecs_ = 0;
  std::string error_;
};

}  // namespace quorvex
