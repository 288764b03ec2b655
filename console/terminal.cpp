#include "console/terminal.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>

#include "baselib/runtime/platform.h"

namespace quorvex::terminal {

void say(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

std::optional<char> ask(const std::string& prompt) {
  say(prompt);
  int first = std::getchar();
  while (std::isspace(first)) first = std::getchar();
  if (first == EOF) {
    say("\n");
    return std::nullopt;
  }
  for (int c = first; c != EOF && !std::isspace(c);) c = std::getchar();
  return static_cast<char>(std::toupper(first));
}

bool ask_yes_no(const std::string& prompt) {
  for (;;) {
    const char answer = ask(prompt).value_or('Y');
    if (answer == 'Y' || answer == 'N') return answer == 'Y';
  }
}

char waiting_key() {
  if (!isatty(STDIN_FILENO) || tcgetpgrp(STDIN_FILENO) != getpgrp()) return 0;
  return platform::key_pressed() ? static_cast<char>(std::getchar()) : 0;
}

}  // namespace quorvex::terminal
