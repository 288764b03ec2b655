#include "baselib/runtime/file_draft.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <system_error>

namespace quorvex {

namespace {

constexpr std::string_view kDraftMark = ".part";
constexpr char kHostMark = '@';

/// This machine's name as drafts carry it; empty when it has none. A character that a file name
/// may not hold, or that would make the name ambiguous, stands as '_'.
const std::string& host_name() {
  static const std::string name = [] {
    char buffer[256] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0) return std::string();
    std::string host(buffer);
    for (char& c : host)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') c = '_';
    return host;
  }();
  return name;
}

}  // namespace

std::string draft_path(const std::string& path) {
  return path + std::string(kDraftMark) + std::to_string(getpid()) + kHostMark + host_name();
}

bool replaceable(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return errno == ENOENT;
  // A file that may not be written keeps that protection: it is opened in place, which fails as
  // a plain open would. One that may, in a folder that takes no new names, is written in place.
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  return S_ISREG(status.st_mode) && access(path.c_str(), W_OK) == 0 &&
         access(folder.c_str(), W_OK) == 0;
}

bool commit_draft(const std::string& draft, const std::string& path) {
  if (std::rename(draft.c_str(), path.c_str()) == 0) return true;
  const int error = errno;
  std::remove(draft.c_str());
  errno = error;
  return false;
}

namespace {

/// Who began a draft: a process number and whether the draft names this host. Drafts written
/// before they carried a host name have none.
struct DraftOwner {
  pid_t process = 0;
  bool host_named = false;
};

/// The owner of a draft of the file named `name` that a process of this host may have begun,
/// or none (process 0) when `entry` is no such draft. The number alone says nothing of a process
/// on another machine.
DraftOwner draft_owner(std::string_view entry, std::string_view name) {
  if (entry.size() <= name.size() + kDraftMark.size() || !entry.starts_with(name)) return {};
  entry.remove_prefix(name.size());
  if (!entry.starts_with(kDraftMark)) return {};
  entry.remove_prefix(kDraftMark.size());
  pid_t owner = 0;
  const auto [end, error] = std::from_chars(entry.data(), entry.data() + entry.size(), owner);
  if (error != std::errc{} || owner <= 0) return {};
  const std::string_view host(end, entry.data() + entry.size() - end);
  if (host.empty()) return {owner, false};
  if (host[0] != kHostMark || host_name().empty() || host.substr(1) != host_name()) return {};
  return {owner, true};
}

/// Whether the process that began a draft has ended. A process that cannot be signalled for want
/// of permission is still running.
bool ended(pid_t owner) { return owner != getpid() && kill(owner, 0) != 0 && errno == ESRCH; }

/// Whether only this machine can write the folder: its file system is one kept on a local disk
/// or in memory. A network or cluster file system, or one this list does not know, may be
/// shared with other hosts.
bool local_folder(const std::filesystem::path& folder) {
  struct statfs status {};
  if (statfs(folder.c_str(), &status) != 0) return false;
  constexpr unsigned long kLocal[] = {EXT4_SUPER_MAGIC,      XFS_SUPER_MAGIC,   BTRFS_SUPER_MAGIC,
                                      F2FS_SUPER_MAGIC,      TMPFS_MAGIC,       RAMFS_MAGIC,
                                      OVERLAYFS_SUPER_MAGIC, MSDOS_SUPER_MAGIC, EXFAT_SUPER_MAGIC,
                                      REISERFS_SUPER_MAGIC};
  const auto type = static_cast<unsigned long>(status.f_type);
  return std::find(std::begin(kLocal), std::end(kLocal), type) != std::end(kLocal);
}

/// A draft that names no host was written by an earlier build. Its process number is only
/// trusted where no other host can have written it, and, since a container on this machine may
/// number its processes apart, only once the draft has been left untouched far longer than any
/// file takes to write.
constexpr auto kUntouchedHostlessDraft = std::chrono::hours(24);

bool stale_hostless_draft(const std::filesystem::directory_entry& entry) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_time_type written = entry.last_write_time(error);
  if (error || fs::file_time_type::clock::now() - written < kUntouchedHostlessDraft) return false;
  return local_folder(entry.path().parent_path());
}

}  // namespace

void remove_stale_drafts(const std::string& path) {
  namespace fs = std::filesystem;
  const int saved = errno;
  const fs::path target(path);
  const std::string name = target.filename().string();
  std::error_code error;
  fs::directory_iterator entries(target.has_parent_path() ? target.parent_path() : fs::path("."),
                                 error);
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const std::string entry = entries->path().filename().string();
    const DraftOwner owner = draft_owner(entry, name);
    if (owner.process == 0 || !ended(owner.process)) continue;
    if (!owner.host_named && !stale_hostless_draft(*entries)) continue;
    // Only a plain file can be a draft; a link of that name is someone else's.
    std::error_code kind;
    if (fs::is_regular_file(entries->symlink_status(kind)) && !kind)
      fs::remove(entries->path(), kind);
  }
  errno = saved;
}

std::string writing_name(const std::string& path) {
  if (!path.empty()) remove_stale_drafts(path);
  if (!replaceable(path)) return path;
  // A name that its folder holds may be too long for it once it carries the draft's marks: such a
  // file is written where it is rather than not at all.
  const std::string draft = draft_path(path);
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
  const std::size_t name = draft.size() - (slash == std::string::npos ? 0 : slash + 1);
  return name <= static_cast<std::size_t>(longest > 0 ? longest : NAME_MAX) ? draft : path;
}

bool finish_writing(const std::string& written_as, const std::string& path, bool whole) {
  if (written_as == path) return whole;
  if (whole) return commit_draft(written_as, path);
  const int error = errno;
  std::remove(written_as.c_str());
  errno = error;
  return false;
}

std::FILE* open_output(const std::string& name, const char* mode) {
  const bool append = mode[0] == 'a';
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (append ? O_APPEND : O_TRUNC);
  const int fd = open(name.c_str(), flags, 0666);
  if (fd < 0) return nullptr;
  // Waiting matters again once the file is open: a full pipe must hold the writer, not fail it.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = fdopen(fd, append ? "a" : "w");
  if (!file) {
    const int error = errno;
    close(fd);
    errno = error;
  }
  return file;
}

}  // namespace quorvex
