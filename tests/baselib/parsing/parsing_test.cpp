#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "baselib/parsing/symbol_table.h"
#include "baselib/parsing/text_file_group.h"
#include "baselib/parsing/token_readers.h"
#include "baselib/runtime/errors.h"

namespace quorvex {
namespace {

std::string read_all(TextFile& file) {
  std::string text;
  while (const char c = file.get_char()) text += c;
  return text;
}

TEST(TextFile, DeliversLinesOfEveryEnding) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\nb", "a\nb\n"},
      {"a\r\nb\rc\n\n\n", "a\nb\nc\n"},
      {"a\n\nb", "a\nb\n"},
      {"\n\n", ""},
      {"a\x1a"
       "b",
       "a\n"},
      {std::string(70000, 'x'), std::string(70000, 'x') + "\n"},
      {"\xEF\xBB\xBF"
       "a\r\nb",
       "a\nb\n"},
      {"a\xEF\xBB\xBF", "a\xEF\xBB\xBF\n"}};
  for (const auto& [text, expected] : cases) {
    TextFile file;
    file.load_text("text", text);
    EXPECT_EQ(read_all(file), expected);
    EXPECT_EQ(file.get_char(), 0);
  }
}

// A table or an included script linked to a device, which may never end, or to a pipe that no
// program writes is refused at once instead of being read until memory runs out or waited on.
TEST(TextFile, OpensOnlyPlainFiles) {
  namespace fs = std::filesystem;
  const fs::path pipe = fs::path(testing::TempDir()) / ("text_pipe_" + std::to_string(getpid()));
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path : {std::string("/dev/null"), pipe.string()}) {
    TextFile file;
    EXPECT_FALSE(file.open(path)) << path;
  }
  fs::remove(pipe);
}

TEST(TextFile, PositionsCountPushBackAndSeekForgetsIt) {
  TextFile file;
  file.load_text("text", "abc\n\ndef");
  file.get_char();
  file.unget_char(file.get_char());
  EXPECT_EQ(file.position().start_column, 2);
  file.seek(3, 2);
  EXPECT_EQ(read_all(file), "ef\n");
  EXPECT_EQ(file.extract({&file, 3, 2, 3, 9}), "ef ");
  EXPECT_THROW(file.seek(4, 1), RTException);
  // A byte-order mark takes no column of the first line.
  file.load_text("text",
                 "\xEF\xBB\xBF"
                 "ab");
  EXPECT_EQ(file.get_char(), 'a');
  EXPECT_EQ(file.position().start_column, 2);
}

// Positions count bytes; an error's column is told as the editor counts it, in characters, a tab
// as one. A text that is not UTF-8 is Latin-1 to the editor, a character to each byte.
TEST(TextFile, ShownColumnsCountCharacters) {
  const struct {
    std::string text;
    int line, column, shown;
  } cases[] = {
      {"TITLE '\xC3\xA9' )", 1, 12, 11},  // é takes two bytes
      {"TITLE '\xC3\xA9' )", 1, 8, 8},    // both of them are its column
      {"TITLE '\xC3\xA9' )", 1, 9, 8},
      {"x\n'\xE2\x82\xAC\xF0\x9F\x98\x80' y", 2, 10, 5},  // three and four bytes
      {"\ty", 1, 2, 2},
      {"caf\xE9 )", 1, 6, 6},
      {"\xC3\xA9", 1, 4, 3},  // past the end of the line
      {"\xEF\xBB\xBF\xC3\xA9 x", 1, 4, 3},
  };
  for (const auto& [text, line, column, shown] : cases) {
    TextFile file;
    file.load_text("text", text);
    EXPECT_EQ(TextLoc(&file, line, column, line, column).shown_start_column(), shown)
        << text << " " << column;
  }
}

TEST(TextFileGroup, RereadsAFinishedIncludeButRefusesAnOpenOne) {
  using enum TextFileGroup::Nesting;
  const std::string outer = "outer", inner = "inner";
  TextFileGroup group;
  ASSERT_EQ(group.nest_file("a", &outer), entered);
  ASSERT_EQ(group.nest_file("b", &inner), entered);
  EXPECT_EQ(group.nest_file("a"), circular);
  EXPECT_EQ(group.nest_file("/no/such/file"), missing);
  EXPECT_EQ(read_all(*group.current()), "inner\n");
  EXPECT_TRUE(group.pop_file());
  ASSERT_EQ(group.nest_file("b"), entered);
  EXPECT_EQ(read_all(*group.current()), "inner\n");
  EXPECT_TRUE(group.pop_file());
  EXPECT_FALSE(group.pop_file());
}

TEST(PDEToken, SpansCoverExactlyTheToken) {
  TextFile file;
  file.load_text("text", "ab_1 { x\n /* } */ } .5e1\n! note\n'a b'/ 12");
  PDEToken reader;
  reader.set_text(file);
  std::string found;
  while (reader.next_checked() != BToken::Type::end)
    found += std::to_string(reader.span().start_line) + ":" + reader.span().text() + "|";
  EXPECT_EQ(found, "1:ab_1|2:.5e1|4:'a b'|4:/|4:12|");
}

TEST(ReadToken, TreatsCommentsByStyle) {
  const std::string name = testing::TempDir() + "read_token.txt";
  TextFile file;
  file.load_text(name, "a { b } 1..2");
  file.save();
  for (const auto& [style, expected] : {std::pair{'0', 8}, {'f', 6}}) {
    ReadToken reader{style};
    ASSERT_TRUE(reader.open(name));
    int tokens = 0;
    while (reader.next() != BToken::Type::end) ++tokens;
    EXPECT_EQ(tokens, expected);
  }
  std::remove(name.c_str());
}

TEST(SymbolNest, AClosedScopeHidesItsRecordsButKeepsThem) {
  struct Record {
    std::string name;
  };
  SymbolNest<Record> nest;
  Record& global = nest.outermost().insert("A");
  nest.outermost().insert("B");
  Record& local = nest.nest().insert("A");
  EXPECT_EQ(nest.find("A"), &local);
  nest.set_floor(2);
  EXPECT_EQ(nest.find_visible("B"), nullptr);
  EXPECT_NE(nest.find("B"), nullptr);
  nest.unnest();
  EXPECT_EQ(nest.find_visible("A"), &global);
  EXPECT_EQ(local.name, "A");
}

}  // namespace
}  // namespace quorvex
