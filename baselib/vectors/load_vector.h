// Deferred stores: values recorded now and written to their variables later.
#pragma once

#include "baselib/vectors/vector.h"

namespace quorvex {

enum class LoadType : int { byte = 0, short_int = 1, integer = 2, flag = 3, real = 4 };

struct LoadRecord {
  void* target;
  LoadType type;
  union {
    std::uint8_t byte;
    std::uint16_t short_int;
    std::int32_t integer;
    double real;
  } value;
};

/// The variables must outlive the list's use. Each push returns the new length.
class LoadVector : public Vector<LoadRecord, "LoadVector", Growth{.ratio = 8}> {
 public:
  using Vector::Vector;

  template <class T>
  requires(sizeof(T) == 1) int push_byte(T* target, int value) {
    return push({target, LoadType::byte, {.byte = std::uint8_t(value)}});
  }
  template <class T>
  requires(sizeof(T) == 2) int push_short(T* target, int value) {
    return push({target, LoadType::short_int, {.short_int = std::uint16_t(value)}});
  }
  template <class T>
  requires(sizeof(T) == 4) int push_int(T* target, int value) {
    return push({target, LoadType::integer, {.integer = value}});
  }
  template <class T>
  requires(sizeof(T) == 1) int push_flag(T* target, int value) {
    return push({target,
                 LoadType::flag,
                 {.byte = std::uint8_t(std::is_same_v<T, bool> ? value != 0 : value)}});
  }
  int push_double(double* target, double value) {
    return push({target, LoadType::real, {.real = value}});
  }

  /// Performs the stores in order; the records stay.
  void apply() const;
  /// Raises when something was stored through index 0.
  void Release();
  void print(FILE* file, const char* title) const;
};

}  // namespace quorvex
