#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/bstring_ring.h"
#include "baselib/runtime/date_time.h"
#include "baselib/runtime/identity.h"
#include "baselib/runtime/numeric.h"

namespace quorvex {
namespace {

TEST(NumberText, FixesTheWidthOfTheBody) {
  const struct {
    int digits;
    bool trim, outside;
    double x;
    const char* text;
  } cases[] = {
      {6, false, false, 3.14159, " 3.1416"},
      {6, true, false, 2.5, " 2.5"},
      {6, true, false, 2.0, " 2."},
      {6, false, false, 123456, " 1.2e+5"},
      {6, false, false, 0.0123, " 0.0123"},
      {6, false, false, 0.0009, " 9.0e-4"},
      {6, false, true, 0.005, " 5.0000e-3"},
      {8, false, false, -1.5e10, "-1.50e+10"},
      {8, false, false, 1234.5678, " 1234.568"},
      {8, false, false, -0.0, " 0.000000"},
      {6, false, false, 12345.6, " 12346."},
      {6, true, false, 99999.99, " 100000"},
      {8, false, false, 1e308, " 1.0e+308"},
      {4, false, false, 12345, " 1e+4"},
      {8, false, false, 9.99999e9, " 1.00e+10"},
      {8, false, false, 9.99999e-10, " 1.000e-9"},
      {8, true, false, 2e20, " 2.e+20"},
      {6, true, false, 0.99999, " 1."},
      {2, false, false, 1.6e-100, " 2e-100"},
      {8, false, false, -1.8e-313, "-1.8e-313"},
      {1, false, false, 0.2, " 0"},
      {0, false, false, 1, " 1.0000000000000000"},
      {8, false, false, -HUGE_VAL, "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(real_text(c.digits, c.trim, c.outside, c.x), c.text);
}

TEST(NumberText, ReadsBack) {
  std::mt19937_64 random(1);
  std::uniform_real_distribution<double> exponent(-30, 30);
  for (int i = 0; i < 20000; ++i) {
    const double x = std::pow(10.0, exponent(random));
    const std::string text = real_text(12, false, false, x);
    ASSERT_EQ(text.size(), 13u) << text;
    ASSERT_NEAR(std::strtod(text.c_str(), nullptr) / x, 1, 5e-7) << text;
  }
}

// Reports and transfer files write 12 body characters, with the exponent inside and outside.
// At the ends of the double range, subnormals included, the width stays fixed and the text reads
// back to within half a unit of its last digit.
TEST(NumberText, ReadsBackAtTheEndsOfTheRange) {
  const double values[] = {1.7e308,   1e308,  2.2250738585072014e-308, 1e-310,
                           -1.8e-313, 1e-320, 4.9406564584124654e-324};
  for (const bool outside : {false, true})
    for (const double x : values) {
      const std::string text = real_text(12, false, outside, x);
      const double back = std::strtod(text.c_str(), nullptr);
      EXPECT_EQ(text.size(), outside ? 18u : 13u) << text;
      EXPECT_NEAR(back / x, 1, outside ? 5e-11 : 5e-6) << text;
    }
  // A negative zero has a blank sign position and reads back as zero.
  EXPECT_EQ(real_text(12, false, false, -0.0), " 0.0000000000");
  EXPECT_EQ(std::strtod(real_text(12, true, true, -0.0).c_str(), nullptr), 0);
}

TEST(BString, ComparesSearchesAndHashes) {
  EXPECT_LT(BString("zz").compare("aaa"), 0);
  EXPECT_GT(BString("zz").compare_text("aaa"), 0);
  EXPECT_EQ(BString("Upper").compare_nocase("uPPER"), 0);
  EXPECT_LT(BString("ab").compare_text_nocase("ABC"), 0);
  const BString text = "The Mesh";
  EXPECT_EQ(text.find("mesh"), 0);
  EXPECT_EQ(text.find_nocase("mesh"), 5);
  EXPECT_EQ(text.find(""), 1);
  EXPECT_EQ(BString("abc").hash(), 291u);
  EXPECT_EQ(BString("-42x").to_int(), -42);
  EXPECT_EQ(BString("+5").to_int(), 0);
  EXPECT_EQ(BString("1f:").to_int_hex(), 31);
}

TEST(BString, EditsAtOneBasedPositionsEvenFromItself) {
  BString text = "  abc ";
  text.trim();
  text.insert(text, 2);
  EXPECT_EQ(text, "aabcbc");
  text.remove_text("absent");
  text.remove_text("bc");
  text.concat("<", text, ">");
  EXPECT_EQ(text, "<aabc>");
  EXPECT_EQ(text.span_until(text, 2, "c>"), 3);
  text.erase(2, 100);
  EXPECT_EQ(text, "a");
  text = "   ";
  text.trim();
  EXPECT_EQ(text, " ");
  EXPECT_EQ(text.get_line("a\r\nb", 1), 4);
}

TEST(BString, SplitsPaths) {
  const char* cases[][4] = {{"/home/u/run.pde ", "/home/u/", "run", ".pde"},
                            {"C:x.y", "C:", "x", ".y"},
                            {"a.b/c", "a.b/", "c", ""},
                            {"dir/", "dir/", "", ""},
                            {"a.b.", "", "a.b", "."},
                            {"", "", "", ""}};
  for (const auto& c : cases) {
    BString directory = "old", name = c[0], extension = "old";
    name.split_path(directory, name, extension);
    EXPECT_EQ(directory, c[1]);
    EXPECT_EQ(name, c[2]);
    EXPECT_EQ(extension, c[3]);
  }
}

TEST(BStringRing, KeepsTheMostRecentEntriesInOrder) {
  BStringRing ring(4);
  std::string expected;
  std::mt19937 random(2);
  for (int i = 0; i < 200; ++i) {
    const char entry = static_cast<char>('a' + random() % 6);
    ring.push(std::string(1, entry), false);
    std::erase(expected, entry);
    expected = (entry + expected).substr(0, 4);
    std::string held;
    for (int k = 1; k <= ring.length(); ++k) held += ring.recent(k).str();
    ASSERT_EQ(held, expected);
  }
  ring.push(ring.recent(1), true);
  EXPECT_EQ(ring.recent(1), ring.recent(2));
}

TEST(DateTime, FormatsInstantsAndDurations) {
  DateTime start, end;
  start.from_time(1582930800 + 86400, true);
  BString text;
  start.stamp_text(text);
  EXPECT_EQ(text, "23:00:00 2/29/20");
  end.from_time(start.time + 2 * 3600 + 5, true);
  end.add_days(2);
  end.subtract(start);
  end.elapsed_text(text);
  EXPECT_EQ(text, "50:00:05");
  DateTime::day_text(text, 365);
  EXPECT_EQ(text, "Dec 31");
  text.set_hms(3661);
  EXPECT_EQ(text, "1:01:01");
  set_identity("10:20:30", "May 10 2019");
  EXPECT_EQ(title_line(), "Quorvex Version 7.14/L64  10:20:30 May 10 2019");
}

TEST(Numeric, PowersAndBitSets) {
  EXPECT_EQ(power10(22), 1e22);
  EXPECT_EQ(ipow(2, -3), 0.125);
  EXPECT_EQ(ipow(1e-200, -2), 1e300);
  EXPECT_EQ(ipow(-1e-200, -3), -1e300);
  std::uint32_t words[4] = {};
  for (int bit : {31, 32, 96}) bit_set(words, bit);
  EXPECT_EQ(words[0], 1u);
  EXPECT_EQ(bit_next(words, 0, 100), 31);
  EXPECT_EQ(bit_next(words, 31, 100), 32);
  EXPECT_EQ(bit_next(words, 32, 100), 96);
  EXPECT_EQ(bit_next(words, 32, 95), 0);
  EXPECT_EQ(extract_bits(0x12345678, 8, 19), 0x345u);
}

}  // namespace
}  // namespace quorvex
