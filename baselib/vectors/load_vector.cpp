#include "baselib/vectors/load_vector.h"

#include <cstring>

namespace quorvex {
namespace {

std::size_t width_of(LoadType type) {
  switch (type) {
    case LoadType::byte:
    case LoadType::flag: return 1;
    case LoadType::short_int: return 2;
    case LoadType::integer: return 4;
    case LoadType::real: return 8;
  }
  return 0;
}

}  // namespace

void LoadVector::apply() const {
  for (const LoadRecord& record : *this)
    if (const std::size_t width = width_of(record.type))
      std::memcpy(record.target, &record.value, width);
}

void LoadVector::Release() {
  if (data[0].target) storage::zero_store(kName);
  release();
}

void LoadVector::print(FILE* file, const char* title) const {
  std::fprintf(file, "\n        %s\n", title);
  for (int i = 1; i <= len; ++i) {
    const auto& [target, type, value] = data[i];
    std::fprintf(file, "%5u | %8p ", i, target);
    switch (type) {
      case LoadType::byte:
      case LoadType::flag: std::fprintf(file, "%8d ", value.byte); break;
      case LoadType::short_int: std::fprintf(file, "%8d ", value.short_int); break;
      case LoadType::integer: std::fprintf(file, "%8d ", value.integer); break;
      case LoadType::real: std::fprintf(file, "%8g ", value.real); break;
    }
    std::fputc('\n', file);
  }
}

}  // namespace quorvex
