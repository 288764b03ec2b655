#include "console/console_program.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/identity.h"
#include "baselib/runtime/recovery.h"
#include "console/console_front_end.h"
#include "console/terminal.h"
#include "engine/job/program.h"
#include "graphics/plot_file.h"

namespace quorvex {
namespace {

/// A closed standard stream would be handed out again as one of the job's files, and then be read
/// for answers or written with messages.
void reserve_standard_streams() {
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream)
    if (fcntl(stream, F_GETFD) < 0) open("/dev/null", O_RDWR);
}

/// The job threads may still be running, so nothing is torn down.
[[noreturn]] void give_up(const std::string& message) {
  cprint("%s\n", message.c_str());
  terminal::say("Error: " + message + "\n");
  std::fflush(nullptr);
  std::_Exit(1);
}

/// A drawing or a surface mesh named on this command line is read as a script, which fails at its
/// first line; the window program is the one that turns such a file into a script. A script that
/// merely carries such a name is told nothing: the file is judged by its first line that is
/// neither blank nor an OBJ comment, which in a DXF file is a group code (a whole number) and in
/// an OBJ file a statement of the format.
bool holds_drawing_or_surface(const std::string& path, const std::string& extension) {
  if (extension != ".dxf" && extension != ".obj") return false;
  static const std::set<std::string> obj_statements{"v", "vt", "vn", "vp", "f",      "l",
                                                    "p", "g",  "o",  "s",  "mtllib", "usemtl"};
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream words(line);
    std::string first;
    if (!(words >> first)) continue;
    if (extension == ".dxf") return first.find_first_not_of("0123456789") == std::string::npos;
    if (!first.starts_with('#')) return obj_statements.contains(first);
  }
  return false;
}

/// A plot file opens with the program's name after a 16-bit length, in either byte order.
bool holds_plot_file(const std::string& path) {
  if (plot_file_version(path) == 0) return false;
  const std::string_view name{product_name};
  std::string start(name.size() + 2, '\0');
  std::ifstream file(path, std::ios::binary);
  return file.read(start.data(), static_cast<std::streamsize>(start.size())) &&
         start.substr(2) == name;
}

/// The path as a shell takes it back: quoted when it holds more than letters, digits and
/// `/._-+,:@%=`.
std::string shell_word(const std::string& path) {
  const bool plain = !path.empty() && std::ranges::all_of(path, [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view{"/._-+,:@%="}.find(c) != std::string_view::npos;
  });
  if (plain) return path;
  std::string quoted = "'";
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

/// The line that follows the failure of a file that is not a script, or nothing. `given` is the
/// name as the command line gave it, which the command that the line suggests repeats.
std::string not_a_script(const std::string& path, const std::string& given) {
  std::string extension = std::filesystem::path(path).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string read = path + " was read as a script. quorvex-batch runs scripts only: ";
  if (holds_drawing_or_surface(path, extension))
    return read +
           "the window program makes a script of a DXF drawing or an OBJ surface "
           "(quorvex-gui -S " +
           shell_word(given) +
           "), and a script reads a surface with "
           "BOUNDARIES IMPORT OBJ 'file.obj'.";
  if (holds_plot_file(path))
    return read + "the window program shows a plot file (quorvex-gui " + shell_word(given) + ").";
  return {};
}

}  // namespace

int run_console_program(const std::vector<std::string>& arguments) {
  reserve_standard_streams();
  ConsoleFrontEnd console;
  const FrontEndScope installed{console};
  Program program{{.run_on_open = true, .minimised = true, .exit_when_done = true}, arguments};
  const std::string given = launch_options().path;
  if (!program.find_named_file()) return 1;
  if (!launch_options().run_on_open) return 0;

  try {
    bool succeeded = false;
    const Fault fault =
        run_protected([&] { succeeded = console.run_script(launch_options().path); });
    if (fault) give_up("quorvex::OnRun receives longjmp\n" + fault.trace);
    if (const std::string hint = succeeded ? "" : not_a_script(launch_options().path, given);
        !hint.empty())
      console.warningdlg(product_name, hint);
    return succeeded ? 0 : 1;
  } catch (const RTException& error) {
    give_up("Quorvex::OnRun Caught RTException: " + error.message + "\n" + error.trace);
  } catch (...) {
    give_up(std::string("Unknown exception in Quorvex Main\n") +
            thread_context().trace.traceback());
  }
}

}  // namespace quorvex
