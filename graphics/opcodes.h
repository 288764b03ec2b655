#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "baselib/vectors/points.h"

namespace quorvex {

/// The operations of a display list; plot files hold these numbers. Coordinates are fractions of
/// the list's window with y upwards, or device pixels for the names ending in p.
enum Opcode : std::uint16_t {
  // clang-format off
  DLend, DLpenwidthop, DLpenstyleop, DLpencolorop, DLbrushcolorop, DLcolorop, DLcolorop6,
  DLdot, DLdotp, DLmove, DLmovep, DLdraw, DLdrawp, DLline, DLlinep,
  DLrect, DLrectp, DLrectfill, DLrectfillp, DLellipse, DLellipsep, DLellipsefill, DLellipsefillp,
  DLarc, DLarcp, DLarcfill, DLarcfillp, DLpoly, DLpolyp, DLpolyfill, DLpolyfillp,
  DLflood, DLfloodp, DLgetimage, DLputimage, DLprint, DLclipwin, DLclipwinp, DLunclip,
  DLtxfont, DLtxcenter, DLtxcolor, DLstartplot, DLsetplotmap, DLlast
  // clang-format on
};

/// Every operation in a list, and in a plot file, opens with a head word: the opcode in its low
/// 16 bits and the number of argument words that follow in its high 16.
constexpr std::uint32_t op_head(Opcode code, std::uint32_t arguments) {
  return arguments << 16 | code;
}
constexpr Opcode head_opcode(std::uint32_t head) { return static_cast<Opcode>(head & 0xFFFF); }
constexpr std::uint32_t head_arguments(std::uint32_t head) { return head >> 16; }

/// The name of an opcode below DLlast, with its prefix.
const char* opcode_name(Opcode code);

/// The argument of DLtxfont.
struct FontWord {
  enum Family { sans_serif, serif, fixed_pitch };
  enum Style { italic = 2, bold = 4 };

  int family = sans_serif;
  int size = 1;  ///< The number of text lines that fill the window's height.
  int style = 0;
  int angle = 0;  ///< Degrees, counter-clockwise.

  std::uint32_t pack() const;
  static FontWord unpack(std::uint32_t word);
};

/// One decoded operation. Arguments are counted from 0.
struct DrawOp {
  Opcode code;
  std::span<const std::uint32_t> words;

  int count() const { return static_cast<int>(words.size()); }
  int integer(int i) const { return static_cast<std::int32_t>(words[i]); }
  int low(int i) const { return static_cast<int>(words[i] & 0xFFFF); }
  int high(int i) const { return static_cast<int>(words[i] >> 16); }
  float real(int i) const { return std::bit_cast<float>(words[i]); }
  /// The point in arguments i and i + 1, clamped so that no arithmetic on it overflows.
  SPoint point(int i) const;
  LPoint pixel(int i) const;
  SRect box() const;
  LRect pixel_box() const;
  std::string text() const;
  /// Whether the operation is known, has all its arguments and only finite coordinates.
  bool playable() const;
};

/// A cursor over the words of a list. It never reads past them, whatever they hold.
class OpReader {
 public:
  explicit OpReader(std::span<const std::uint32_t> words) : rest_(words) {}
  std::optional<DrawOp> next();
  /// Passes over what a replay cannot use.
  std::optional<DrawOp> next_playable();

 private:
  std::span<const std::uint32_t> rest_;
};

}  // namespace quorvex
