#include "baselib/runtime/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>

#include "baselib/runtime/debug_log.h"

namespace quorvex::platform {
namespace {

std::string as_folder(TextRef path) {
  return path.empty() || path.ends_with('/') ? path.str() : path.str() + '/';
}

[[noreturn]] void give_up(const char* message) {
  std::fputs(message, stderr);
  std::exit(1);
}

}  // namespace

int error_number() { return errno; }
std::string error_text() { return std::generic_category().message(errno); }

void show_open_files(TextRef label) {
  cprint("\n%s\n", label.str().c_str());
  std::printf("%s\n", label.str().c_str());
  std::fflush(stdout);
  if (std::system(format_text("lsof -p %d | tail -n 1", getpid()).c_str()) != 0)
    cprint("Cannot list the open files\n");
}

std::string get_cwd() {
  char path[PATH_MAX];
  return as_folder(getcwd(path, sizeof path));
}

std::string exe_dir() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length < 0) give_up("Error resolving symlink /proc/self/exe.\n");
  if (length >= PATH_MAX) give_up("Path too long. Truncated.\n");
  const std::string_view program(path, length);
  return std::string(program.substr(0, program.rfind('/') + 1));
}

std::string home_dir() { return as_folder(std::getenv("HOME")); }

std::string make_user_dir(TextRef name) {
  const std::string folder = home_dir() + name.str();
  mkdir(folder.c_str(), 0755);
  return as_folder(folder);
}

int change_dir(TextRef path) { return chdir(path.str().c_str()); }

bool stat_file(TextRef name, bool& owner_writable, bool& is_directory, std::int64_t& size) {
  struct stat status;
  if (stat(name.str().c_str(), &status) != 0) return false;
  owner_writable = status.st_mode & S_IWUSR;
  is_directory = S_ISDIR(status.st_mode);
  size = status.st_size;
  return true;
}

bool is_file(TextRef name) {
  bool writable = false, folder = false;
  std::int64_t size = 0;
  return stat_file(name, writable, folder, size) && !folder;
}

bool is_plain_file(TextRef name) {
  struct stat status;
  return stat(name.str().c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool key_pressed() {
  termios saved{};
  const pid_t foreground = tcgetpgrp(STDIN_FILENO);
  // Touching the terminal would suspend a run that was sent to the background.
  if (foreground > 0 && foreground != getpgrp()) return false;
  const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios raw = saved;
    raw.c_lflag &= ~(ICANON | ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  const int mode = fcntl(STDIN_FILENO, F_GETFL);
  fcntl(STDIN_FILENO, F_SETFL, mode | O_NONBLOCK);
  const int c = std::getchar();
  fcntl(STDIN_FILENO, F_SETFL, mode);
  if (terminal) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  std::clearerr(stdin);
  return c != EOF && std::ungetc(c, stdin) != EOF;
}

}  // namespace quorvex::platform
