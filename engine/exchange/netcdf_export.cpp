#include "engine/exchange/netcdf_export.h"

#include <algorithm>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/trace.h"

namespace quorvex {
namespace {

/// A name already taken gets "_2", "_3", ... so that no variable hides another.
std::string unique_name(const std::string& name, const std::vector<std::string>& taken) {
  if (std::find(taken.begin(), taken.end(), name) == taken.end()) return name;
  for (int k = 2;; ++k) {
    std::string candidate = name + "_" + std::to_string(k);
    if (std::find(taken.begin(), taken.end(), candidate) == taken.end()) return candidate;
  }
}

double grid_step(double low, double high, int count) {
  return count > 1 ? (high - low) / (count - 1) : 0;
}

}  // namespace

bool CdfExport::open(const std::string& path, const CdfGrid& grid) {
  TraceScope trace{"exporter::cdf_init"};
  grid_ = grid;
  const int dimension = static_cast<int>(grid.coordinate_names.size());
  if (dimension < 1 || dimension > 3) uncle("CdfExport::open: bad dimension");
  if (dimension == 3 && grid.on_surface) trap("UNDER CONSTRUCTION");
  if (!cdf_.open(path, 65536)) {
    error_ = "Can't open CDF output file";
    return false;
  }
  type_ = grid.double_values ? CDFType::double_ : CDFType::float_;
  cdf_.put_text_attribute(0, "title", grid.title);
  std::vector<std::string> taken;
  std::vector<int> dims;
  has_record_ = !grid.record_name.empty();
  if (has_record_) {
    dims.push_back(cdf_.define_dimension(grid.record_name, 0));
    cdf_.define_variable(grid.record_name, type_, {dims.back()});
    taken.push_back(grid.record_name);
  }
  const int counts[3] = {grid.nx, grid.ny ? grid.ny : grid.nx, grid.nz ? grid.nz : grid.nx};
  for (int axis = 1; axis <= 3; ++axis) {
    count_[axis - 1] = axis <= dimension ? std::max(1, counts[axis - 1]) : 1;
    step_[axis] =
        axis <= dimension ? grid_step(grid.low[axis], grid.high[axis], count_[axis - 1]) : 0;
    if (axis > dimension) {
      grid_.low[axis] = 0;
      continue;
    }
    const std::string name = unique_name(grid.coordinate_names[axis - 1], taken);
    taken.push_back(name);
    dims.push_back(cdf_.define_dimension(name, count_[axis - 1]));
    cdf_.define_variable(name, type_, {dims.back()});
  }
  names_.clear();
  cdf_.var_ids.clear();
  cdf_.var_min.clear();
  cdf_.var_max.clear();
  for (const std::string& function : grid.names) {
    names_.push_back(unique_name(function, taken));
    taken.push_back(names_.back());
    const int id = cdf_.define_variable(names_.back(), type_, dims);
    cdf_.put_double_pair_attribute(id, "valid_range", -0.99 * kMissing, 0.99 * kMissing);
    cdf_.put_double_attribute(id, "missing_value", kMissing);
    cdf_.var_ids.push_back(id);
    cdf_.var_min.push_back(kMissing);
    cdf_.var_max.push_back(-kMissing);
  }
  if (!cdf_.write_header(0)) {
    error_ = "CDF Initialization Failure";
    return false;
  }
  for (int axis = 1; axis <= dimension; ++axis) {
    std::vector<double> line(count_[axis - 1]);
    for (int j = 0; j < count_[axis - 1]; ++j) line[j] = grid_.low[axis] + j * step_[axis];
    put_values(line);
  }
  numrecs_ = 0;
  return true;
}

void CdfExport::put_values(const std::vector<double>& values) {
  if (type_ == CDFType::double_) {
    cdf_.put_doubles(values);
  } else {
    for (double v : values) cdf_.put_float(static_cast<float>(v));
  }
}

bool CdfExport::write(double record_value, const CdfSampler& sample,
                      const std::function<void()>& tick) {
  TraceScope trace{"exporter::cdf_export"};
  if (!cdf_.is_open()) return false;
  // Without a record dimension the arrays are replaced in place.
  if (!has_record_ && first_data_ == 0 && !cdf_.variables().empty())
    first_data_ = cdf_.variables()[cdf_.var_ids.empty() ? 0 : cdf_.var_ids[0] - 1].begin;
  if (!has_record_ && numrecs_ > 0) {
    // The old arrays, and so their range, are replaced.
    cdf_.seek(first_data_);
    std::fill(cdf_.var_min.begin(), cdf_.var_min.end(), kMissing);
    std::fill(cdf_.var_max.begin(), cdf_.var_max.end(), -kMissing);
  }
  if (has_record_) put_values({record_value});

  const int nx = count_[0], ny = count_[1], nz = count_[2];
  std::vector<double> line;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    double& low = cdf_.var_min[i];
    double& high = cdf_.var_max[i];
    const auto at = [&](int j, int k, int l) {
      const DPoint3 p{grid_.low.x + j * step_.x, grid_.low.y + k * step_.y,
                      grid_.low.z + l * step_.z};
      double value = 0;
      if (!sample(p, static_cast<int>(i), value)) return kMissing;
      // The range is of the values as stored.
      const double stored = type_ == CDFType::double_ ? value : static_cast<float>(value);
      low = std::min(low, stored);
      high = std::max(high, stored);
      return value;
    };
    if (ny == 1 && nz == 1) {
      line.resize(nx);
      for (int j = 0; j < nx; ++j) line[j] = at(j, 0, 0);
      put_values(line);
    } else if (nz == 1) {
      line.resize(ny);
      for (int j = 0; j < nx; ++j) {
        for (int k = 0; k < ny; ++k) line[k] = at(j, k, 0);
        put_values(line);
        if (tick) tick();
      }
    } else {
      line.resize(nz);
      for (int j = 0; j < nx; ++j) {
        for (int k = 0; k < ny; ++k) {
          for (int l = 0; l < nz; ++l) line[l] = at(j, k, l);
          put_values(line);
        }
        if (tick) tick();
      }
    }
  }
  ++numrecs_;
  cdf_.flush();
  cdf_.set_data_mode();
  for (std::size_t i = 0; i < names_.size(); ++i) {
    const int id = cdf_.var_ids[i];
    if (type_ == CDFType::double_) {
      cdf_.put_double_pair_attribute(id, "valid_range", cdf_.var_min[i], cdf_.var_max[i]);
    } else {
      cdf_.put_double_pair_attribute(id, "valid_range", static_cast<float>(cdf_.var_min[i]),
                                     static_cast<float>(cdf_.var_max[i]));
    }
  }
  if (!cdf_.write_header(has_record_ ? numrecs_ : 0)) {
    error_ = "CDF Header Error";
    return false;
  }
  cdf_.flush();
  return true;
}

void CdfExport::close() {
  if (cdf_.is_open()) cdf_.close();
}

}  // namespace quorvex
