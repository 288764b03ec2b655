#include "baselib/netcdf/netcdf_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/scratch_folder.h"

namespace quorvex {
namespace {

using testing_support::command_output;
using testing_support::ScratchFolder;

TEST(NetcdfWriter, EmptyFileIsThirtyTwoBytesAndReadable) {
  ScratchFolder folder;
  CDF cdf;
  ASSERT_TRUE(cdf.open(folder / "empty.nc"));
  ASSERT_TRUE(cdf.write_header(0));
  cdf.close();
  EXPECT_EQ(std::filesystem::file_size(folder / "empty.nc"), 32u);
  EXPECT_NE(command_output("ncdump " + folder / "empty.nc" + " 2>&1").find("netcdf empty {"),
            std::string::npos);
  EXPECT_FALSE(cdf.write_header(0)) << "a closed writer writes nothing";
}

// Names of 4 and 5 characters (padding), fixed and record variables, every attribute type, and a
// header rewrite in data mode that sets the record count and the range attributes.
TEST(NetcdfWriter, RecordsAttributesAndHeaderRewriteReadByNcdump) {
  ScratchFolder folder;
  const std::string path = folder / "grid.nc";
  CDF cdf;
  ASSERT_TRUE(cdf.open(path));
  const int time = cdf.define_dimension("time", 0);
  const int xdim = cdf.define_dimension("x_ax", 3);
  const int x = cdf.define_variable("x_ax", CDFType::float_, {xdim});
  const int t = cdf.define_variable("time", CDFType::double_, {time});
  const int u = cdf.define_variable("u_val", CDFType::float_, {time, xdim});
  cdf.put_text_attribute(0, "title", "three samples");
  cdf.put_short_attribute(0, "neg", -5);
  cdf.put_int_pair_attribute(0, "pair", 7, -8);
  cdf.put_double_attribute(t, "scale", 0.125);
  cdf.put_float_pair_attribute(u, "valid_range", 0, 0);
  cdf.put_double_pair_attribute(x, "dpair", 1.5, -2.5);
  ASSERT_TRUE(cdf.write_header(0));
  EXPECT_EQ(cdf.variables()[u - 1].vsize, 12);
  EXPECT_EQ(cdf.variables()[x - 1].begin, cdf.header_size());
  EXPECT_EQ(cdf.variables()[t - 1].begin, cdf.header_size() + 12);
  EXPECT_EQ(cdf.variables()[u - 1].begin, cdf.header_size() + 12 + 8);

  cdf.put_floats({0.f, 0.5f, 1.f});
  for (int record = 1; record <= 2; ++record) {
    cdf.put_double(record * 0.25);
    cdf.put_floats({float(record), float(2 * record), float(3 * record)});
  }
  cdf.flush();
  const auto end = std::filesystem::file_size(path);
  cdf.set_data_mode();
  cdf.put_float_pair_attribute(u, "valid_range", 1, 6);
  cdf.put_float_pair_attribute(u, "missing", 1, 6);  // absent: ignored
  ASSERT_TRUE(cdf.write_header(2));
  cdf.put_double(0.75);
  cdf.put_floats({3, 6, 9});
  cdf.set_data_mode();
  ASSERT_TRUE(cdf.write_header(3));
  cdf.close();
  EXPECT_EQ(std::filesystem::file_size(path), end + 20) << "the rewrite kept the position";

  const std::string dump = command_output("ncdump " + path + " 2>&1");
  for (const char* expected :
       {"time = UNLIMITED ; // (3 currently)", "x_ax = 3 ;", "float u_val(time, x_ax) ;",
        "u_val:valid_range = 1.f, 6.f ;", "time:scale = 0.125 ;", "x_ax:dpair = 1.5, -2.5 ;",
        ":title = \"three samples\" ;", ":neg = -5s ;", ":pair = 7, -8 ;",
        "time = 0.25, 0.5, 0.75 ;", "x_ax = 0, 0.5, 1 ;", "1, 2, 3,", "2, 4, 6,", "3, 6, 9 ;"})
    EXPECT_NE(dump.find(expected), std::string::npos) << expected << "\n" << dump;
}

}  // namespace
}  // namespace quorvex
