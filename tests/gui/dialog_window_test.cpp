#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/weakref.h>

#include <utility>

#include "engine/host/launch_options.h"
#include "gui/base/dialogs.h"
#include "tests/gui/toolkit.h"

namespace quorvex::gui {
namespace {

wxDialog* open_modal_box() {
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* box = dynamic_cast<wxDialog*>(window); box && box->IsModal()) return box;
  return nullptr;
}

// Tasks run inside a modal box, and one of them may delete the page that asked. The box must
// outlive that page, or the toolkit deletes it under its own modal loop.
TEST(DialogWindow, AQuestionOutlivesThePageThatAsksIt) {
  NEED_TOOLKIT();
  auto* frame = new wxFrame(nullptr, wxID_ANY, "owner");
  wxWeakRef<wxPanel> page(new wxPanel(frame));
  frame->Show();
  bool box_survived = false;
  const bool unattended = std::exchange(launch_options().no_dialogs, false);
  wxTheApp->CallAfter([&] {
    wxDialog* box = open_modal_box();
    ASSERT_NE(box, nullptr);
    const wxWeakRef<wxDialog> kept(box);
    page->Destroy();
    box_survived = kept;
    if (kept) kept->EndModal(1);  // Continue
  });
  continuedlg(page, "Question", "Go on?");
  launch_options().no_dialogs = unattended;
  EXPECT_FALSE(page);
  EXPECT_TRUE(box_survived);
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
}

// Unattended, nobody could answer: the questions that wait for a user take their default at once,
// and no box is left open. Any box shown is closed here, so that it fails the test, not hangs it.
TEST(DialogWindow, UnattendedQuestionsTakeTheirDefault) {
  NEED_TOOLKIT();
  ASSERT_TRUE(launch_options().no_dialogs);
  bool box_shown = false;
  const auto close_any_box = [&] {
    if (wxDialog* box = open_modal_box()) {
      box_shown = true;
      box->EndModal(wxID_CANCEL);
    }
  };
  wxTheApp->CallAfter(close_any_box);
  double value = 2.5;
  EXPECT_FALSE(get_double(value, "Input", "A number:"));
  EXPECT_EQ(value, 2.5);
  wxTheApp->CallAfter(close_any_box);
  EXPECT_NO_THROW(continuedlg(nullptr, "Warning", "Go on?"));
  wxTheApp->ProcessPendingEvents();
  EXPECT_FALSE(box_shown);
}

}  // namespace
}  // namespace quorvex::gui
