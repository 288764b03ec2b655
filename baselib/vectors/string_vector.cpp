#include "baselib/vectors/string_vector.h"

#include <algorithm>

namespace quorvex {

const char* name_at(const BStringVector& names, int i) { return names[i].c_str(); }

int BStringVector::add_unique(TextRef text) {
  if (const int i = find(text)) return i;
  const int blank = find("");
  if (blank == 0) return append_text(text);
  data[blank].assign(text);
  return blank;
}

void BStringVector::add_unique_all(const BStringVector& other) {
  for (const BString& text : other) add_unique(text);
}

void BStringVector::blank_matching(TextRef text) {
  if (const int i = find(text)) data[i].clear();
}

int BStringVector::find(TextRef text) const {
  for (int i = 1; i <= len; ++i)
    if (data[i].view() == std::string_view(text)) return i;
  return 0;
}

int BStringVector::find_nocase(TextRef text) const {
  for (int i = 1; i <= len; ++i)
    if (data[i].compare_nocase(text) == 0) return i;
  return 0;
}

void BStringVector::insert_sorted(TextRef text) {
  int i = 1;
  while (i <= len && data[i].compare(text) < 0) ++i;
  if (i > len || data[i].compare(text) != 0) insert_at(i, text.str());
}

void BStringVector::remove_at(int index) {
  if (index < 1 || index > len) return;
  Vector::remove_at(index);
  data[len + 1].release();
}

void BStringVector::sort() { std::sort(begin(), end()); }

void BStringVector::swap(int i, int j) {
  if (i != j && std::min(i, j) >= 1 && std::max(i, j) <= len) std::swap(data[i], data[j]);
}

void BStringVector::print(FILE* file, const char* title, const char* suffix) const {
  std::fprintf(file, "\n        %s(%d)\n", title, len);
  for (int i = 1; i <= len; ++i) std::fprintf(file, "%5u | %s%s", i, data[i].c_str(), suffix);
}

void BStringVector::dump(FILE* file, const char* prefix, const char* suffix) const {
  print_header(file, prefix ? prefix : "", suffix ? suffix : "\n");
}

void BStringVector2::print(FILE* file, const char* title) const {
  std::fprintf(file, "\n %s\n", title);
  for (int i = 1; i <= len; ++i) {
    std::fprintf(file, "  %s[%d]\n", title, i);
    data[i].print(file, title, "\n");
  }
}

}  // namespace quorvex
