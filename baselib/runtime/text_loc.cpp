#include "baselib/runtime/text_loc.h"

#include "baselib/runtime/debug_log.h"

namespace quorvex {

void TextLoc::set_start(const TextLoc& other) {
  file = other.file;
  start_column = other.start_column;
  start_line = other.start_line;
}

void TextLoc::set_end(const TextLoc& other) {
  if (file != other.file) return;
  end_column = other.end_column;
  end_line = other.end_line;
}

void TextLoc::mark_start() {
  if (!file) return;
  const TextSource::Position at = file->last_delivered();
  start_line = at.line;
  start_column = at.column;
}

void TextLoc::mark_end() {
  if (!file) return;
  const TextSource::Position at = file->last_delivered();
  end_line = at.line;
  end_column = at.column;
}

void TextLoc::print(FILE* out) const {
  print_to(out, "TextFile=%p %s (L%d,C%d) to (L%d,C%d)\n", static_cast<void*>(file),
           file_name().c_str(), start_line, start_column, end_line, end_column);
}

}  // namespace quorvex
