#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "baselib/runtime/debug_log.h"
#include "gui/shell/toolkit_log.h"

namespace quorvex::gui {
namespace {

std::string contents(FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

TEST(ToolkitLog, WarningsOfTheToolkitReachTheDebugLog) {
  using Log = void (*)(const char*, int, const char*, ...);
  const auto g_log = reinterpret_cast<Log>(dlsym(RTLD_DEFAULT, "g_log"));
  ASSERT_NE(g_log, nullptr) << "the toolkit's GLib is not in the process";
  FILE* log = std::tmpfile();
  FILE* const kept = debug_file();
  set_debug_file(log, true);
  install_toolkit_log();
  install_toolkit_log();
  constexpr int kWarning = 16, kCritical = 8;
  g_log("Gtk", kWarning, "%s", "a widget without a parent");
  g_log("Gdk", kCritical, "%s", "a window that has gone");
  set_debug_file(kept, true);
  const std::string text = contents(log);
  std::fclose(log);
  EXPECT_NE(text.find("GLib error a widget without a parent Thread"), std::string::npos) << text;
  EXPECT_NE(text.find("GLib error a window that has gone Thread"), std::string::npos) << text;
}

}  // namespace
}  // namespace quorvex::gui
