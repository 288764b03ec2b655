#include "baselib/parsing/text_file_group.h"

#include <algorithm>

namespace quorvex {

TextFileGroup::Nesting TextFileGroup::nest_file(const std::string& name, const std::string* text) {
  const auto has_name = [&](const auto& file) { return file->name() == name; };
  if (std::ranges::any_of(open_, has_name)) return Nesting::circular;
  if (open_.size() >= kMaxDepth) return Nesting::too_deep;

  auto known = std::ranges::find_if(files_, has_name);
  if (known == files_.end()) {
    auto file = std::make_unique<TextFile>();
    if (text) {
      file->load_text(name, *text);
    } else if (!file->open(name)) {
      return Nesting::missing;
    }
    known = files_.insert(files_.end(), std::move(file));
  }
  open_.push_back(known->get());
  current()->set_echo(echo_);
  current()->rewind();
  return Nesting::entered;
}

bool TextFileGroup::pop_file() {
  if (open_.size() <= 1) return false;
  open_.pop_back();
  return true;
}

}  // namespace quorvex
