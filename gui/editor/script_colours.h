// The colouring of script text: quoted strings, the parser's reserved words and comments.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quorvex::gui {

/// Styles of the editor. A comment takes `comment` plus the number of block comments still open
/// after it, so an unclosed comment can be told from a closed one.
struct ScriptStyle {
  enum : unsigned char { text = 0, string = 1, keyword = 3, comment = 4 };
};

/// Upper-case words.
using KeywordSet = std::unordered_set<std::string>;

/// The reserved words of the script language, as the parser knows them.
const KeywordSet& script_keywords();

/// One style for each byte of `text`.
std::vector<unsigned char> colour_script(std::string_view text, const KeywordSet& keywords);

}  // namespace quorvex::gui
