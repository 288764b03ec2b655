#include "gui/editor/find_replace.h"

namespace quorvex::gui {

bool find_next(SearchText& text, const std::string& find, int flags) {
  if (find.empty()) return false;
  const auto [start, end] = text.selection();
  const int found = flags & FindFlags::down ? text.search(end, text.length(), find, flags)
                                            : text.search(start, 0, find, flags);
  if (found < 0) return false;
  text.select(found, found + static_cast<int>(find.size()));
  return true;
}

int replace_all(SearchText& text, const std::string& find, const std::string& replacement,
                int flags, bool match_selected) {
  if (!match_selected && !find_next(text, find, flags)) return 0;
  int count = 0;
  do {
    const int start = text.selection().first;
    text.replace_selection(replacement);
    // Searching up goes on before the new text, which may itself hold a match.
    if (!(flags & FindFlags::down)) text.select(start, start);
    ++count;
  } while (find_next(text, find, flags));
  return count;
}

}  // namespace quorvex::gui
