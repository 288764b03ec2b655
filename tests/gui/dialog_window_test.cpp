#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/weakref.h>

#include "gui/shell/dialogs.h"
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
  wxTheApp->CallAfter([&] {
    wxDialog* box = open_modal_box();
    ASSERT_NE(box, nullptr);
    const wxWeakRef<wxDialog> kept(box);
    page->Destroy();
    box_survived = kept;
    if (kept) kept->EndModal(1);  // Continue
  });
  continuedlg(page, "Question", "Go on?");
  EXPECT_FALSE(page);
  EXPECT_TRUE(box_survived);
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
}

}  // namespace
}  // namespace quorvex::gui
