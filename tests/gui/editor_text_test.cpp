#include <gtest/gtest.h>
#include <wx/fontenum.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/host/front_end.h"
#include "engine/host/settings.h"
#include "gui/base/text_convert.h"
#include "gui/editor/edit_page.h"
#include "gui/editor/editor_style.h"
#include "gui/editor/find_replace.h"
#include "gui/editor/script_colours.h"
#include "gui/shell/gui_front_end.h"
#include "gui/shell/preferences.h"
#include "tests/gui/toolkit.h"
#include "tests/support/scratch_folder.h"

namespace quorvex::gui {
namespace {

std::string styles_of(std::string_view text) {
  std::string shown;
  for (unsigned char style : colour_script(text, script_keywords()))
    shown += static_cast<char>('0' + style);
  return shown;
}

TEST(ScriptColours, StylesStringsKeywordsAndComments) {
  const struct {
    const char* text;
    const char* styles;
  } cases[] = {
      {"PLOTS plot", "3333300000"},
      {"plots Acumesh", "3333303333333"},
      {"'ab' \"c\"", "11110111"},
      {"x{c}y", "04440"},
      {"x/*c*/y", "0444440"},
      {"! note\nEND", "4444444333"},
      {"1.5e3", "00000"},
      // A comment that never closes ends with the text, one comment still open.
      {"u {open", "0055555"},
      {"{a{b}c", "555555"},
  };
  for (const auto& [text, styles] : cases) EXPECT_EQ(styles_of(text), styles) << text;
}

/// A text in memory that searches as the editing control does.
class StringText : public SearchText {
 public:
  explicit StringText(std::string text, int caret)
      : text(std::move(text)), start_(caret), end_(caret) {}

  std::pair<int, int> selection() const override { return {start_, end_}; }
  void select(int start, int end) override {
    start_ = start;
    end_ = end;
  }
  int length() const override { return static_cast<int>(text.size()); }
  int search(int from, int to, const std::string& find, int flags) override {
    const int n = static_cast<int>(find.size());
    auto matches = [&](int p) {
      for (int i = 0; i < n; ++i) {
        char a = text[p + i], b = find[i];
        if (!(flags & FindFlags::match_case)) {
          a = static_cast<char>(std::tolower(a));
          b = static_cast<char>(std::tolower(b));
        }
        if (a != b) return false;
      }
      return true;
    };
    if (from <= to) {
      for (int p = from; p + n <= to; ++p)
        if (matches(p)) return p;
    } else {
      for (int p = from - n; p >= to; --p)
        if (matches(p)) return p;
    }
    return -1;
  }
  void replace_selection(const std::string& replacement) override {
    text.replace(start_, end_ - start_, replacement);
    start_ = end_ = start_ + static_cast<int>(replacement.size());
  }

  std::string text;

 private:
  int start_, end_;
};

TEST(FindReplace, ReplaceAllCountsEachMatchOnceInEitherDirection) {
  StringText down("aaab", 0);
  EXPECT_EQ(replace_all(down, "a", "aa", FindFlags::down, false), 3);
  EXPECT_EQ(down.text, "aaaaaab");

  StringText up("aaab", 4);
  EXPECT_EQ(replace_all(up, "a", "aa", 0, false), 3);
  EXPECT_EQ(up.text, "aaaaaab");

  StringText none("xyz", 0);
  EXPECT_EQ(replace_all(none, "a", "b", FindFlags::down, false), 0);
  EXPECT_EQ(none.text, "xyz");
}

TEST(FindReplace, FindNextKeepsTheSelectionAtTheLastMatch) {
  StringText text("one Two two", 0);
  ASSERT_TRUE(find_next(text, "two", FindFlags::down));
  EXPECT_EQ(text.selection(), std::make_pair(4, 7));
  ASSERT_TRUE(find_next(text, "two", FindFlags::down | FindFlags::match_case));
  EXPECT_EQ(text.selection(), std::make_pair(8, 11));
  EXPECT_FALSE(find_next(text, "two", FindFlags::down));
  EXPECT_EQ(text.selection(), std::make_pair(8, 11));
  ASSERT_TRUE(find_next(text, "two", 0));
  EXPECT_EQ(text.selection(), std::make_pair(4, 7));
  EXPECT_FALSE(find_next(text, "", FindFlags::down));
}

TEST(EditorFiles, TabsExpandToTheNextMultipleOfTheWidth) {
  EXPECT_EQ(expand_tabs("a\tb\n\t\tx\n\n", 4), "a   b\n        x\n\n");
  EXPECT_EQ(expand_tabs("abcd\te", 4), "abcd    e");
}

TEST(EditorFiles, ReplacingAFileKeepsItWholeOnFailure) {
  const auto folder = std::filesystem::temp_directory_path() / "quorvex-edit-Größe.d";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "script").string();
  ASSERT_TRUE(replace_file(path, "first"));
  ASSERT_TRUE(replace_file(path, std::string(5000, 'x') + "\n"));
  EXPECT_EQ(testing_support::read_file(path), std::string(5000, 'x') + "\n");
  EXPECT_FALSE(std::filesystem::exists(path + ".xtab"));
  EXPECT_FALSE(replace_file((folder / "missing" / "x").string(), "y"));
  std::filesystem::remove_all(folder);
}

// Saving goes through a copy beside the file; a linked script must still be the link's target,
// with the permissions it had.
TEST(EditorFiles, ReplacingALinkedFileWritesItsTargetAndKeepsItsPermissions) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / "quorvex-edit-link.d";
  fs::remove_all(folder);
  fs::create_directories(folder / "real");
  const fs::path target = folder / "real" / "heat.pde";
  std::ofstream(target) << "old\n";
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
  const fs::path link = folder / "heat.pde";
  fs::create_symlink(target, link);
  ASSERT_TRUE(replace_file(link.string(), "new\n"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(testing_support::read_file(target), "new\n");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
  fs::remove_all(folder);
}

// A script saved with a UTF-8 byte-order mark keeps it through the editor, and a place that the
// parser gives on its first line, where the mark takes no column, is the place shown.
TEST(EditorWindow, AByteOrderMarkIsKeptAndTakesNoColumnOfTheFirstLine) {
  NEED_TOOLKIT();
  const testing_support::ScratchFolder folder;
  const std::string marked =
      "\xEF\xBB\xBF"
      "TITLE 'x' )\nVARIABLES u\n";
  folder.write("marked.pde", marked);
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "editor");
  auto* page = new EditPage(frame, true, [] { return new wxMenu; });
  ASSERT_TRUE(page->loadfile(folder / "marked.pde"));
  const struct {
    int line, first, last;
    std::string shown;
  } places[] = {{1, 11, 11, ")"}, {1, 1, 5, "TITLE"}, {2, 1, 9, "VARIABLES"}};
  for (const auto& [line, first, last, shown] : places) {
    page->select_place(line, first, last);
    EXPECT_EQ(to_bytes(page->GetSelectedText()), shown) << line << ":" << first;
  }
  page->AppendText("END\n");
  ASSERT_TRUE(page->savefile());
  EXPECT_EQ(folder.read("marked.pde"), marked + "END\n");
  frame->Destroy();
}

// The engine tells a place by characters, a tab as one; the editor finds the same characters.
TEST(EditorWindow, APlaceIsFoundByItsCharacters) {
  NEED_TOOLKIT();
  const testing_support::ScratchFolder folder;
  folder.write("accents.pde", "TITLE 'R\xC3\xA9seau \xE2\x82\xAC' )\n\tVARIABLES u\n");
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "editor");
  auto* page = new EditPage(frame, true, [] { return new wxMenu; });
  ASSERT_TRUE(page->loadfile(folder / "accents.pde"));
  const struct {
    int line, first, last;
    std::string shown;
  } places[] = {{1, 18, 18, ")"},
                {1, 9, 9, "\xC3\xA9"},
                {1, 15, 15, "\xE2\x82\xAC"},
                {2, 2, 10, "VARIABLES"},
                {2, 12, 14, "u"}};
  for (const auto& [line, first, last, shown] : places) {
    page->select_place(line, first, last);
    EXPECT_EQ(to_bytes(page->GetSelectedText()), shown) << line << ":" << first;
  }
  frame->Destroy();
}

// The settings may name a face that this machine lacks (they were written on another one): the
// editor still gets a usable font of the size, weight and slant they give.
TEST(EditorFont, AFaceThatIsMissingKeepsTheRestOfTheChoice) {
  NEED_TOOLKIT();
  const wxFont font = to_font({.size = 13, .weight = 700, .italic = true, .face = "No Such Face"});
  ASSERT_TRUE(font.IsOk());
  EXPECT_EQ(font.GetPointSize(), 13);
  EXPECT_EQ(font.GetNumericWeight(), 700);
  EXPECT_EQ(font.GetStyle(), wxFONTSTYLE_ITALIC);
  // Numbers that no font takes leave the editor's own, as a settings file may hold any.
  for (const char* chapter :
       {"[EDITFONT] 12 1e308 1 \"Sans\"\n", "[EDITFONT] 1e308 400 0 \"\"\n"}) {
    Settings settings;
    ASSERT_EQ(parse_settings(chapter, settings), 0) << chapter;
    ASSERT_TRUE(settings.editor_font) << chapter;
    const wxFont taken = to_font(*settings.editor_font);
    ASSERT_TRUE(taken.IsOk()) << chapter;
    EXPECT_LE(taken.GetNumericWeight(), 1000) << chapter;
    EXPECT_LE(taken.GetPointSize(), 1000) << chapter;
  }
  // A face that is there is taken.
  for (const wxString& face : wxFontEnumerator::GetFacenames()) {
    if (face == default_editor_font().GetFaceName()) continue;
    const wxFont chosen = to_font({.size = 11, .face = to_bytes(face)});
    ASSERT_TRUE(chosen.IsOk()) << face;
    EXPECT_EQ(chosen.GetFaceName(), face);
    break;
  }
}

// The settings reader hands the editors their font through the front end, and the writer takes
// back the font that the editors have, which the preferences may have changed since.
TEST(EditorFont, TheSettingsFileReachesTheEditorsThroughTheFrontEnd) {
  NEED_TOOLKIT();
  GuiFrontEnd windows;
  const FrontEndScope installed{windows};
  const std::optional<EditorFont> before = editor_font_choice();
  const testing_support::ScratchFolder folder;
  folder.write("quorvex7.ini", "[EDITFONT] 13 700 1 \"No Such Face\"\n");
  config::read_config(folder.path() + "/");
  EXPECT_EQ(editor_font_choice(), (EditorFont{13, 700, true, "No Such Face"}));
  EXPECT_EQ(editor_font().GetPointSize(), 13);
  set_editor_font(EditorFont{15, 400, false, ""});
  config::write_config();
  EXPECT_NE(folder.read("quorvex7.ini").find("[EDITFONT] 15 400 0 \"\"\n"), std::string::npos)
      << folder.read("quorvex7.ini");
  set_editor_font(before);
}

// Opening the preferences and applying them unchanged keeps the font the settings hold, though
// this machine shows another in its place.
TEST(EditorFont, PreferencesKeepAFontThatThisMachineCannotShow) {
  NEED_TOOLKIT();
  const std::optional<EditorFont> before = config::current().editor_font;
  for (const EditorFont& stored : {EditorFont{.size = 13, .weight = 700, .face = "No Such Face"},
                                   EditorFont{.size = 12, .weight = 2147483647, .face = ""}}) {
    config::change([&](Settings& settings) { settings.editor_font = stored; });
    Preferences preferences(nullptr, "Preferences", 1);
    EXPECT_FALSE(preferences.changed()) << stored.face;
    preferences.apply();
    EXPECT_EQ(config::current().editor_font, stored) << stored.face;
  }
  config::change([&](Settings& settings) { settings.editor_font = before; });
}

TEST(TextConvert, KeepsEveryByteOfUtf8AndLatin1) {
  const std::string utf8 =
      "/tmp/Gr\xc3\xb6\xc3\x9f"
      "e/heat.pde";
  EXPECT_EQ(to_bytes(to_wx(utf8)), utf8);
  EXPECT_EQ(to_wx(utf8).length(), 19u);
  // Latin-1 is read as such; it comes back as UTF-8.
  EXPECT_EQ(to_bytes(to_wx("Gr\xf6\xdf"
                           "e")),
            "Gr\xc3\xb6\xc3\x9f"
            "e");
}

}  // namespace
}  // namespace quorvex::gui
