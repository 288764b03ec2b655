#include "baselib/runtime/file_draft.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace quorvex {

std::string draft_path(const std::string& path) {
  return path + ".part" + std::to_string(getpid());
}

bool replaceable(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return errno == ENOENT;
  // A file that may not be written keeps that protection: opening it in place fails as before.
  // One that may, in a folder that takes no new names, is written in place as before.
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

std::string writing_name(const std::string& path) {
  return replaceable(path) ? draft_path(path) : path;
}

bool finish_writing(const std::string& written_as, const std::string& path, bool whole) {
  if (written_as == path) return whole;
  if (whole) return commit_draft(written_as, path);
  const int error = errno;
  std::remove(written_as.c_str());
  errno = error;
  return false;
}

}  // namespace quorvex
