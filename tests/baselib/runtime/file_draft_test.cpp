#include "baselib/runtime/file_draft.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "tests/support/scratch_folder.h"

namespace quorvex {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;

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
  // A name as long as the folder takes leaves no room for a draft's marks: written in place.
  const fs::path longest = folder / (std::string(251, 'n') + ".tbl");
  EXPECT_EQ(writing_name(longest.string()), longest.string());
  std::ofstream(writing_name(longest.string())) << "whole";
  EXPECT_TRUE(finish_writing(longest.string(), longest.string(), true));
  EXPECT_EQ(read_file(longest), "whole");
  EXPECT_EQ(draft_path(plain.string()).rfind(plain.string() + ".part", 0), 0u)
      << "beside the file, so that the rename stays on one file system";
}

TEST_F(Drafts, AFinishedDraftTakesTheNameAndAFailedOneLeavesNothingBehind) {
  const fs::path target = folder / "field.xfr";
  std::ofstream(target) << "old";
  const std::string draft = draft_path(target.string());
  std::ofstream(draft) << "new";
  ASSERT_TRUE(commit_draft(draft, target.string()));
  EXPECT_EQ(read_file(target), "new");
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
  EXPECT_EQ(read_file(target), "new");
  EXPECT_FALSE(fs::exists(draft));
}

/// The number of a process that has ended.
pid_t ended_process() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

TEST_F(Drafts, TheNextWriteRemovesOnlyTheStaleDraftsOfItsOwnFile) {
  const fs::path target = folder / "field.tbl";
  const std::string dead = std::to_string(ended_process());
  const std::string alive = std::to_string(getppid());
  // What follows the process number in this host's drafts.
  const std::string own = draft_path("f");
  const std::string here = own.substr(own.find('@'));
  ASSERT_GT(here.size(), 1u) << own;
  const auto draft = [&](const std::string& name, const std::string& owner) {
    const fs::path path = folder / (name + ".part" + owner);
    std::ofstream(path) << "half";
    return path;
  };
  const fs::path stale = draft("field.tbl", dead + here);
  const fs::path running = draft("field.tbl", alive + here);
  const fs::path other_file = draft("other.tbl", dead + here);
  const fs::path longer_name = draft("field.tbl2", dead + here);
  const fs::path not_a_number = draft("field.tbl", dead + "x" + here);
  // The process number of a draft written on another machine says nothing of it here.
  const fs::path other_host = draft("field.tbl", dead + here + "x");
  const fs::path another_host = draft("field.tbl", dead + "@elsewhere");
  // Earlier builds named no host: such a draft is trusted only in a folder of this machine
  // alone, and once it has lain untouched for long.
  const fs::path no_host = draft("field.tbl", dead);
  const fs::path old_no_host = draft("field.tbl", std::to_string(ended_process()));
  const fs::path old_no_host_running = draft("field.tbl", alive);
  const fs::path old_no_host_number = draft("field.tbl", dead + "x");
  for (const fs::path& path : {old_no_host, old_no_host_running, old_no_host_number})
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(25));
  const fs::path keep = folder / "field.tbl.partial";
  std::ofstream(keep) << "mine";
  const fs::path link = folder / ("field.tbl.part" + std::to_string(ended_process()) + here);
  fs::create_symlink(keep, link);

  EXPECT_EQ(writing_name(target.string()), draft_path(target.string()));
  EXPECT_FALSE(fs::exists(stale)) << "left by a process that ended";
  for (const fs::path& path :
       {running, other_file, longer_name, not_a_number, other_host, another_host, no_host,
        old_no_host_running, old_no_host_number, keep})
    EXPECT_TRUE(fs::exists(path)) << path;
  struct statfs where {};
  ASSERT_EQ(statfs(folder.c_str(), &where), 0);
  // The file systems that temporary folders and containers commonly use are local ones.
  const auto type = static_cast<unsigned long>(where.f_type);
  if (type == EXT4_SUPER_MAGIC || type == TMPFS_MAGIC || type == XFS_SUPER_MAGIC ||
      type == BTRFS_SUPER_MAGIC || type == OVERLAYFS_SUPER_MAGIC) {
    EXPECT_FALSE(fs::exists(old_no_host)) << "left long ago by an ended process of this machine";
  }
  EXPECT_TRUE(fs::is_symlink(link)) << "only plain files are drafts";
  EXPECT_EQ(read_file(keep), "mine");

  // A target that is written in place still clears its stale drafts.
  const fs::path stale_again = draft("field.tbl", dead + here);
  const fs::path in_place = folder / "field.tbl";
  fs::create_symlink(keep, in_place);
  EXPECT_EQ(writing_name(in_place.string()), in_place.string());
  EXPECT_FALSE(fs::exists(stale_again));
}

// A pipe that no program reads would hold a writer forever: it is refused at once. One that is
// read takes the text, as any file does.
TEST_F(Drafts, AnOutputPipeWithoutAReaderIsRefusedAtOnce) {
  const fs::path pipe = folder / "mesh.xfr";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  errno = 0;
  EXPECT_EQ(open_output(pipe.string(), "w"), nullptr);
  EXPECT_EQ(errno, ENXIO);

  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::FILE* file = open_output(pipe.string(), "w");
  ASSERT_NE(file, nullptr);
  EXPECT_GE(std::fputs("whole", file), 0);
  EXPECT_EQ(std::fclose(file), 0);
  char text[8] = {};
  EXPECT_EQ(read(reader, text, sizeof text), 5);
  EXPECT_STREQ(text, "whole");
  close(reader);

  const fs::path plain = folder / "plain.txt";
  std::ofstream(plain) << "earlier text";
  for (const char* mode : {"w", "a"}) {
    file = open_output(plain.string(), mode);
    ASSERT_NE(file, nullptr);
    std::fputs("new", file);
    std::fclose(file);
  }
  EXPECT_EQ(read_file(plain), "newnew") << "truncated, then appended to";
}

}  // namespace
}  // namespace quorvex
