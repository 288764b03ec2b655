#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "baselib/parsing/text_file_group.h"
#include "baselib/parsing/token_readers.h"
#include "engine/script/parse_value.h"

namespace quorvex::script {

/// Turns script text into the terminals of the grammar, following #INCLUDE.
class Lexer {
 public:
  /// What "$NAME" adds to the name of an included file.
  using NameText = std::function<std::string(const ParseValue& name)>;

  Lexer(TextFileGroup& files, const symtab& symbols, NameText name_text);

  /// Opens the main script; `text`, when given, stands in for the disk.
  bool open(const std::string& path, const std::string* text);
  /// Of the main script, with its separator; empty when its path has none.
  std::string folder() const;

  /// Fills the value with the next token.
  void read(ParseValue& value);
  /// Sets the token class and the symbol of the word in `value.text` by what it means now.
  void classify_word(ParseValue& value) const;
  /// What a name means now: a built-in, else the innermost visible one; null when unknown.
  IDRecord* lookup(std::string_view name) const;

  /// Switches a keyword that the grammar writes with "@" on, or any keyword off.
  void enable_name(std::string_view name);
  void disable_name(std::string_view name);

  /// Goes on reading just after the span. False when it lies in another file.
  bool resume_after(const TextLoc& span);

 private:
  BToken::Type next_raw();
  /// False when the character opened an include.
  bool read_character(ParseValue& value);
  bool follows(char c, ParseValue& value);
  bool read_directive(ParseValue& value);
  std::string get_include_name();
  void include(const std::string& name);
  void respell(const std::string& from, const std::string& to);

  TextFileGroup& files_;
  const symtab& symbols_;
  NameText name_text_;
  IDTable builtins_;
  std::unordered_map<std::string, ScriptToken> keywords_;
  PDEToken reader_;
  bool pending_ = false;  ///< the reader's token has not been delivered yet
};

}  // namespace quorvex::script
