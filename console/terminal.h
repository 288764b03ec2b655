// Standard input and output as the console program uses them.
#pragma once

#include <optional>
#include <string>

namespace quorvex::terminal {

/// Prints and flushes: in a pipe the text would otherwise wait in the buffer.
void say(const std::string& text);

/// Prints the prompt and reads a word. Returns its first letter in upper case; nothing at the end
/// of the input.
std::optional<char> ask(const std::string& prompt);

/// Repeats the prompt until the answer is Y or N. The end of the input counts as Y.
bool ask_yes_no(const std::string& prompt);

/// The key that is waiting, or 0. Always 0 unless the input is a terminal and this process is in
/// its foreground: piped answers must stay where they are.
char waiting_key();

}  // namespace quorvex::terminal
