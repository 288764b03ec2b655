#include "baselib/runtime/file_draft.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quorvex {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
  std::ostringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

class Drafts : public testing::Test {
 protected:
  Drafts() { fs::create_directories(folder); }
  ~Drafts() override { fs::remove_all(folder); }

  const fs::path folder = fs::path(testing::TempDir()) / ("drafts_" + std::to_string(getpid()));
};

TEST_F(Drafts, ReplaceOnlyPlainFilesAndMissingOnes) {
  const fs::path plain = folder / "plain.tbl", link = folder / "link.tbl";
  std::ofstream(plain) << "old";
  fs::create_symlink(plain, link);
  EXPECT_TRUE(replaceable(plain.string()));
  EXPECT_TRUE(replaceable((folder / "missing.tbl").string()));
  EXPECT_FALSE(replaceable(link.string())) << "renaming would put a plain file for the link";
  EXPECT_FALSE(replaceable("/dev/null"));
  EXPECT_FALSE(replaceable(folder.string()));
  EXPECT_EQ(writing_name(link.string()), link.string());
  EXPECT_EQ(writing_name(plain.string()), draft_path(plain.string()));
  EXPECT_EQ(draft_path(plain.string()).rfind(plain.string() + ".part", 0), 0u)
      << "beside the file, so that the rename stays on one file system";
}

TEST_F(Drafts, AFinishedDraftTakesTheNameAndAFailedOneLeavesNothingBehind) {
  const fs::path target = folder / "field.xfr";
  std::ofstream(target) << "old";
  const std::string draft = draft_path(target.string());
  std::ofstream(draft) << "new";
  ASSERT_TRUE(commit_draft(draft, target.string()));
  EXPECT_EQ(contents(target), "new");
  EXPECT_FALSE(fs::exists(draft));

  // A folder in the way cannot be renamed over.
  const fs::path blocked = folder / "blocked";
  fs::create_directories(blocked / "inside");
  std::ofstream(draft) << "newer";
  errno = 0;
  EXPECT_FALSE(commit_draft(draft, blocked.string()));
  EXPECT_NE(errno, 0);
  EXPECT_FALSE(fs::exists(draft));
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));

  // A draft that did not get all its text is dropped, and the file before it stays.
  std::ofstream(draft) << "half";
  EXPECT_FALSE(finish_writing(draft, target.string(), false));
  EXPECT_EQ(contents(target), "new");
  EXPECT_FALSE(fs::exists(draft));
}

}  // namespace
}  // namespace quorvex
