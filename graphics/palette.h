#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quorvex {

struct Rgb {
  std::uint8_t red = 0, green = 0, blue = 0;
};

/// The X11 colour of this name, in any case, among those that the programs use; else black.
Rgb named_rgb(std::string_view name);

/// The colours that display lists name by position, from 1: thirteen named ones, a spectrum from
/// red to magenta, and a ramp from light to dark grey.
class Palette {
 public:
  // clang-format off
  enum Named : int {
    black = 1, white, red, orange, yellow, green, cyan, blue, magenta, gray50, gray60, gray75, gray90
  };
  // clang-format on
  static constexpr int kGreys = 32;

  /// The palette of a plot-file version; those before 7 share a shorter spectrum.
  static const Palette& of_version(int version);

  int size() const { return static_cast<int>(colours_.size()); }
  int spectrum_size() const { return size() - gray90 - kGreys; }
  /// The position of entry i (from 1) of the spectrum and of the grey ramp.
  int spectrum(int i) const { return gray90 + i; }
  int grey(int i) const { return size() - kGreys + i; }

  /// 0xAARRGGBB. A position outside the palette is black.
  std::uint32_t argb(int index) const;
  Rgb get_rgb(int index) const;

 private:
  explicit Palette(int version);

  std::vector<std::uint32_t> colours_;
};

}  // namespace quorvex
