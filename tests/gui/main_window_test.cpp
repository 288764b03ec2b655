#include <gtest/gtest.h>
#include <wx/display.h>

#include <string>

#include "engine/host/settings.h"
#include "gui/shell/main_window.h"
#include "tests/gui/toolkit.h"

namespace quorvex::gui {
namespace {

// A settings file may remember the frame anywhere and at any size; the frame still opens where
// it can be seen, no larger than its display.
TEST(MainWindowPlace, ARememberedFrameOpensOnADisplay) {
  NEED_TOOLKIT();
  const wxRect screen = wxDisplay(0u).GetGeometry();
  const wxRect area(5, 6, 300, 200);
  const struct {
    const char* chapters;
    wxRect opens;
  } cases[] = {
      {"[WINDOW] 10 20 640 480", {10, 20, 640, 480}},
      {"[REMEMBERWINDOW] 0\n[WINDOW] 10 20 640 480", area},
      {"[WINDOW] 10 1e308 640 480", area},
      {"[WINDOW] 2147483647 20 640 480", area},
      {"[WINDOW] 10 20 2147483647 2147483647", {10, 20, screen.width, screen.height}},
  };
  for (const auto& c : cases) {
    Settings settings;
    ASSERT_EQ(parse_settings(std::string(c.chapters) + "\n", settings), 0) << c.chapters;
    EXPECT_EQ(opening_rect(settings, area), c.opens) << c.chapters;
  }
}

}  // namespace
}  // namespace quorvex::gui
