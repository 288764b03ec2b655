#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace quorvex {

/// A borrowed text argument: a C string (null reads as empty), a std::string, a view or a BString.
struct TextRef : std::string_view {
  constexpr TextRef() = default;
  constexpr TextRef(std::nullptr_t) {}
  constexpr TextRef(const char* text) : std::string_view(text ? text : "") {}
  template <class T>
  requires(std::is_class_v<T>&&
               std::is_convertible_v<const T&, std::string_view>) constexpr TextRef(const T& text)
      : std::string_view(view_of(text)) {}

  std::string str() const { return std::string(begin(), end()); }

 private:
  static constexpr std::string_view view_of(std::string_view text) { return text; }
};

/// printf into a string of any length.
[[gnu::format(printf, 1, 2)]] std::string format_text(const char* format, ...);

}  // namespace quorvex
