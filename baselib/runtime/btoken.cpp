#include "baselib/runtime/btoken.h"

#include <algorithm>
#include <bit>
#include <charconv>

#include "baselib/runtime/numeric.h"

namespace quorvex {
namespace {

constexpr int kMaxSignificant = 19;
constexpr int kMaxExponent = 299;
constexpr double kLargestReal = 1e299;
constexpr int kPackedLevels = 7;

bool is_decimal(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

BToken::BToken() {
  classes_.fill(Class::ordinary);
  classes_[0] = Class::end;
  std::fill_n(&classes_['0'], 10, Class::digit);
}

void BToken::set_letter_range(unsigned char lo, unsigned char hi) {
  for (int c = lo; c <= std::max(lo, hi); ++c) classes_[c] = Class::letter;
}

void BToken::set_letters(TextRef characters) {
  for (unsigned char c : characters) classes_[c] = Class::letter;
}

void BToken::set_word_char(unsigned char c) {
  switch (classes_[c]) {
    case Class::ordinary: classes_[c] = Class::word_char; break;
    case Class::digit: classes_[c] = Class::word_digit; break;
    case Class::letter:
    case Class::word_char: break;
    default: error = Error::conflict;
  }
}

void BToken::set_word_char_range(unsigned char lo, unsigned char hi) {
  for (int c = lo; c <= std::max(lo, hi); ++c) set_word_char(static_cast<unsigned char>(c));
}

void BToken::set_word_chars(TextRef characters) {
  for (unsigned char c : characters) set_word_char(c);
}

void BToken::set_white(unsigned char c) {
  if (classes_[c] == Class::ordinary)
    classes_[c] = Class::white;
  else
    error = Error::conflict;
}

void BToken::set_white_range(unsigned char lo, unsigned char hi) {
  for (int c = lo; c <= std::max(lo, hi); ++c) set_white(static_cast<unsigned char>(c));
}

void BToken::set_white_chars(TextRef characters) {
  for (unsigned char c : characters) set_white(c);
}

void BToken::set_c_letters() {
  set_letter_range('a', 'z');
  set_letter_range('A', 'Z');
  std::fill_n(&classes_['0'], 10, Class::word_digit);
  set_word_char('_');
}

void BToken::set_c_syntax() {
  set_c_letters();
  set_c_white();
}

void BToken::set_quote(unsigned char c) {
  if (++quotes_ <= 2)
    classes_[c] = Class::quote;
  else
    error = Error::conflict;
}

bool BToken::first_use(bool& used) { return !std::exchange(used, true); }

void BToken::set_block_comment(TextRef pair) {
  const auto at = [&](int i) -> Class& { return classes_[static_cast<unsigned char>(pair[i])]; };
  if (pair.size() == 2 && first_use(block_set_[0])) {
    at(0) = Class::open;
    at(1) = Class::close;
  } else if (pair.size() == 4 && first_use(block_set_[1])) {
    at(3) = Class::close_second;
    at(0) = pair[0] == pair[3] ? Class::outer : Class::open_first;
    at(2) = Class::close_first;
    at(1) = pair[1] == pair[2] ? Class::inner : Class::open_second;
  } else {
    error = Error::conflict;
  }
}

void BToken::set_line_comment(TextRef opener) {
  const auto at = [&](int i) -> Class& { return classes_[static_cast<unsigned char>(opener[i])]; };
  if (opener.size() == 1 && first_use(line_set_[0])) {
    at(0) = Class::line;
  } else if (opener.size() == 2 && first_use(line_set_[1])) {
    at(1) = Class::line_second;
    at(0) = opener[0] == opener[1] ? Class::line_twice : Class::line_first;
  } else {
    error = Error::conflict;
  }
}

std::uint32_t BToken::get_comment_state() const {
  const int levels = std::min(depth(), kPackedLevels);
  std::uint32_t state = levels;
  for (int i = 1; i <= levels; ++i)
    state |= static_cast<std::uint32_t>(open_comments_[i - 1]) << 4 * i;
  return state;
}

void BToken::set_comment_state(std::uint32_t state) {
  open_comments_.clear();
  for (int i = 1; i <= std::min<int>(state & 15, kPackedLevels); ++i)
    open_comments_.push_back(static_cast<CommentKind>(state >> 4 * i & 15));
}

/// Takes the next character if it is of one of the classes.
bool BToken::accept(Class a, Class b) {
  const unsigned char c = get_char();
  if (classes_[c] == a || classes_[c] == b) return true;
  unget_char(c);
  return false;
}

bool BToken::is_digit(unsigned char c) const {
  return classes_[c] == Class::digit || classes_[c] == Class::word_digit;
}

BToken::Type BToken::next() {
  if (std::exchange(pushed_back_, false)) return type;
  if (depth() > 0) {
    mark_start();
    const unsigned char first = get_char();
    unget_char(first);
    skip_comment();
    if (first == 0) type = Type::end;
  } else {
    unsigned char first = get_char();
    while (classes_[first] == Class::white) first = get_char();
    mark_start();
    if (first == 0)
      type = Type::end;
    else
      scan_token(first);
  }
  mark_end();
  return type;
}

void BToken::scan_token(unsigned char first) {
  ch = static_cast<char>(first);
  type = Type::character;
  switch (classes_[first]) {
    case Class::letter: return scan_word(first);
    case Class::digit:
    case Class::word_digit: return scan_number(first);
    case Class::quote: return scan_string(first);
    case Class::point: {
      const unsigned char c = get_char();
      unget_char(c);
      if (!is_digit(c)) return;
      integer = 0;
      number_.assign(1, '0');
      return scan_fraction();
    }
    case Class::open: open_comments_.push_back(CommentKind::single); return skip_comment();
    case Class::close: error = Error::syntax; return;
    case Class::open_first:
    case Class::outer:
      if (!accept(Class::open_second, Class::inner)) return;
      open_comments_.push_back(CommentKind::pair);
      return skip_comment();
    case Class::line: return skip_line();
    case Class::line_first:
      if (accept(Class::line_second, Class::line_second)) skip_line();
      return;
    case Class::line_twice:
      if (accept(Class::line_twice, Class::line_twice)) skip_line();
      return;
    case Class::marker: {
      std::uint64_t bits = 0;
      for (int shift = 0; shift < 64; shift += 8) bits |= std::uint64_t{get_char()} << shift;
      real = std::bit_cast<double>(bits);
      type = Type::real;
      return;
    }
    default: return;
  }
}

void BToken::scan_word(unsigned char c) {
  type = Type::word;
  word.clear();
  do {
    word.append_char(static_cast<char>(c));
    c = get_char();
  } while (classes_[c] == Class::letter || classes_[c] == Class::word_char ||
           classes_[c] == Class::word_digit);
  unget_char(c);
}

void BToken::scan_string(unsigned char quote) {
  type = Type::string;
  string.clear();
  for (unsigned char c = get_char(); c != quote; c = get_char()) {
    if (c < ' ') {
      error = Error::open_string;
      return;
    }
    string.append_char(static_cast<char>(c));
  }
}

void BToken::scan_number(unsigned char c) {
  type = Type::integer;
  ch = ' ';
  integer = c - '0';
  number_.assign(1, static_cast<char>(c));
  int radix = radix_, significant = integer != 0;
  bool overflow = false;
  for (c = get_char();; c = get_char()) {
    if (const int digit = digit_value(c, radix); digit >= 0) {
      if ((digit != 0 || significant > 0) && ++significant > kMaxSignificant)
        error = Error::integer_overflow;
      overflow |= __builtin_mul_overflow(integer, radix, &integer);
      overflow |= __builtin_add_overflow(integer, digit, &integer);
      number_ += static_cast<char>(c);
    } else if ((c == 'x' || c == 'X') && significant == 0) {
      ch = 'x';
      radix = 16;
    } else {
      break;
    }
  }

  bool is_real = c == 'e' || c == 'E';
  if (c == '.') {
    // Two points are a range, as in 1..5.
    const unsigned char following = get_char();
    unget_char(following);
    is_real = following != '.';
  }
  if (c != '.' || !is_real) unget_char(c);
  if (overflow && (!is_real || radix != 10)) error = Error::integer_overflow;
  if (!is_real) return;
  if (radix != 10) number_ = std::to_string(integer);
  scan_fraction();
}

void BToken::scan_fraction() {
  type = Type::real;
  number_ += '.';
  unsigned char c = get_char();
  for (; is_decimal(c); c = get_char()) number_ += static_cast<char>(c);

  int exponent = 0;
  bool negative = false;
  if (c == 'e' || c == 'E') {
    c = get_char();
    negative = c == '-';
    if (c == '-' || c == '+') c = get_char();
    if (!is_decimal(c)) error = Error::syntax;
    for (; is_decimal(c); c = get_char())
      exponent = std::min(exponent * 10 + (c - '0'), kMaxExponent + 1);
    number_.append(negative ? "e-" : "e").append(std::to_string(exponent));
  }
  unget_char(c);

  if (exponent > kMaxExponent)
    real = negative ? 0 : kLargestReal;
  else if (std::from_chars(number_.data(), number_.data() + number_.size(), real).ec != std::errc())
    real = negative || integer == 0 ? 0 : kLargestReal;
}

void BToken::skip_comment() {
  type = Type::comment;
  while (depth() > 0) {
    const unsigned char c = get_char();
    const CommentKind innermost = open_comments_.back();
    switch (classes_[c]) {
      case Class::end:
        unget_char(c);
        error = Error::open_comment;
        return;
      case Class::open: open_comments_.push_back(CommentKind::single); break;
      case Class::close:
        if (innermost == CommentKind::single) open_comments_.pop_back();
        break;
      case Class::open_first:
      case Class::outer:
        if (accept(Class::open_second, Class::inner)) open_comments_.push_back(CommentKind::pair);
        break;
      case Class::close_first:
      case Class::inner:
        if (innermost == CommentKind::pair && accept(Class::close_second, Class::outer))
          open_comments_.pop_back();
        break;
      default: break;
    }
  }
}

void BToken::skip_line() {
  type = Type::comment;
  for (unsigned char c = get_char(); c != '\n' && c != 0;) c = get_char();
}

}  // namespace quorvex
