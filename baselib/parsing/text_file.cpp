#include "baselib/parsing/text_file.h"

#include <algorithm>
#include <memory>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/platform.h"

namespace quorvex {
namespace {

constexpr char kEndOfText = 26;
constexpr std::size_t kEscapedBytes = 8;

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

/// Whether each lead byte is followed by as many continuation bytes as it announces. Overlong
/// forms and surrogates pass, which no editor writes.
bool is_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    const int more = lead < 0x80                   ? 0
                     : lead >= 0xC2 && lead < 0xE0 ? 1
                     : lead >= 0xE0 && lead < 0xF0 ? 2
                     : lead >= 0xF0 && lead < 0xF5 ? 3
                                                   : -1;
    if (more < 0) return false;
    for (int k = 0; k < more; ++k)
      if (at >= text.size() || !is_continuation(static_cast<unsigned char>(text[at++])))
        return false;
  }
  return true;
}

}  // namespace

bool TextFile::open(const std::string& name) {
  if (!platform::is_plain_file(name)) return false;
  const File file{std::fopen(name.c_str(), "rb"), std::fclose};
  if (!file) return false;
  std::string text;
  char chunk[32768];
  while (const std::size_t count = std::fread(chunk, 1, sizeof chunk, file.get()))
    text.append(chunk, count);
  if (std::ferror(file.get())) return false;
  load_text(name, std::move(text));
  return true;
}

void TextFile::load_text(const std::string& name, std::string text) {
  name_ = name;
  // Some editors save UTF-8 with a byte-order mark in front, which is not part of the text.
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  text_.swap(text);
  utf8_ = is_utf8(text_);
  split_lines();
  rewind();
}

void TextFile::load_lines(const std::string& name, std::span<const std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text.append(line).push_back('\n');
  load_text(name, std::move(text));
}

void TextFile::split_lines() {
  std::vector<Line> lines;
  std::size_t start = 0;
  std::size_t at = 0;
  for (; at < text_.size() && text_[at] != kEndOfText; ++at) {
    const char c = text_[at];
    if (c == '\n' || c == '\r' || c == '\0') {
      lines.push_back({start, at - start});
      if (c == '\r' && text_[at + 1] == '\n') ++at;
      start = at + 1;
    } else if (c == escape_) {
      at = std::min(at + kEscapedBytes, text_.size() - 1);
    }
  }
  lines.push_back({start, at - start});
  while (!lines.empty() && lines.back().length == 0) lines.pop_back();
  lines_ = std::move(lines);
}

void TextFile::require_line(int line, const char* message) const {
  if (line < 1 || line > line_count()) uncle(message);
}

std::string_view TextFile::get_line(int line) const {
  require_line(line, "EXTRACT outside buffer.");
  return {text_.data() + lines_[line - 1].start, lines_[line - 1].length};
}

void TextFile::replace_line(int line, std::string_view text) {
  require_line(line, "REPLACE outside buffer.");
  lines_[line - 1] = {text_.size(), text.size()};
  text_.append(text);
  utf8_ = utf8_ && is_utf8(text);
  if (line_ > 0) current_ = get_line(line_);
}

void TextFile::save_as(const std::string& name) const {
  const File file{std::fopen(name.c_str(), "wb"), std::fclose};
  if (!file) throw RTException(name, sys_err);
  for (const Line& line : lines_) {
    std::fwrite(text_.data() + line.start, 1, line.length, file.get());
    std::fputc('\n', file.get());
  }
  if (std::fflush(file.get()) != 0 || std::ferror(file.get())) throw RTException(name, sys_err);
}

void TextFile::rewind() {
  line_ = 0;
  column_ = 1;
  current_ = {};
  pushed_back_.clear();
  next_line();
}

int TextFile::next_line() {
  if (line_ >= line_count()) return 0;
  current_ = get_line(++line_);
  column_ = 1;
  if (echo_) {
    std::fprintf(echo_, "%5d| %.*s\n", line_, static_cast<int>(current_.size()), current_.data());
    std::fflush(echo_);
  }
  return line_;
}

unsigned char TextFile::get_char_between_lines() {
  if (!pushed_back_.empty()) {
    const char c = pushed_back_.back();
    pushed_back_.pop_back();
    return c;
  }
  if (line_ == 0) return 0;
  if (column_ == static_cast<int>(current_.size()) + 1) {
    ++column_;
    return '\n';
  }
  while (column_ > static_cast<int>(current_.size()))
    if (next_line() == 0) return 0;
  return current_[column_++ - 1];
}

TextLoc TextFile::position() { return {this, line_, next_column(), line_, next_column()}; }

void TextFile::seek(int line, int column) {
  require_line(line, "SEEK outside buffer.");
  line_ = line;
  column_ = std::max(column, 1);
  current_ = get_line(line);
  pushed_back_.clear();
}

int TextFile::character_column(int line, int column) const {
  if (!utf8_ || line < 1 || line > line_count() || column < 1) return column;
  const std::string_view text = get_line(line);
  const auto within = std::min(static_cast<std::size_t>(column), text.size());
  const auto characters = std::ranges::count_if(text.substr(0, within), [](char c) {
    return !is_continuation(static_cast<unsigned char>(c));
  });
  return static_cast<int>(characters) + column - static_cast<int>(within);
}

std::string TextFile::extract(const TextLoc& span) const {
  const std::string_view line = get_line(span.end_line);
  const int length = static_cast<int>(line.size());
  const int first = span.start_line == span.end_line ? std::max(span.start_column, 1) : 1;
  const int last = std::min(span.end_column, length);
  std::string text{first <= last ? line.substr(first - 1, last - first + 1) : ""};
  if (span.end_column > length && span.end_column >= first) text += ' ';
  return text;
}

}  // namespace quorvex
