// Finding and replacing in an editor's text, apart from the control that holds it.
#pragma once

#include <string>
#include <utility>

namespace quorvex::gui {

/// The toolkit's find-replace flags.
struct FindFlags {
  enum : int { down = 1, whole_word = 2, match_case = 4 };
};

/// What finding and replacing need of a text. Positions count bytes from 0.
class SearchText {
 public:
  virtual ~SearchText() = default;
  virtual std::pair<int, int> selection() const = 0;
  /// Selects [start, end) with the caret at the end, and shows it.
  virtual void select(int start, int end) = 0;
  virtual int length() const = 0;
  /// The start of the first match within [from, to), or of the last one when `from` > `to`; -1
  /// when there is none. Takes the whole-word and match-case flags.
  virtual int search(int from, int to, const std::string& text, int flags) = 0;
  /// Replaces the selection; the caret ends after the new text, nothing selected.
  virtual void replace_selection(const std::string& text) = 0;
};

/// Selects the next match after the selection, or the one before it searching up. The selection
/// stays when there is none.
bool find_next(SearchText& text, const std::string& find, int flags);

/// Replaces matches from the selection on, in the search direction, without wrapping; returns
/// how many. `match_selected`: the selection is a match found before.
int replace_all(SearchText& text, const std::string& find, const std::string& replacement,
                int flags, bool match_selected);

}  // namespace quorvex::gui
