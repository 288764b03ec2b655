#include "baselib/runtime/bstring_ring.h"

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/errors.h"

namespace quorvex {

const BString& BStringRing::operator[](int index) const {
  if (index < 1 || index > length()) index_error_in(index, length(), "BStringRing");
  return entries_[index - 1];
}

const BString& BStringRing::recent(int k) const {
  if (k < 1 || k > length()) index_error_in(k, length(), "BStringRing");
  return entries_[index_of_recent(k) - 1];
}

int BStringRing::push(BString text, bool allow_duplicates) {
  for (int k = 1; !allow_duplicates && k <= length(); ++k) {
    if (recent(k) != text) continue;
    for (; k > 1; --k)
      std::swap(entries_[index_of_recent(k) - 1], entries_[index_of_recent(k - 1) - 1]);
    return newest_;
  }
  if (length() < slots_) entries_.emplace_back();
  newest_ = newest_ % slots_ + 1;
  entries_[newest_ - 1] = std::move(text);
  return newest_;
}

bool BStringRing::operator==(const BStringRing& other) const {
  if (slots_ != other.slots_ || length() != other.length()) return false;
  for (int k = 1; k <= length(); ++k)
    if (recent(k) != other.recent(k)) return false;
  return true;
}

void BStringRing::print(FILE* file, const char* title, const char* suffix) const {
  print_to(file, "\n        %s(%d)\n", title, length());
  for (int i = 1; i <= length(); ++i) print_to(file, "%5u | %s%s", i, (*this)[i].c_str(), suffix);
  print_to(file, "\n        %s(%d) FILO ORDER\n", title, length());
  for (int i = 1; i <= length(); ++i) print_to(file, "%5u | %s%s", i, recent(i).c_str(), suffix);
}

}  // namespace quorvex
