#include "baselib/runtime/bfilio.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "baselib/runtime/platform.h"
#include "tests/support/captured_log.h"

namespace quorvex {
namespace {

using namespace testing_support;
using namespace std::string_literals;

class BufferedFile : public testing::Test {
 protected:
  ~BufferedFile() override { std::remove(path.c_str()); }

  CapturedLog captured;
  const std::string path = testing::TempDir() + "bfilio_" + std::to_string(getpid());
  bfilio file;
};

TEST_F(BufferedFile, RoundTripsNumbersAndStringsInEitherByteOrder) {
  file.openput(5, path);
  file.putint(0);
  file.set_swap(1);
  file.putint(1);
  file.putdouble(2.5);
  file.putstring(std::string(70000, 'x'));
  file.putshort(-2);
  file.putat(0, "abcd", 4);
  EXPECT_EQ(file.tell(), 16 + 2 + 65535 + 2);
  file.closeput();

  ASSERT_TRUE(file.openget(7, path));
  std::string head(16, ' ');
  file.getbytes(head.data(), 16);
  EXPECT_EQ(head, "abcd\0\0\0\1\x40\4\0\0\0\0\0\0"s);
  EXPECT_EQ(file.tell(), 16);
  file.set_swap(1);
  BString text;
  file.getstring(text);
  EXPECT_EQ(text.length(), 65535);
  EXPECT_EQ(file.getshort(), -2);
  EXPECT_FALSE(file.is_eof());
  EXPECT_EQ(file.getbyte(), 0);
  EXPECT_EQ(file.getbyte(), 26);
  file.seek(8);
  EXPECT_EQ(file.getdouble(), 2.5);
}

TEST_F(BufferedFile, SplitsLinesAlikeForEveryBufferSize) {
  const std::string long_line(100000, 'y'), escaped = "e\1\r\n\0\x1a\r\n78f"s;
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"a\r\nb\rc\0d\n"s, {"a", "b", "c", "d", ""}},
      {"a\r", {"a", ""}},
      {"a\x1a\nnever", {"a"}},
      {escaped + "\n" + long_line, {escaped, long_line}},
      {"", {""}},
  };
  for (const auto& [contents, expected] : cases) {
    file.openput(4096, path);
    file.puttext(contents);
    file.closeput();
    for (int buffer_size : {2, 3, 32768}) {
      file.openget(buffer_size, path);
      file.set_escape(1);
      std::vector<std::string> lines;
      for (BString line; !file.is_eof(); lines.push_back(line)) file.getline(line);
      file.closeget();
      EXPECT_EQ(lines, expected);
    }
  }
}

TEST_F(BufferedFile, ReportsFailuresAndReturnsItsBuffer) {
  AllocCounter bytes = 0;
  thread_context().alloc_counter = &bytes;
  EXPECT_FALSE(file.openget(64, path));
  EXPECT_EQ(file.error_text(), "No such file or directory");
  EXPECT_TRUE(raised_by([&] { file.openput(64, path + "/x"); }).message.starts_with("Create: "));

  file.openput(4, "/dev/full");
  EXPECT_EQ(raised_by([&] { file.getbyte(); }).message, "Illegal file state (2)");
  EXPECT_EQ(raised_by([&] { file.putdouble(1); }).sys_errno, ENOSPC);
  EXPECT_EQ(raised_by([&] { file.closeput(); }).message,
            "Close: /dev/full\nNo space left on device");
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(bytes, 0);
  thread_context().alloc_counter = nullptr;
}

// A device or a pipe in place of an input might never end, or, a pipe that no program writes,
// never begin: only plain files are read, and asking does not wait on a pipe.
TEST(Platform, OnlyPlainFilesAreRead) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(testing::TempDir()) / ("plain_" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "plain.txt") << "text";
  fs::create_symlink(folder / "plain.txt", folder / "to_plain");
  fs::create_symlink("/dev/zero", folder / "to_zero");
  ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
  const struct {
    fs::path path;
    bool plain;
  } cases[] = {{folder / "plain.txt", true}, {folder / "to_plain", true},
               {folder / "to_zero", false},  {"/dev/zero", false},
               {folder / "pipe", false},     {folder, false},
               {folder / "missing", false}};
  for (const auto& [path, plain] : cases) {
    EXPECT_EQ(platform::is_plain_file(path.string()), plain) << path;
    bfilio file;
    EXPECT_EQ(file.openget(64, path.string()), plain) << path;
    if (!plain && fs::exists(path) && !fs::is_directory(path)) {
      EXPECT_EQ(file.error_text(), "not a plain file") << path;
    }
    if (plain) {
      EXPECT_EQ(file.getbyte(), 't') << "reads as before once open";
    }
  }
  fs::remove_all(folder);
}

TEST(Platform, FoldersEndInASlash) {
  EXPECT_TRUE(platform::is_file(platform::exe_dir() + "runtime_test"));
  EXPECT_TRUE(platform::get_cwd().ends_with('/'));
  EXPECT_FALSE(platform::is_file(platform::get_cwd()));
}

}  // namespace
}  // namespace quorvex
