#include "baselib/vectors/storage.h"

#include <bit>
#include <cstdlib>
#include <string>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/trace.h"

namespace quorvex::storage {
namespace {

/// `count` rounded up to its four leading bits.
std::size_t block_count(std::size_t count) {
  const int spare_bits = int(std::bit_width(count)) - 4;
  return spare_bits <= 0 ? count : (((count - 1) >> spare_bits) + 1) << spare_bits;
}

/// The lifecycle operations are too frequent to push labels, so a failure pushes its own.
[[noreturn]] void trap_in(const char* name, const char* operation, const std::string& message) {
  const std::string label = format_text("%s::%s", name, operation);
  TraceScope trace{label.c_str()};
  trap(message);
}

}  // namespace

alignas(64) const unsigned char kZeros[16384] = {};

bool same_block(std::size_t old_count, std::size_t count) {
  return count <= block_count(old_count);
}

void* reallocate(void* block, std::size_t old_count, std::size_t count, std::size_t size) {
  if (!same_block(old_count, count)) {
    block = std::realloc(block, block_count(count) * size);
    if (!block) throw std::bad_alloc();
  }
  account((count - old_count) * size);
  return block;
}

void free_block(void* block, std::size_t count, std::size_t size) noexcept {
  std::free(block);
  account(-std::int64_t(count * size));
}

void bad_index(int index, int length, const char* name) { index_error_in(index, length, name); }

void bad_length(std::int64_t length, const char* name, const char* operation) {
  trap_in(name, operation,
          format_text("Illegal %s Length %lld", name, static_cast<long long>(length)));
}

void illegal_reference(const char* name, const char* operation) {
  trap_in(name, operation, format_text("Illegal %s Reference %s", name, operation));
}

void illegal_resize(const char* name, const void* header, int new_length, int new_capacity,
                    int length, int capacity, const void* data) {
  std::fprintf(thread_context().out, "RESIZE %p (%d,%d) was (%d,%d,%p) REF=%d\n", header,
               new_length, new_capacity, length, capacity, data, 1);
  illegal_reference(name, "Resize");
}

void zero_store(const char* name) {
  uncle(std::string(name) == "LDVector" ? "LDVector[0] corrupt!"
                                        : format_text("%s zero store!", name));
}

void dimension_error() { uncle("MATRIX DIMENSION ERROR"); }

void illegal_move() { uncle("Move(reference) is illegal."); }

RowTitle::RowTitle(const char* title, int index) {
  std::snprintf(text, sizeof text, "%s[%d]", title, index);
}

}  // namespace quorvex::storage
