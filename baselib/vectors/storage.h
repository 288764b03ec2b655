// What all containers share: class names, the growth rule, counted storage and the raisers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>
#include <type_traits>
#include <utility>

namespace quorvex {

/// A container's class name as a template argument; messages and trace labels are made from it.
template <std::size_t N>
struct ClassName {
  constexpr ClassName(const char (&name)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = name[i];
  }
  template <std::size_t A, std::size_t B>
  constexpr ClassName(const ClassName<A>& head, const ClassName<B>& tail) {
    for (std::size_t i = 0; i < N; ++i) text[i] = i < A - 1 ? head.text[i] : tail.text[i - (A - 1)];
  }
  char text[N];
};

/// A label such as "DVector::dot" that lives as long as the program.
template <ClassName Name, ClassName Operation>
inline constexpr ClassName<sizeof Name.text + sizeof Operation.text - 1> kLabel{Name, Operation};

/// Appending to a full container raises its capacity by capacity / ratio + addend.
struct Growth {
  int addend = 8;
  int ratio = 4;
};

namespace storage {

inline constexpr int kMaxCapacity = (1 << 27) - 1;

#ifdef NDEBUG
inline constexpr bool kCheckIndices = false;
#else
inline constexpr bool kCheckIndices = true;
#endif

/// Read-only zeros: slot 0 of every container that has no storage.
alignas(64) extern const unsigned char kZeros[];

template <class T>
T* none() {
  return reinterpret_cast<T*>(const_cast<unsigned char*>(kZeros));
}

constexpr int grown(int capacity, Growth growth) {
  const int wanted = capacity + capacity / growth.ratio + growth.addend;
  return wanted > kMaxCapacity ? kMaxCapacity : wanted;
}

[[noreturn]] void bad_index(int index, int length, const char* name);
[[noreturn]] void bad_length(std::int64_t length, const char* name, const char* operation);
/// Raises "Illegal <name> Reference <operation>".
[[noreturn]] void illegal_reference(const char* name, const char* operation);
[[noreturn]] void illegal_resize(const char* name, const void* header, int new_length,
                                 int new_capacity, int length, int capacity, const void* data);
/// Raised when a release finds that something was stored through index 0.
[[noreturn]] void zero_store(const char* name);
[[noreturn]] void dimension_error();
[[noreturn]] void illegal_move();

/// Checks `first <= index <= last` in builds that keep index checks.
inline void check_index(int index, int first, int last, const char* name) {
  if constexpr (kCheckIndices)
    if (index < first || index > last) [[unlikely]]
      bad_index(index, last, name);
}

/// Blocks come in eight sizes per doubling, so that growing by one element at a time is linear
/// although the reported capacities are exact. True when `count` fits the block of `old_count`.
bool same_block(std::size_t old_count, std::size_t count);
/// Moves (bitwise) or makes a block for `count` elements. The block is null for `old_count` 0.
void* reallocate(void* block, std::size_t old_count, std::size_t count, std::size_t size);
void free_block(void* block, std::size_t count, std::size_t size) noexcept;

template <class T>
void destroy(T* items, std::size_t count) noexcept {
  if constexpr (!std::is_trivially_destructible_v<T>)
    for (std::size_t i = count; i > 0; --i) items[i - 1].~T();
  free_block(items, count, sizeof(T));
}

/// Extends an array of `old_count` elements to `count`; the new elements are value-initialised.
template <class T>
T* extend(T* items, std::size_t old_count, std::size_t count) {
  T* result;
  if (std::is_trivially_copyable_v<T> || old_count == 0 || same_block(old_count, count)) {
    result = static_cast<T*>(reallocate(old_count ? items : nullptr, old_count, count, sizeof(T)));
  } else {
    result = static_cast<T*>(reallocate(nullptr, 0, count, sizeof(T)));
    for (std::size_t i = 0; i < old_count; ++i) new (result + i) T(std::move(items[i]));
    destroy(items, old_count);
  }
  for (std::size_t i = old_count; i < count; ++i) new (result + i) T();
  return result;
}

/// The title "title[index]" of one row in a debug print.
struct RowTitle {
  RowTitle(const char* title, int index);
  char text[264];
};

}  // namespace storage
}  // namespace quorvex
