#include "baselib/runtime/bstring.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/numeric.h"

namespace quorvex {
namespace {

// ASCII only, whatever locale the window toolkit has switched the process to.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool same_letter(char a, char b) { return lower(a) == lower(b); }

template <class T>
int order(T a, T b) {
  return (a > b) - (a < b);
}

/// The text from a 1-based position on; empty past the end.
std::string_view tail(std::string_view text, int pos) {
  return text.substr(std::min<std::size_t>(std::max(pos, 1) - 1, text.size()));
}

}  // namespace

std::string_view BString::head(const char* text, int n) {
  if (!text) return {};
  return {text, n > 0 ? strnlen(text, n) : std::strlen(text)};
}

void BString::resize(int length, int capacity) {
  if (capacity > 0) text_.reserve(capacity);
  text_.resize(std::max(length, 0));
}

unsigned char BString::pop_char() {
  if (empty()) return 0;
  const char last = text_.back();
  text_.pop_back();
  return last;
}

void BString::concat(TextRef s1, TextRef s2, TextRef s3, TextRef s4, TextRef s5, TextRef s6) {
  BString joined;
  for (TextRef piece : {s1, s2, s3, s4, s5, s6}) joined.append(piece);
  take(joined);
}

int BString::compare(TextRef other) const {
  return text_.size() == other.size() ? compare_text(other) : order(text_.size(), other.size());
}

int BString::compare_nocase(TextRef other) const {
  return text_.size() == other.size() ? compare_text_nocase(other)
                                      : order(text_.size(), other.size());
}

int BString::compare_text(TextRef other) const { return order(view().compare(other), 0); }

int BString::compare_text_nocase(TextRef other) const {
  const auto [a, b] = std::mismatch(begin(), end(), other.begin(), other.end(), same_letter);
  if (a == end() || b == other.end()) return order(text_.size(), other.size());
  return order<unsigned char>(lower(*a), lower(*b));
}

void BString::erase(int pos, int n) {
  if (pos >= 1 && pos <= length() && n > 0) text_.erase(pos - 1, n);
}

void BString::remove_text(TextRef text) { erase(find(text), static_cast<int>(text.size())); }

void BString::insert(TextRef text, int pos) {
  text_.insert(std::clamp(pos - 1, 0, length()), text.str());
}

void BString::substring(TextRef source, int pos, int n) {
  assign(tail(source, pos).substr(0, std::max(n, 0)));
}

int BString::span_until(TextRef source, int pos, TextRef stops) {
  const std::string_view rest = tail(source, pos);
  assign(rest.substr(0, rest.find_first_of(stops)));
  return length();
}

int BString::get_line(TextRef buffer, int pos) {
  pos += span_until(buffer, pos, "\r\n");
  const std::string_view rest = tail(buffer, pos);
  return pos + (rest.starts_with("\r\n") ? 2 : !rest.empty());
}

void BString::trim() {
  while (length() > 1 && text_.back() == ' ') text_.pop_back();
  if (length() > 1) text_.erase(0, text_.find_first_not_of(' '));
}

void BString::replace_char(char from, char to) {
  std::replace(text_.begin(), text_.end(), from, to);
}

void BString::to_upper() { std::transform(begin(), end(), text_.begin(), upper); }
void BString::to_lower() { std::transform(begin(), end(), text_.begin(), lower); }

int BString::find_nocase(TextRef pattern) const {
  if (pattern.empty()) return 1;
  const auto at = std::search(begin(), end(), pattern.begin(), pattern.end(), same_letter);
  return at == end() ? 0 : static_cast<int>(at - begin()) + 1;
}

int BString::to_int_radix(int radix) const {
  const bool negative = text_.starts_with('-');
  std::uint32_t value = 0;
  for (char c : view().substr(negative)) {
    const int digit = digit_value(c, radix);
    if (digit < 0) break;
    value = value * radix + digit;
  }
  return static_cast<int>(negative ? 0 - value : value);
}

void BString::split_path(BString& directory, BString& name, BString& extension,
                         char separator) const {
  // A copy, since one of the results may be this string.
  std::string path = text_.substr(0, text_.find_last_not_of(' ') + 1);
  const std::size_t mark = path.find_last_of(std::string{'.', separator});
  extension.clear();
  if (mark != std::string::npos && path[mark] == '.') {
    extension = path.substr(mark);
    path.resize(mark);
  }
  const std::size_t name_start = path.find_last_of(std::string{':', separator}) + 1;
  directory = path.substr(0, name_start);
  name = path.substr(name_start);
}

std::uint32_t BString::salted_hash(std::uint32_t salt) const {
  return salted_string_hash(text_, salt);
}

std::uint32_t BString::salted_fold_hash(std::uint32_t salt) const {
  return salted_fold_hash_text(text_, salt);
}

void BString::print(FILE* file, const char* prefix, const char* suffix) const {
  print_to(file, "%s%s%s", prefix ? prefix : "", c_str(), suffix ? suffix : "");
}

void BString::dump(FILE* file, const char* prefix, const char* suffix) const {
  print_to(file, "%s(%d,%d,%p)%s%s", prefix ? prefix : "", length(),
           static_cast<int>(text_.capacity()), static_cast<const void*>(data()), c_str(),
           suffix ? suffix : "\n");
}

void to_upper_text(char* text) { std::transform(text, text + std::strlen(text), text, upper); }
void to_lower_text(char* text) { std::transform(text, text + std::strlen(text), text, lower); }

std::string upper_case(TextRef text) {
  std::string result = text.str();
  std::transform(text.begin(), text.end(), result.begin(), upper);
  return result;
}

std::string lower_case(TextRef text) {
  std::string result = text.str();
  std::transform(text.begin(), text.end(), result.begin(), lower);
  return result;
}

bool equal_nocase(TextRef a, TextRef b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), same_letter);
}

std::uint32_t salted_string_hash(TextRef text, std::uint32_t salt) {
  std::uint32_t h = 0;
  for (unsigned char byte : text) h = std::rotl(h, 1) ^ byte ^ salt;
  return h;
}

std::uint32_t salted_fold_hash_text(TextRef text, std::uint32_t salt) {
  std::uint32_t h = 0;
  for (unsigned char byte : text) h = (h << 1) ^ byte ^ salt;
  return h ^ (h >> 16);
}

}  // namespace quorvex
