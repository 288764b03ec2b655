#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "baselib/runtime/text_loc.h"

namespace quorvex {

/// A text held whole in memory and read character by character, with push-back and positions.
/// Lines and columns count from 1. Spans point at the object, so it must outlive them.
class TextFile : public TextSource {
 public:
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  /// Reads the file and enters its first line. False, with nothing changed, when it cannot be read
  /// or is not a plain file (`platform::is_plain_file`).
  /// LF, CR, CR LF and NUL end a line, Ctrl-Z ends the text; trailing empty lines are dropped.
  bool open(const std::string& name);
  /// As `open`, with the text or the lines given.
  void load_text(const std::string& name, std::string text);
  void load_lines(const std::string& name, std::span<const std::string> lines);
  /// Frees the text; the name stays.
  void close() { load_text(name_, {}); }

  /// Each line entered from now on is listed there with its number; null for no listing.
  void set_echo(std::FILE* echo) { echo_ = echo; }
  /// In texts loaded from now on, the eight bytes after this byte never end a line; 0 for none.
  void set_escape(char escape) { escape_ = escape; }

  const std::string& name() const { return name_; }
  int line_count() const { return static_cast<int>(lines_.size()); }
  /// Bytes of text; a bound for counts that the text itself declares.
  std::size_t size() const { return text_.size(); }
  std::string_view get_line(int line) const;
  void replace_line(int line, std::string_view text);
  void save_as(const std::string& name) const;
  void save() const { save_as(name_); }

  void rewind();
  /// Enters the next line and returns its number; 0 at the end of the text.
  int next_line();
  /// The next character: '\n' after each line that is not empty, 0 at the end of the text.
  unsigned char get_char() {
    if (pushed_back_.empty() && column_ <= static_cast<int>(current_.size()))
      return current_[column_++ - 1];
    return get_char_between_lines();
  }
  /// Characters pushed back are delivered again, the last one first.
  void unget_char(unsigned char c) { pushed_back_.push_back(static_cast<char>(c)); }

  /// Where the next character stands.
  TextLoc position();
  /// Goes on reading at that place, forgetting what was pushed back.
  void seek(int line, int column);
  /// The part of the span that lies on its last line.
  std::string extract(const TextLoc& span) const;

  std::string source_name() const override { return name_; }
  Position last_delivered() const override { return {line_, next_column() - 1}; }
  std::string span_text(const TextLoc& span) override { return extract(span); }
  /// A text that is not UTF-8 throughout is read as Latin-1, a character to each byte, as the
  /// window program's editor reads it.
  int character_column(int line, int column) const override;

 private:
  struct Line {
    std::size_t start;
    std::size_t length;
  };

  unsigned char get_char_between_lines();
  int next_column() const { return column_ - static_cast<int>(pushed_back_.size()); }
  void split_lines();
  void require_line(int line, const char* message) const;

  std::string name_;
  std::string text_;
  std::vector<Line> lines_;
  std::string_view current_;
  int line_ = 0;
  int column_ = 1;
  std::string pushed_back_;
  std::FILE* echo_ = nullptr;
  char escape_ = 0;
  bool utf8_ = true;  ///< the text is valid UTF-8
};

}  // namespace quorvex
