// Message and question boxes that any thread may show. On the main thread a box is modal; for
// another thread the main thread shows it without a modal loop, so that events, repaints and the
// questions of other jobs go on, while the asking thread waits for its answer.
#pragma once

#include <string>

#include "engine/host/task_list.h"

class wxWindow;

namespace quorvex::gui {

enum class BoxStyle { information = 1, warning = 2, question = 3, error = 4 };

/// What a confirmation answers when nobody is asked. A type of its own, so that it cannot be
/// swapped with the style.
struct DefaultAnswer {
  bool yes;
};

/// The answers of a box of buttons: the button pressed, counted from 1, the third also for a box
/// closed without a button, and none when nobody was asked.
inline constexpr int kNotAsked = 0;
inline constexpr int kFirstButton = 1;
inline constexpr int kSecondButton = 2;
inline constexpr int kBoxClosed = 3;

using Text = const std::string&;

// A null parent stands for the main window; an empty caption for the product name. Under -S the
// boxes answer at once with their default: nobody is there to answer them.

/// Under -S, where no box is shown: "KIND: CAPTION: MESSAGE" on standard error, so that a failure
/// still reaches someone. Nothing otherwise.
void say_unboxed(Text kind, Text caption, Text message);

void okdlg(wxWindow* parent, Text caption, Text message, BoxStyle style = BoxStyle::information,
           bool centred_on_parent = false);
void warningdlg(wxWindow* parent, Text caption, Text message, bool centred_on_parent = false);
void errordlg(wxWindow* parent, Text caption, Text message, bool centred_on_parent = false);
/// True when YES was pressed.
bool confirmdlg(wxWindow* parent, Text caption, Text message, DefaultAnswer answer,
                BoxStyle style = BoxStyle::question, bool centred_on_parent = false);
/// Throws `stop_quit` on Edit; any other answer, also a box closed, returns. Under -S it says the
/// message on the error stream and returns.
void continuedlg(wxWindow* parent, Text caption, Text message);
/// `kFirstButton` or `kSecondButton` for the first two buttons, `kBoxClosed` otherwise;
/// `kNotAsked` under -S.
int yesnodlg(wxWindow* parent, Text caption, Text message, Text label1, Text label2, Text label3);
/// Asks for a number until the text is one; closing the box leaves `value` unchanged. Any thread.
/// False, and nothing asked, under -S.
bool get_double(double& value, Text caption, Text prompt);

/// Main-thread bodies that show an engine thread's box without waiting (p1 the request), and
/// remove it once answered.
void show_box_task(const TaskArgs& args);
void close_box_task(const TaskArgs& args);

/// Answers as closed every box that the given engine thread waits in. Main thread.
void close_boxes_of(int thread_number);
/// Answers every box that an engine thread waits in. Main thread.
void close_all_boxes();

}  // namespace quorvex::gui
