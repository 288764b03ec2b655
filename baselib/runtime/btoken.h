#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "baselib/runtime/bstring.h"

namespace quorvex {

/// A tokenizer driven by a table of character classes; a subclass supplies the characters.
/// Errors never raise: they set `error`, which stays until the owner clears it.
class BToken {
 public:
  enum class Type {
    end = 0,
    word = 1,
    integer = 2,
    character = 3,
    string = 4,
    real = 5,
    comment = 6
  };
  enum class Error {
    none = 0,
    open_string = 1,
    open_comment = 2,
    integer_overflow = 3,
    conflict = 4,  ///< A configuration call contradicts an earlier one.
    syntax = 5,    ///< An exponent without digits, or a comment closer outside a comment.
  };

  Type type = Type::end;
  BString word;
  BString string;  ///< Without its quotes.
  /// The token's first character; after an integer a blank, or 'x' for a hexadecimal one.
  char ch = 0;
  std::int64_t integer = 0;
  double real = 0;
  Error error = Error::none;

  BToken();
  virtual ~BToken() = default;

  void set_letter_range(unsigned char lo, unsigned char hi);
  void set_letters(TextRef characters);
  /// Characters that continue a word but do not start one.
  void set_word_char(unsigned char c);
  void set_word_char_range(unsigned char lo, unsigned char hi);
  void set_word_chars(TextRef characters);
  void set_white(unsigned char c);
  void set_white_range(unsigned char lo, unsigned char hi);
  void set_white_chars(TextRef characters);
  void set_c_letters();
  void set_c_white() { set_white_chars(" \t\n\v\f\r"); }
  void set_c_syntax();
  /// At most two.
  void set_quote(unsigned char c);
  /// Opener and closer in one text, "{}" or "/**/"; once for each length. Comments nest.
  void set_block_comment(TextRef pair);
  /// An opener of one or two characters; once for each length.
  void set_line_comment(TextRef opener);
  /// Lets a point start a number.
  void set_decimal_point() { classes_['.'] = Class::point; }
  /// The 8 bytes after the marker are a little-endian double.
  void set_marker(unsigned char c) { classes_[c] = Class::marker; }
  void set_radix(int radix) { radix_ = radix; }

  /// Input that ends inside a block comment gives that comment with `open_comment`, then `end`.
  Type next();
  /// Makes `next` give the current token again.
  void push_back() { pushed_back_ = true; }
  void cancel_push_back() { pushed_back_ = false; }

  /// The number of open block comments.
  int depth() const { return static_cast<int>(open_comments_.size()); }
  /// The open comments (the outer 7) in one word, to carry them into the next input; 0 for none.
  std::uint32_t get_comment_state() const;
  void set_comment_state(std::uint32_t state);

  /// The next character; 0 at the end, and from then on.
  virtual unsigned char get_char() = 0;
  /// Must hold at least two characters, 0 among them; the last one in comes out first.
  virtual void unget_char(unsigned char c) = 0;
  /// Called when a token's first character has been read, and when the token is complete.
  virtual void mark_start() {}
  virtual void mark_end() {}

 private:
  enum class Class : std::uint8_t {
    end,
    ordinary,
    white,
    letter,
    word_char,
    digit,
    word_digit,
    quote,
    point,
    // The comment of single characters.
    open,
    close,
    // The comment of pairs; `outer` and `inner` serve in both pairs, as / and * do.
    open_first,
    open_second,
    close_first,
    close_second,
    outer,
    inner,
    line,
    line_first,
    line_second,
    line_twice,
    marker,
  };
  enum class CommentKind : std::uint8_t { single = 1, pair = 2 };

  bool first_use(bool& used);
  bool accept(Class a, Class b);
  bool is_digit(unsigned char c) const;
  void scan_token(unsigned char first);
  void scan_word(unsigned char first);
  void scan_string(unsigned char quote);
  void scan_number(unsigned char first);
  void scan_fraction();
  void skip_comment();
  void skip_line();

  std::array<Class, 256> classes_;
  std::vector<CommentKind> open_comments_;
  std::string number_;  ///< The decimal text of the number being read.
  int radix_ = 10;
  int quotes_ = 0;
  bool block_set_[2] = {};
  bool line_set_[2] = {};
  bool pushed_back_ = false;
};

}  // namespace quorvex
