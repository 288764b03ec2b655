#include "engine/host/settings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <utility>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/file_draft.h"
#include "baselib/runtime/platform.h"
#include "baselib/runtime/thread_context.h"
#include "engine/host/launch_options.h"

namespace quorvex {
namespace {

constexpr int kSyntaxError = 0xffff;

struct Corrupt {
  int code;
};

struct Chapter {
  std::string key;
  std::string shape;  ///< 'n' for each number and 's' for each string, in order
  std::vector<int> numbers;
  std::vector<std::string> strings;
};

class ChapterReader {
 public:
  explicit ChapterReader(std::string_view text) : rest_(text) {}

  bool next(Chapter& chapter) {
    if (!peek()) return false;
    chapter = {};
    expect('[');
    if (!starts_word(peek())) throw Corrupt{kSyntaxError};
    chapter.key = upper_case(take_while([](int c) { return starts_word(c) || std::isdigit(c); }));
    expect(']');
    for (int c; (c = peek()) && c != '[';) {
      chapter.shape += c == '"' ? 's' : 'n';
      if (c == '"') {
        chapter.strings.push_back(quoted());
      } else {
        chapter.numbers.push_back(number());
      }
    }
    return true;
  }

 private:
  static bool starts_word(int c) { return std::isalpha(c) || c == '_'; }

  template <class Accept>
  std::string_view take_while(Accept accept) {
    std::size_t n = 0;
    while (n < rest_.size() && accept(static_cast<unsigned char>(rest_[n]))) ++n;
    return std::exchange(rest_, rest_.substr(n)).substr(0, n);
  }

  /// The first character of the next token; 0 at the end.
  int peek() {
    take_while([](int c) { return std::isspace(c); });
    if (rest_.empty()) return 0;
    const int c = static_cast<unsigned char>(rest_[0]);
    if (starts_word(c) || std::isdigit(c) || c == '[' || c == ']' || c == '-' || c == '"') return c;
    throw Corrupt{c ? c : kSyntaxError};
  }

  void expect(char c) {
    if (peek() != c) throw Corrupt{kSyntaxError};
    rest_.remove_prefix(1);
  }

  std::string quoted() {
    expect('"');
    std::string text{take_while([](int c) { return c != '"'; })};
    expect('"');
    return text;
  }

  int number() {
    const bool negative = peek() == '-';
    if (negative) expect('-');
    if (!std::isdigit(peek())) throw Corrupt{kSyntaxError};
    double value = 0;
    rest_.remove_prefix(std::from_chars(rest_.begin(), rest_.end(), value).ptr - rest_.begin());
    return static_cast<int>(std::min(value, 2147483647.0)) * (negative ? -1 : 1);
  }

  std::string_view rest_;
};

std::array<int, 4> clamped_window(const int* w) {
  return {std::max(w[0], 0), std::max(w[1], 0), std::max(w[2], 200), std::max(w[3], 200)};
}

void apply_chapter(const Chapter& chapter, Settings& s) {
  const auto& n = chapter.numbers;
  const auto is = [&](const char* key, const std::string& shape) {
    if (chapter.key == key && chapter.shape != shape) throw Corrupt{kSyntaxError};
    return chapter.key == key;
  };
  if (is("ATAN2", "")) s.atan2_notice_shown = true;
  if (is("TRANSFERMESHTIME", "")) s.transfermeshtime_notice_shown = true;
  if (is("CONSOLIDATE_OUTPUT", "n")) s.consolidate_output = n[0] != 0;
  if (is("AUTOLOADMESH", "n")) s.autoloadmesh = n[0] != 0;
  if (is("AUTOTRANSFER", "n")) s.autotransfer = n[0] != 0;
  if (is("REMEMBERWINDOW", "n")) s.remember_window = n[0] != 0;
  if (is("THREADS", "n")) s.threads = n[0];
  if (is("DEFAULTORDER", "n")) s.default_order = n[0];
  if (is("DIR", "s")) s.last_folder = chapter.strings[0];
  if (is("WINDOW", "nnnn")) s.window = clamped_window(n.data());
  if (is("FLAGS", std::string(std::max<std::size_t>(n.size(), 1), 'n'))) s.flags = n[0];
  if (is("EDITFONT", "nnns") && n[0] > 0)
    s.editor_font = EditorFont{n[0], n[1], n[2] != 0, chapter.strings[0]};
  if (is("EDITCOLORS", std::string(12, 'n'))) {
    auto& colours = s.editor_colours.emplace();
    for (int i = 0; i < 12; ++i) colours[i / 3][i % 3] = n[i] & 0xff;
  }
  if (is("RECENTFILES", "n" + std::string(chapter.strings.size(), 's')))
    for (const std::string& path : chapter.strings) s.push_recent(path, true);
}

/// The file has no way to write a quote within a string.
bool quotable(const std::string& text) { return text.find('"') == std::string::npos; }

std::mutex settings_mutex;
Settings settings;
std::string settings_path;
/// A settings file that cannot be written is reported once, not at every later write of the run.
bool unwritable_told = false;

void log_problem(const std::string& text) {
  cprint("%s", text.c_str());
  if (thread_context().out != debug_file()) print_to(thread_context().out, "%s", text.c_str());
}

}  // namespace

void Settings::push_recent(std::string path, bool allow_duplicates) {
  recent_files.push(std::move(path), allow_duplicates);
}

std::vector<std::string> Settings::recent_paths() const {
  std::vector<std::string> paths;
  for (int k = recent_files.length(); k >= 1; --k) paths.push_back(recent_files.recent(k).str());
  return paths;
}

int parse_settings(std::string_view text, Settings& into) {
  try {
    ChapterReader reader{text};
    for (Chapter chapter; reader.next(chapter);) apply_chapter(chapter, into);
    return 0;
  } catch (const Corrupt& fault) {
    return fault.code;
  }
}

std::string settings_text(const Settings& s) {
  std::string text;
  if (s.atan2_notice_shown) text += "[ATAN2]\n";
  if (s.transfermeshtime_notice_shown) text += "[TRANSFERMESHTIME]\n";
  text += format_text("[CONSOLIDATE_OUTPUT] %d\n", s.consolidate_output);
  if (const auto& font = s.editor_font; font && quotable(font->face))
    text += format_text("[EDITFONT] %d %d %d \"%s\"\n", font->size, font->weight, font->italic,
                        font->face.c_str());
  if (s.editor_colours) {
    text += "[EDITCOLORS]\n";
    for (const auto& [r, g, b] : *s.editor_colours) text += format_text("  %d %d %d\n", r, g, b);
  }
  text += format_text("[THREADS] %d\n[DEFAULTORDER] %d\n", s.threads, s.default_order);
  const auto [x, y, width, height] = clamped_window(s.window.data());
  text += format_text("[REMEMBERWINDOW] %d\n[WINDOW] %d %d %d %d\n", s.remember_window, x, y, width,
                      height);
  if (!s.last_folder.empty() && quotable(s.last_folder))
    text += "[DIR] \"" + s.last_folder + "\"\n";
  text += format_text("[AUTOLOADMESH] %d\n[AUTOTRANSFER] %d\n", s.autoloadmesh, s.autotransfer);
  text += format_text("[RECENTFILES] %d\n", Settings::kRecentCapacity);
  for (const std::string& path : s.recent_paths())
    if (quotable(path)) text += '"' + path + "\"\n";
  if (s.flags > 0) text += format_text("[FLAGS] %d\n", s.flags);
  return text;
}

Settings config::current() {
  const std::lock_guard lock{settings_mutex};
  return settings;
}

void config::change(const std::function<void(Settings&)>& edit) {
  const std::lock_guard lock{settings_mutex};
  edit(settings);
}

void config::read_config(const std::string& user_folder) {
  if (launch_options().no_settings_file) return;
  const std::string path = user_folder + "quorvex7.ini";
  // A device or a pipe in its place could hold the program forever.
  std::ifstream file;
  if (platform::is_plain_file(path)) file.open(path);
  if (!file.is_open()) log_problem("Can't Open " + path + "\n");
  std::string text;
  for (std::string line; std::getline(file, line);) text += line + '\n';
  Settings read;
  const int fault = parse_settings(text, read);
  {
    const std::lock_guard lock{settings_mutex};
    settings = read;
    settings_path = path;
  }
  if (read.editor_font) front_end().set_editor_font(*read.editor_font);
  if (!fault) return;
  const std::string message = format_text(
      "Preference File \"%s\" is Corrupt (err=%x).\nIt will be discarded.", path.c_str(), fault);
  log_problem(message + "\n");
  front_end().warningdlg("Error", message);
  write_config();
}

void config::write_config() {
  if (launch_options().no_settings_file) return;
  const std::optional<EditorFont> font = front_end().editor_font();
  std::unique_lock lock{settings_mutex};
  const std::string path = settings_path;
  if (path.empty()) return;
  if (settings.editor_font && font) settings.editor_font = font;

  // Another process may be reading the file: it must never see half of it.
  const std::string written_as = writing_name(path);
  const std::string text = settings_text(settings);
  std::FILE* file = open_output(written_as, "w");
  bool whole = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (file) whole = std::fclose(file) == 0 && whole;
  if (finish_writing(written_as, path, whole)) {
    unwritable_told = false;
    return;
  }
  const int error = errno;
  if (std::exchange(unwritable_told, true)) return;
  lock.unlock();
  const std::string reason = error ? std::string(" (") + std::strerror(error) + ")" : "";
  front_end().warningdlg("", "Create failed: " + path + reason + "\n");
}

bool config::first_notice(bool Settings::*shown) {
  bool first = false;
  change([&](Settings& s) { first = !std::exchange(s.*shown, true); });
  if (first) write_config();
  return first;
}

}  // namespace quorvex
