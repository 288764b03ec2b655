#include "engine/exchange/netcdf_export.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "baselib/runtime/errors.h"
#include "tests/support/scratch_folder.h"

namespace quorvex {
namespace {

using testing_support::command_output;
using testing_support::ScratchFolder;

/// The values of one variable in ncdump's data part.
std::vector<double> dumped(const std::string& dump, const std::string& name) {
  const auto data = dump.find("\ndata:");
  const auto at = dump.find("\n " + name + " =", data);
  std::vector<double> values;
  if (data == std::string::npos || at == std::string::npos) return values;
  std::string body = dump.substr(at + name.size() + 4);
  body = body.substr(0, body.find(';'));
  for (char& c : body)
    if (c == ',') c = ' ';
  std::istringstream in(body);
  double v;
  while (in >> v) values.push_back(v);
  return values;
}

CdfGrid square(bool doubles) {
  return {.title = "grid export",
          .record_name = "t",
          .coordinate_names = {"x", "y"},
          .low = {0, 0, 0},
          .high = {1, 1, 0},
          .nx = 5,
          .ny = 3,
          .double_values = doubles,
          .names = {"x+2*y+t", "x"}};
}

// x + 2y + t at three times; the corner beyond x + y = 1.5 lies outside the domain.
TEST(NetcdfExport, ThreeRecordsReadByNcdumpWithMissingValuesOutside) {
  for (bool doubles : {false, true}) {
    ScratchFolder folder;
    const std::string path = folder / "field.cdf";
    CdfExport out;
    ASSERT_TRUE(out.open(path, square(doubles)));
    EXPECT_EQ(out.variable_names(), (std::vector<std::string>{"x+2*y+t", "x_2"}));
    for (double t : {0.0, 0.5, 1.0 / 3}) {
      const CdfSampler sample = [t](const DPoint3& p, int i, double& value) {
        value = i == 0 ? p.x + 2 * p.y + t : p.x;
        return p.x + p.y <= 1.5 + 1e-12;
      };
      ASSERT_TRUE(out.write(t, sample));
    }
    out.close();
    const std::string dump = command_output("ncdump -p 9,17 " + path + " 2>&1");
    EXPECT_NE(dump.find("t = UNLIMITED ; // (3 currently)"), std::string::npos) << dump;
    EXPECT_NE(dump.find(doubles ? "double x+2\\*y+t(t, x, y)" : "float x+2\\*y+t(t, x, y)"),
              std::string::npos)
        << dump;
    const auto values = dumped(dump, "x+2\\*y+t");  // ncdump escapes the star
    ASSERT_EQ(values.size(), 3u * 5 * 3) << dump;
    const double tolerance = doubles ? 1e-12 : 1e-6;
    double low = 1e300, high = -1e300;
    const double times[] = {0, 0.5, 1.0 / 3};
    for (int r = 0; r < 3; ++r)
      for (int j = 0; j < 5; ++j)
        for (int k = 0; k < 3; ++k) {
          const double x = j * 0.25, y = k * 0.5;
          const double got = values[(r * 5 + j) * 3 + k];  // y runs fastest
          if (x + y > 1.5) {
            EXPECT_NEAR(got / CdfExport::kMissing, 1, 1e-8);
            continue;
          }
          const double want = x + 2 * y + times[r];
          EXPECT_NEAR(got, want, tolerance * std::max(1.0, std::abs(want))) << r << j << k;
          low = std::min(low, got);
          high = std::max(high, got);
        }
    EXPECT_EQ(dumped(dump, "t"), (std::vector<double>{0, 0.5, doubles ? 1.0 / 3 : 0.333333343}));
    // The range holds the values as stored, so no reader masks the extremes.
    EXPECT_NE(dump.find("x+2\\*y+t:valid_range = 0., 3. ;"), std::string::npos) << dump;
    EXPECT_EQ(low, 0);
    EXPECT_NEAR(high, 3, 1e-12);
  }
}

TEST(NetcdfExport, SteadyExportReplacesItsArraysAndOnePointHasNoSpacing) {
  ScratchFolder folder;
  const std::string path = folder / "steady.cdf";
  CdfGrid grid = square(false);
  grid.record_name.clear();
  grid.coordinate_names = {"x"};
  grid.nx = 1;
  grid.names = {"u"};
  CdfExport out;
  ASSERT_TRUE(out.open(path, grid));
  EXPECT_EQ(out.spacing().x, 0);
  for (double level : {1.0, 2.0})
    ASSERT_TRUE(out.write(0, [level](const DPoint3&, int, double& v) { return v = level, true; }));
  out.close();
  const std::string dump = command_output("ncdump " + path + " 2>&1");
  EXPECT_EQ(dumped(dump, "u"), std::vector<double>{2}) << dump;
  EXPECT_NE(dump.find("u:valid_range = 2., 2. ;"), std::string::npos) << dump;

  CdfExport bad;
  EXPECT_THROW(bad.open(folder / "no/such/folder/x.cdf", grid), RTException);
}

}  // namespace
}  // namespace quorvex
