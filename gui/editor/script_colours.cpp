#include "gui/editor/script_colours.h"

#include <algorithm>
#include <cctype>

#include "baselib/runtime/btoken.h"
#include "engine/script/script_grammar.h"

namespace quorvex::gui {
namespace {

/// The tokenizer over a text in memory. Reading past the end gives 0, so that an open comment or
/// string ends with the text.
class TextTokens : public BToken {
 public:
  explicit TextTokens(std::string_view text) : text_(text) {
    set_c_letters();
    set_c_white();
    set_word_char('_');
    set_word_char_range('0', '9');
    set_quote('\'');
    set_quote('"');
    set_block_comment("{}");
    set_block_comment("/**/");
    set_line_comment("!");
  }

  unsigned char get_char() override {
    const unsigned char c =
        position_ < text_.size() ? static_cast<unsigned char>(text_[position_]) : 0;
    ++position_;
    return c;
  }
  void unget_char(unsigned char) override { --position_; }
  void mark_start() override { first = position_ - 1; }
  void mark_end() override { last = position_ - 1; }

  bool at_end() const { return position_ >= text_.size(); }

  size_t first = 0;
  size_t last = 0;

 private:
  std::string_view text_;
  size_t position_ = 0;
};

std::string upper(std::string_view word) {
  std::string result(word);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

}  // namespace

const KeywordSet& script_keywords() {
  static const KeywordSet keywords = [] {
    KeywordSet words;
    const GrammarTables& grammar = script_grammar();
    for (int terminal = 1; terminal <= grammar.terminals; ++terminal) {
      const char* name = grammar.symbol_names[terminal];
      if (std::isalpha(static_cast<unsigned char>(*name))) words.insert(upper(name));
    }
    return words;
  }();
  return keywords;
}

std::vector<unsigned char> colour_script(std::string_view text, const KeywordSet& keywords) {
  std::vector<unsigned char> styles(text.size(), ScriptStyle::text);
  TextTokens tokens(text);
  while (!tokens.at_end()) {
    const BToken::Type type = tokens.next();
    if (type == BToken::Type::end) break;
    unsigned char style = ScriptStyle::text;
    if (type == BToken::Type::word && keywords.contains(upper(tokens.word.str())))
      style = ScriptStyle::keyword;
    else if (type == BToken::Type::string)
      style = ScriptStyle::string;
    else if (type == BToken::Type::comment)
      style = static_cast<unsigned char>(ScriptStyle::comment + tokens.depth());
    const size_t last = std::min(tokens.last, text.size() - 1);
    for (size_t i = tokens.first; i <= last && i < text.size(); ++i) styles[i] = style;
  }
  return styles;
}

}  // namespace quorvex::gui
