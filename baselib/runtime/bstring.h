#pragma once

#include <concepts>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "baselib/runtime/text_ref.h"

namespace quorvex {

/// The system's byte string. Positions count from 1 and a search that fails gives 0. It converts
/// to and from std::string and std::string_view; `str()` is the way to their 0-based operations.
class BString {
 public:
  BString() = default;
  BString(const char* text) : text_(text ? text : "") {}
  BString(std::string text) : text_(std::move(text)) {}
  BString(std::string_view text) : text_(text) {}
  /// `length` zero bytes.
  BString(int length, int capacity) { resize(length, capacity); }

  operator std::string_view() const { return text_; }
  operator const std::string&() const { return text_; }
  std::string_view view() const { return text_; }
  const std::string& str() const { return text_; }
  std::string& str() { return text_; }
  const char* c_str() const { return text_.c_str(); }
  char* data() { return text_.data(); }
  const char* data() const { return text_.data(); }
  int length() const { return static_cast<int>(text_.size()); }
  int size() const { return length(); }
  bool empty() const { return text_.empty(); }
  char& operator[](int pos) { return text_[pos - 1]; }
  char operator[](int pos) const { return text_[pos - 1]; }
  auto begin() const { return text_.begin(); }
  auto end() const { return text_.end(); }

  void resize(int length, int capacity = 0);
  void clear() { text_.clear(); }
  void release() { std::string().swap(text_); }
  /// Moves the other's text here and leaves it empty.
  void take(BString& other) {
    if (&other != this) text_ = std::exchange(other.text_, {});
  }

  void assign(TextRef text) { text_.assign(text.begin(), text.end()); }
  void append(TextRef text) { text_.append(text.begin(), text.end()); }
  /// At most n characters of a C string; n = 0 takes all of it.
  void assign_text(const char* text, int n = 0) { assign(head(text, n)); }
  void append_text(const char* text, int n = 0) { append(head(text, n)); }
  void append_char(char c) { text_.push_back(c); }
  /// Removes and returns the last character; 0 when there is none.
  unsigned char pop_char();
  void concat(TextRef s1, TextRef s2, TextRef s3 = {}, TextRef s4 = {}, TextRef s5 = {},
              TextRef s6 = {});
  void fill(char c) { text_.assign(text_.size(), c); }
  BString& operator+=(TextRef text) { return append(text), *this; }
  BString& operator+=(char c) { return append_char(c), *this; }

  /// Shorter strings order first, equal lengths by their bytes; 0 means equal.
  int compare(TextRef other) const;
  int compare_nocase(TextRef other) const;
  /// Plain lexicographic order.
  int compare_text(TextRef other) const;
  int compare_text_nocase(TextRef other) const;
  template <std::convertible_to<TextRef> T>
  bool operator==(const T& other) const {
    return view() == std::string_view(TextRef(other));
  }
  bool operator==(const BString& other) const { return text_ == other.text_; }
  /// The order of `compare`.
  bool operator<(const BString& other) const { return compare(other) < 0; }

  void erase(int pos, int n);
  /// Erases the first occurrence.
  void remove_text(TextRef text);
  void insert(TextRef text, int pos);
  /// Becomes up to n characters of `source` from `pos`.
  void substring(TextRef source, int pos, int n);
  /// Becomes the characters of `source` from `pos` up to one of `stops`; returns their count.
  int span_until(TextRef source, int pos, TextRef stops);
  /// Becomes the line of `buffer` that starts at `pos`; returns the position of the next line.
  int get_line(TextRef buffer, int pos);
  /// Removes blanks at both ends, but never the last character.
  void trim();
  void replace_char(char from, char to);
  void to_upper();
  void to_lower();

  int find(TextRef pattern) const { return static_cast<int>(view().find(pattern) + 1); }
  int find_text(TextRef pattern) const { return find(pattern); }
  int find_nocase(TextRef pattern) const;
  /// Reads an optional '-' and the digits that follow it directly.
  int to_int_radix(int radix) const;
  int to_int() const { return to_int_radix(10); }
  int to_int_hex() const { return to_int_radix(16); }
  /// The directory keeps its separator (or ':'), the extension its point.
  void split_path(BString& directory, BString& name, BString& extension,
                  char separator = '/') const;

  std::uint32_t hash() const { return salted_hash(0); }
  std::uint32_t salted_hash(std::uint32_t salt) const;
  std::uint32_t fold_hash() const { return salted_fold_hash(0); }
  std::uint32_t salted_fold_hash(std::uint32_t salt) const;

  void print(FILE* file, const char* prefix = nullptr, const char* suffix = nullptr) const;
  void print_line(FILE* file) const { print(file, nullptr, "\n"); }
  void dump(FILE* file, const char* prefix = nullptr, const char* suffix = nullptr) const;

  /// A sign position (blank or '-') and a body `digits` characters wide, point included (1 to 18,
  /// otherwise 18). An exponent field takes its room from the body unless `exponent_outside`.
  /// `trim` drops zeros after the point, but keeps the point.
  void format_real(int digits, bool trim, bool exponent_outside, double x);
  /// The value comes last; this catches the other order.
  template <std::floating_point T, class... Rest>
  void format_real(T, Rest...) = delete;
  /// With the digit count of `set_real_digits`.
  void set_real(double x);
  void set_real_trimmed(double x);
  void format_int(int n, int width) { text_ = format_text("%*d", width, n); }
  void set_int(int n) { text_ = std::to_string(n); }
  void format_hex(unsigned n, int width) { text_ = format_text("%*.*x", width, width, n); }
  void set_hex(unsigned n) { text_ = format_text("%x", n); }
  /// A duration as h:mm:ss, or m:ss below an hour.
  void set_hms(unsigned seconds);

 private:
  static std::string_view head(const char* text, int n);

  std::string text_;
};

void to_upper_text(char* text);
void to_lower_text(char* text);
std::string upper_case(TextRef text);
std::string lower_case(TextRef text);
bool equal_nocase(TextRef a, TextRef b);

std::uint32_t salted_string_hash(TextRef text, std::uint32_t salt);
std::uint32_t salted_fold_hash_text(TextRef text, std::uint32_t salt);
inline std::uint32_t string_hash(TextRef text) { return salted_string_hash(text, 0); }
inline std::uint32_t fold_hash_text(TextRef text) { return salted_fold_hash_text(text, 0); }

/// The text of `BString::format_real`.
std::string real_text(int digits, bool trim, bool exponent_outside, double x);
template <std::floating_point T, class... Rest>
std::string real_text(T, Rest...) = delete;
/// Sets the digit count of `BString::set_real`, at first 8; returns the previous one.
int set_real_digits(int digits);
/// Untrimmed, with the exponent inside, right-aligned in `width` characters.
void print_real(FILE* file, int digits, int width, double x);
void print_real_line(FILE* file, int digits, int width, double x);

}  // namespace quorvex

template <>
struct std::hash<quorvex::BString> {
  std::size_t operator()(const quorvex::BString& text) const {
    return std::hash<std::string>()(text.str());
  }
};
