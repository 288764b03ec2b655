#pragma once

#include <cstdio>
#include <string>

#include "baselib/runtime/text_ref.h"

namespace quorvex {

struct TextLoc;

/// What a span needs of the text it points into.
class TextSource {
 public:
  struct Position {
    int line = 0;
    int column = 0;
  };

  virtual ~TextSource() = default;
  virtual std::string source_name() const = 0;
  /// Where the last character that was delivered stands.
  virtual Position last_delivered() const { return {}; }
  virtual std::string span_text(const TextLoc&) { return {}; }
  /// The column that an editor shows for the byte at `column` of a line: one for each character
  /// up to it, where a character of UTF-8 text may take several bytes.
  virtual int character_column(int /*line*/, int column) const { return column; }
};

/// A span of a script. Lines and columns count from 1 and both ends are included.
struct TextLoc {
  TextSource* file = nullptr;  ///< Borrowed; null means no location.
  int start_column = 0;
  int start_line = 0;
  int end_column = 0;
  int end_line = 0;

  TextLoc() = default;
  TextLoc(TextSource* source, int line1, int column1, int line2, int column2)
      : file(source),
        start_column(column1),
        start_line(line1),
        end_column(column2),
        end_line(line2) {}

  bool located() const { return file != nullptr; }
  std::string file_name() const { return file ? file->source_name() : std::string(); }
  std::string text() const { return file ? file->span_text(*this) : std::string(); }
  /// The columns of the two ends as an editor counts them, in characters; the columns above
  /// count bytes.
  int shown_start_column() const {
    return file ? file->character_column(start_line, start_column) : start_column;
  }
  int shown_end_column() const {
    return file ? file->character_column(end_line, end_column) : end_column;
  }

  void clear() { *this = TextLoc(); }
  /// Takes the file and the start of `other`.
  void set_start(const TextLoc& other);
  /// Takes the end of `other` when both spans lie in one file.
  void set_end(const TextLoc& other);
  /// Put the start or the end at the last character that the file delivered.
  void mark_start();
  void mark_end();
  void print(FILE* out) const;

  /// Reports a script error here and throws `stop_parse`; the message is the three texts joined.
  [[noreturn]] void Parse_Error(TextRef message, TextRef more1 = {}, TextRef more2 = {}) const;
};

}  // namespace quorvex
