#include "baselib/runtime/btoken.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace quorvex {
namespace {

class ScriptTokens : public BToken {
 public:
  explicit ScriptTokens(std::string text) : unread_(std::string(text.rbegin(), text.rend())) {
    set_c_syntax();
    set_quote('\'');
    set_quote('"');
    set_block_comment("{}");
    set_block_comment("/**/");
    set_line_comment("!");
    set_decimal_point();
    set_marker('\x01');
  }

  /// Every token as kind and value, with "!n" for error n.
  std::string describe() {
    std::string all;
    while (next() != Type::end) {
      if (!all.empty()) all += ' ';
      switch (type) {
        case Type::word: all += "w:" + word.str(); break;
        case Type::integer: all += "i:" + std::to_string(integer); break;
        case Type::real: all += format_text("r:%g", real); break;
        case Type::string: all += "s:" + string.str(); break;
        case Type::comment: all += "#"; break;
        default: all += ch;
      }
      if (error != Error::none) all += format_text("!%d", static_cast<int>(error));
      error = Error::none;
    }
    return all;
  }

 private:
  unsigned char get_char() override { return unread_.pop_char(); }
  void unget_char(unsigned char c) override { unread_.append_char(static_cast<char>(c)); }

  BString unread_;
};

TEST(BToken, SplitsScripts) {
  const std::pair<std::string, const char*> cases[] = {
      {"abc_1 2 x/y", "w:abc_1 i:2 w:x / w:y"},
      {"1.5e3 .5 2. 3E-2 0x1F 1..5", "r:1500 r:0.5 r:2 r:0.03 i:31 i:1 . r:0.5"},
      {"00000000000000000000123 9223372036854775807", "i:123 i:9223372036854775807"},
      {"9223372036854775808", "i:-9223372036854775808!3"},
      {"9223372036854775808.0", "r:9.22337e+18"},
      {"1e300 1e-300 1e99999999999 1e+", "r:1e+299 r:0 r:1e+299 r:1!5"},
      {"'a\"\xe9' \"abc\nx", "s:a\"\xe9 s:abc!1 w:x"},
      {"{ a { b } c } { a /* b } c **/ } x ! y\nz }", "# # w:x # w:z }!5"},
      {"{ a", "#!2"},
      {"/* a { */", "#!2"},
      {std::string("\x01\0\0\0\0\0\0\x04\x40+", 10), "r:2.5 +"},
  };
  for (const auto& [text, tokens] : cases) EXPECT_EQ(ScriptTokens(text).describe(), tokens);
}

TEST(BToken, CarriesOpenCommentsIntoTheNextInput) {
  ScriptTokens first("x { /*"), second("} */ } y");
  first.describe();
  EXPECT_EQ(first.get_comment_state(), 0x212u);
  second.set_comment_state(first.get_comment_state());
  EXPECT_EQ(second.describe(), "# w:y");
}

TEST(BToken, ReadsPrintedDoublesBitForBit) {
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> exponent(-299, 299);
  for (int i = 0; i < 20000; ++i) {
    const double x = std::pow(10.0, exponent(random));
    ScriptTokens tokens(format_text("%.16e", x));
    ASSERT_EQ(tokens.next(), BToken::Type::real);
    ASSERT_EQ(tokens.real, x);
  }
}

TEST(BToken, PushesBackAndFlagsConflicts) {
  ScriptTokens tokens("a b");
  tokens.next();
  tokens.push_back();
  EXPECT_EQ(tokens.describe(), "w:a w:b");
  tokens.set_quote('`');
  EXPECT_EQ(tokens.error, BToken::Error::conflict);
}

}  // namespace
}  // namespace quorvex
