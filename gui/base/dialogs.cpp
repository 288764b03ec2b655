#include "gui/base/dialogs.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/numdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/identity.h"
#include "baselib/runtime/mutex.h"
#include "baselib/runtime/thread_context.h"
#include "engine/host/launch_options.h"
#include "engine/host/task_list.h"
#include "gui/base/text_convert.h"
#include "gui/base/top_windows.h"

namespace quorvex::gui {
namespace {

constexpr std::array<int, 3> kButtonIds = {wxID_YES, wxID_NO, wxID_CANCEL};

class Box;

/// One question, on the stack of the thread that asks it.
struct Request {
  std::string caption;
  std::string message;
  std::array<std::string, 3> labels;
  BoxStyle style = BoxStyle::information;
  bool centred_on_parent = false;
  wxWindow* parent = nullptr;
  int thread_number = 0;

  int result = 0;
  Semaphore answered;
  std::atomic<bool> posted = false;
  Box* window = nullptr;  ///< main thread only

  /// However the box goes, the waiting thread is released exactly once.
  void answer(int code) {
    if (posted.exchange(true)) return;
    result = code;
    answered.post();
  }
};

/// Boxes open for engine threads. Main thread only.
std::vector<Request*>& open_requests() {
  static std::vector<Request*> requests;
  return requests;
}

wxArtID art_of(BoxStyle style) {
  switch (style) {
    case BoxStyle::warning: return wxART_WARNING;
    case BoxStyle::question: return wxART_QUESTION;
    case BoxStyle::error: return wxART_ERROR;
    default: return wxART_INFORMATION;
  }
}

class Box : public wxDialog {
 public:
  Box(Request& request, bool modal)
      : wxDialog(request.parent, wxID_ANY, to_wx(request.caption), wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE, "dialog"),
        request_(&request),
        modal_(modal) {
    if (!modal) request.window = this;
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticBitmap(this, wxID_ANY,
                                wxArtProvider::GetBitmap(art_of(request.style), wxART_MESSAGE_BOX)),
             0, wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(new wxStaticText(this, wxID_ANY, to_wx(request.message)), 0,
             wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    for (int i = 0; i < 3; ++i) {
      if (request.labels[i].empty()) continue;
      auto* button = new wxButton(this, kButtonIds[i], to_wx(request.labels[i]));
      button->SetMinSize(wxSize(100, 30));
      buttons->Add(button, 0, wxALL, 5);
      button->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) { finish(i + 1); });
      if (i == 0) button->SetDefault();
    }
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(top, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    SetSizerAndFit(column);
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
      if (event.GetKeyCode() == WXK_ESCAPE)
        finish(kBoxClosed);
      else
        event.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { finish(kBoxClosed); });
    if (request.centred_on_parent && request.parent)
      CentreOnParent();
    else
      CentreOnScreen();
  }

  ~Box() override {
    if (!modal_ && request_) {
      request_->window = nullptr;
      request_->answer(kBoxClosed);
    }
  }

  /// The request has been answered and is about to end; the window has no one to tell.
  void detach() { request_ = nullptr; }

 private:
  void finish(int code) {
    if (modal_) {
      EndModal(code);
    } else if (request_) {
      request_->answer(code);
      Hide();
    }
  }

  Request* request_;
  bool modal_;
};

int run_dialog(Request& request) {
  hide_about();
  if (is_thread(kGuiThread)) {
    // Tasks run inside the modal loop and may delete the page that asks; a box owned by the page
    // would be deleted under its own loop. The page's top window holds it instead.
    request.parent = request.parent ? wxGetTopLevelParent(request.parent) : main_frame();
    Box box(request, true);
    const int code = box.ShowModal();
    request.result = code >= kFirstButton && code <= kBoxClosed ? code : kBoxClosed;
    return request.result;
  }
  request.thread_number = thread_number();
  if (!task_list().run(TaskCode::dialog, TaskArgs{.p1 = &request})) return kBoxClosed;
  request.answered.wait();
  task_list().run(TaskCode::closedialog, TaskArgs{.p1 = &request});
  return request.result;
}

int ask(wxWindow* parent, Text caption, Text message, BoxStyle style, bool centred,
        std::array<std::string, 3> labels) {
  Request request;
  request.caption = caption.empty() ? std::string(product_name) : caption;
  request.message = message;
  request.labels = std::move(labels);
  request.style = style;
  request.centred_on_parent = centred;
  request.parent = parent;
  return run_dialog(request);
}

}  // namespace

void show_box_task(const TaskArgs& args) {
  Request& request = *static_cast<Request*>(args.p1);
  if (!request.parent) request.parent = main_frame();
  open_requests().push_back(&request);
  (new Box(request, false))->Show();
}

void close_box_task(const TaskArgs& args) {
  Request& request = *static_cast<Request*>(args.p1);
  std::erase(open_requests(), &request);
  if (request.window) {
    request.window->detach();
    request.window->Destroy();
    request.window = nullptr;
  }
}

void say_unboxed(Text kind, Text caption, Text message) {
  if (!launch_options().no_dialogs) return;
  std::fprintf(stderr, "%s: %s: %s\n", kind.c_str(),
               (caption.empty() ? std::string(product_name) : caption).c_str(), message.c_str());
  std::fflush(stderr);
}

void okdlg(wxWindow* parent, Text caption, Text message, BoxStyle style, bool centred) {
  if (launch_options().no_dialogs) return;
  ask(parent, caption, message, style, centred, {"OK", "", ""});
}

void warningdlg(wxWindow* parent, Text caption, Text message, bool centred) {
  okdlg(parent, caption, message, BoxStyle::warning, centred);
}

void errordlg(wxWindow* parent, Text caption, Text message, bool centred) {
  okdlg(parent, caption, message, BoxStyle::error, centred);
}

bool confirmdlg(wxWindow* parent, Text caption, Text message, DefaultAnswer answer, BoxStyle style,
                bool centred) {
  if (launch_options().no_dialogs) return answer.yes;
  return ask(parent, caption, message, style, centred, {"YES", "NO", ""}) == kFirstButton;
}

void continuedlg(wxWindow* parent, Text caption, Text message) {
  // Unattended, nobody could answer a box nobody sees: the run goes on, and says why.
  if (launch_options().no_dialogs) {
    say_unboxed("Warning", caption, message);
    return;
  }
  if (ask(parent, caption, message, BoxStyle::question, false, {"Continue", "Edit", ""}) ==
      kSecondButton)
    throw RTException::from_code(stop_quit);
}

int yesnodlg(wxWindow* parent, Text caption, Text message, Text label1, Text label2, Text label3) {
  if (launch_options().no_dialogs) return kNotAsked;
  const int code =
      ask(parent, caption, message, BoxStyle::question, false, {label1, label2, label3});
  return code == kFirstButton || code == kSecondButton ? code : kBoxClosed;
}

bool get_double(double& value, Text caption, Text prompt) {
  if (launch_options().no_dialogs) return false;
  auto body = [&] {
    hide_about();
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    wxTextEntryDialog box(nullptr, to_wx(prompt), to_wx(caption.empty() ? product_name : caption),
                          text, wxOK | wxCENTRE);
    while (box.ShowModal() == wxID_OK) {
      const std::string typed = to_bytes(box.GetValue());
      char* end = nullptr;
      const double number = std::strtod(typed.c_str(), &end);
      if (end != typed.c_str() && *end == '\0') {
        value = number;
        return;
      }
    }
  };
  if (is_thread(kGuiThread))
    body();
  else
    task_list().run(TaskCode::getdouble, TaskArgs{.p1 = &value,
                                                  .p2 = const_cast<std::string*>(&caption),
                                                  .p3 = const_cast<std::string*>(&prompt)});
  return true;
}

void close_boxes_of(int thread_number) {
  for (Request* request : open_requests())
    if (request->thread_number == thread_number) request->answer(kBoxClosed);
}

void close_all_boxes() {
  for (Request* request : open_requests()) request->answer(kBoxClosed);
}

}  // namespace quorvex::gui
