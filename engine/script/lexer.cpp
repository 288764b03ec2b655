#include "engine/script/lexer.h"

#include <limits>
#include <utility>

#include "engine/host/front_end.h"
#include "engine/script/builtins.h"

namespace quorvex::script {
namespace {

using Raw = BToken::Type;
using Token = ScriptToken;

constexpr std::pair<char, Token> kCharacters[] = {
    {'$', Token::dollar},       {'%', Token::percent},       {'&', Token::ampersand},
    {'(', Token::left_paren},   {')', Token::right_paren},   {'*', Token::times},
    {'+', Token::plus},         {',', Token::comma},         {'-', Token::minus},
    {'.', Token::dot},          {'/', Token::divide},        {':', Token::colon},
    {';', Token::semicolon},    {'<', Token::less},          {'=', Token::equal},
    {'>', Token::greater},      {'?', Token::question},      {'@', Token::at},
    {'[', Token::left_bracket}, {']', Token::right_bracket}, {'^', Token::caret},
    {'|', Token::bar},          {'~', Token::tilde}};

constexpr std::pair<const char*, Token> kPairs[] = {
    {"<=", Token::less_equal},   {"<>", Token::not_equal},  {">=", Token::greater_equal},
    {"**", Token::times_times},  {"*+", Token::times_plus}, {"/=", Token::not_equal},
    {"//", Token::divide_divide}};

Token token_of(IdKind kind) {
  switch (kind) {
    case IdKind::function:
    case IdKind::differential_op:
    case IdKind::differential_func: return Token::function_name;
    case IdKind::function_parameter: return Token::user_function_name;
    case IdKind::point_parameter: return Token::point_name;
    case IdKind::string_parameter: return Token::string_name;
    default: return Token::identifier;
  }
}

}  // namespace

Lexer::Lexer(TextFileGroup& files, const symtab& symbols, NameText name_text)
    : files_(files),
      symbols_(symbols),
      name_text_(std::move(name_text)),
      builtins_(builtin_names()) {
  const GrammarTables& grammar = script_grammar();
  for (int terminal = 1; terminal <= grammar.terminals; ++terminal)
    if (const char* name = grammar.symbol_names[terminal]; *name != '<')
      keywords_.emplace(name, static_cast<Token>(terminal));
}

bool Lexer::open(const std::string& path, const std::string* text) {
  if (files_.nest_file(path, text) != TextFileGroup::Nesting::entered) return false;
  reader_.set_text(*files_.current());
  return true;
}

std::string Lexer::folder() const {
  const std::string& path = files_.main_file()->name();
  return path.substr(0, path.rfind('/') + 1);
}

Raw Lexer::next_raw() {
  return std::exchange(pending_, false) ? reader_.type : reader_.next_checked();
}

void Lexer::read(ParseValue& value) {
  for (;;) {
    const Raw type = next_raw();
    value = {};
    value.span = reader_.span();
    switch (type) {
      case Raw::word: value.text = upper_case(reader_.word); return classify_word(value);
      case Raw::integer:
        value.real = static_cast<double>(reader_.integer);
        value.token = Token::real;
        if (reader_.integer <= std::numeric_limits<int>::max()) {
          value.integer = static_cast<int>(reader_.integer);
          value.token = Token::integer;
        }
        return;
      case Raw::real:
        value.real = reader_.real;
        value.token = Token::real;
        return;
      case Raw::string:
        value.text = reader_.string.str();
        value.token = Token::string;
        return;
      case Raw::character:
        if (read_character(value)) return;
        break;
      default:
        value.token = Token::eof;
        if (!files_.pop_file()) return;
        reader_.set_text(*files_.current());
    }
  }
}

void Lexer::classify_word(ParseValue& value) const {
  const auto keyword = keywords_.find(value.text);
  value.symbol = keyword == keywords_.end() ? lookup(value.text) : nullptr;
  value.token = keyword == keywords_.end() ? token_of(value.kind()) : keyword->second;
}

IDRecord* Lexer::lookup(std::string_view name) const {
  IDRecord* builtin = builtins_.find(name);
  return builtin ? builtin : symbols_.find_visible(name);
}

bool Lexer::read_character(ParseValue& value) {
  const char first = reader_.ch;
  if (first == '#') return read_directive(value);
  value.token = Token::character;
  for (const auto& [character, token] : kCharacters)
    if (character == first) value.token = token;
  for (const auto& [pair, token] : kPairs) {
    if (pair[0] == first && follows(pair[1], value)) {
      value.token = token;
      break;
    }
  }
  return true;
}

bool Lexer::follows(char c, ParseValue& value) {
  const unsigned char next = reader_.get_char();
  if (next == c)
    value.span.mark_end();
  else
    reader_.unget_char(next);
  return next == c;
}

bool Lexer::read_directive(ParseValue& value) {
  const bool word = next_raw() == Raw::word;
  if (!word || !equal_nocase(reader_.word, "INCLUDE")) {
    pending_ = true;
    value.token = word ? Token::character : Token::sharp;
    return true;
  }
  const std::string name = get_include_name();
  value.token = {};  // which no state accepts
  if (!name.empty()) include(name);
  return name.empty();
}

std::string Lexer::get_include_name() {
  std::string name;
  ParseValue part;
  do {
    const Raw type = next_raw();
    if (type == Raw::string) {
      name += reader_.string.str();
    } else if (type == Raw::character && reader_.ch == '$' && next_raw() == Raw::word) {
      part.span = reader_.span();
      part.text = upper_case(reader_.word);
      part.symbol = lookup(part.text);
      name += name_text_(part);
    }
  } while (follows('+', part));
  return name;
}

void Lexer::include(const std::string& name) {
  const TextLoc here = files_.current()->position();
  for (const std::string& path : {folder() + name, name}) {
    front_end().save_if_modified(path);
    switch (files_.nest_file(path)) {
      case TextFileGroup::Nesting::entered: return reader_.set_text(*files_.current());
      case TextFileGroup::Nesting::circular:
        here.Parse_Error("Include File is already open\n", name);
      case TextFileGroup::Nesting::too_deep:
        here.Parse_Error("Include Files are nested too deeply\n", name);
      case TextFileGroup::Nesting::missing: break;
    }
  }
  here.Parse_Error("Missing Include File\n", name);
}

void Lexer::respell(const std::string& from, const std::string& to) {
  if (auto keyword = keywords_.extract(from)) keywords_.emplace(to, keyword.mapped());
}

void Lexer::enable_name(std::string_view name) {
  respell("@" + upper_case(name), upper_case(name));
}

void Lexer::disable_name(std::string_view name) {
  respell(upper_case(name), "@" + upper_case(name));
}

bool Lexer::resume_after(const TextLoc& span) {
  if (span.file != files_.current()) return false;
  pending_ = false;
  files_.current()->seek(span.end_line, span.end_column + 1);
  return true;
}

}  // namespace quorvex::script
