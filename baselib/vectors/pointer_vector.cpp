#include "baselib/vectors/pointer_vector.h"

#include "baselib/vectors/row_printer.h"

namespace quorvex {
namespace {

RowPrinter pointer_printer(FILE* file, const auto& list, int width, const char* gap, int per_row) {
  return {file, per_row, [=, &list](int i) {
            std::fprintf(file, "%*p%s", width, static_cast<void*>(list[i]), gap);
          }};
}

void print_each(const DVectorV& list, decltype(&DVector::print) printer, FILE* file,
                const char* title, const BStringVector* names, int width, int per_row) {
  std::fprintf(file, "%s(%d)\n", title, list.len);
  for (int i = 1; i <= list.len; ++i)
    if (list[i])
      (list[i]->*printer)(file, names ? name_at(*names, i) : storage::RowTitle(title, i).text,
                          width, per_row);
}

}  // namespace

void PVector::release() {
  if (!is_view() && data[0]) storage::zero_store(kName);
  Vector::release();
}

int PVector::add(void* pointer) {
  if (!pointer) return 0;
  if (const int i = find(pointer)) return i;
  const int vacant = find(nullptr);
  if (vacant == 0) return push(pointer);
  data[vacant] = pointer;
  return vacant;
}

void PVector::print(FILE* file, const char* title, int per_row) const {
  pointer_printer(file, *this, 8, " ", per_row).table(title, len, true);
}

void PVector::print_inline(FILE* file, const char* prefix, int per_row) const {
  pointer_printer(file, *this, 8, " ", per_row).after_prefix(prefix, len);
}

void DVectorV::print(FILE* file, const char* title, int digits, int per_row) const {
  print_each(*this, &DVector::print, file, title, nullptr, digits, per_row);
}

void DVectorV::print_named(FILE* file, const char* title, const BStringVector& names, int digits,
                           int per_row) const {
  print_each(*this, &DVector::print, file, title, &names, digits, per_row);
}

void DVectorV::print_inline(FILE* file, const char* title, int digits, int per_row) const {
  print_each(*this, &DVector::print_inline, file, title, nullptr, digits, per_row);
}

void DVectorV::print_named_inline(FILE* file, const char* title, const BStringVector& names,
                                  int digits, int per_row) const {
  print_each(*this, &DVector::print_inline, file, title, &names, digits, per_row);
}

void DVectorV::print_hex(FILE* file, const char* title, int width, int per_row) const {
  print_each(*this, &DVector::print_hex_inline, file, title, nullptr, width, per_row);
}

void DVectorV::print_named_hex(FILE* file, const char* title, const BStringVector& names, int width,
                               int per_row) const {
  print_each(*this, &DVector::print_hex_inline, file, title, &names, width, per_row);
}

void LVectorV::print(FILE* file, const char* title, int width, int per_row) const {
  pointer_printer(file, *this, width, "", per_row).table(title, len);
}

void LVectorV::print_range(FILE* file, int from, int to, const char* title, int width,
                           int per_row) const {
  pointer_printer(file, *this, width, "", per_row).table_range(title, from, to);
}

void LVectorV::print_inline(FILE* file, const char* prefix, int width, int per_row) const {
  pointer_printer(file, *this, width, "", per_row).after_prefix(prefix, len);
}

void LVectorV::print_range_inline(FILE* file, int from, int to, const char* prefix, int width,
                                  int per_row) const {
  pointer_printer(file, *this, width, "", per_row).range_after_prefix(prefix, from, to);
}

void LVectorV::print_hex_inline(FILE* file, const char* prefix, int width, int per_row) const {
  const auto print_value = [&](int i) {
    std::fprintf(file, "%*x", width, unsigned(reinterpret_cast<std::uintptr_t>(data[i])));
  };
  RowPrinter{file, per_row, print_value}.after_prefix(prefix, len, true);
}

void LVectorV::print_rows(FILE* file, int width, int per_row) const {
  pointer_printer(file, *this, width, "", per_row).plain(len);
}

}  // namespace quorvex
