#include "baselib/parsing/token_readers.h"

#include <utility>

namespace quorvex {
namespace {

void set_words_and_strings(BToken& reader) {
  reader.set_c_syntax();
  reader.set_quote('\'');
  reader.set_quote('"');
}

void set_script_comments(BToken& reader) {
  reader.set_block_comment("{}");
  reader.set_block_comment("/**/");
  reader.set_line_comment("!");
}

}  // namespace

PDEToken::PDEToken() {
  set_words_and_strings(*this);
  set_script_comments(*this);
  set_decimal_point();
}

BToken::Type PDEToken::next_checked() {
  do {
    next();
    switch (std::exchange(error, Error::none)) {
      case Error::open_string: span_.Parse_Error("Un-terminated String");
      case Error::open_comment: span_.Parse_Error("Un-terminated Comment");
      case Error::integer_overflow: span_.Parse_Error("Integer Overflow (>9 digits)");
      case Error::syntax: span_.Parse_Error("Illegal Character");
      default: break;
    }
  } while (type == Type::comment);
  return type;
}

ReadToken::ReadToken(char style) {
  set_words_and_strings(*this);
  if (style == 'F' || style == 'f') set_script_comments(*this);
  if (style == 'P' || style == 'p') set_block_comment("(**)");
  if (style == 'C' || style == 'c') {
    set_block_comment("/**/");
    set_line_comment("//");
  }
}

bool ReadToken::open(const std::string& name) {
  pushed_back_.clear();
  file_.reset(std::fopen(name.c_str(), "r"));
  return file_ != nullptr;
}

bool ReadToken::close() { return file_ && std::fclose(file_.release()) == 0; }

unsigned char ReadToken::get_char() {
  if (!pushed_back_.empty()) {
    const char c = pushed_back_.back();
    pushed_back_.pop_back();
    return c;
  }
  const int c = file_ ? std::fgetc(file_.get()) : EOF;
  return c == EOF ? 0 : c;
}

}  // namespace quorvex
