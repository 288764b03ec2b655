#include "graphics/opcodes.h"

#include <algorithm>
#include <cmath>

namespace quorvex {
namespace {

struct OpcodeEntry {
  const char* name;
  int arguments;        ///< The least it needs.
  int first_real = -1;  ///< The arguments from this one on are floats.
};

// clang-format off
constexpr OpcodeEntry kOpcodes[DLlast] = {
    {"DLend", 0}, {"DLpenwidthop", 1}, {"DLpenstyleop", 1}, {"DLpencolorop", 1},
    {"DLbrushcolorop", 1}, {"DLcolorop", 1}, {"DLcolorop6", 1}, {"DLdot", 0}, {"DLdotp", 0},
    {"DLmove", 2, 0}, {"DLmovep", 2}, {"DLdraw", 2, 0}, {"DLdrawp", 2},
    {"DLline", 4, 0}, {"DLlinep", 4}, {"DLrect", 4, 0}, {"DLrectp", 4},
    {"DLrectfill", 4, 0}, {"DLrectfillp", 4}, {"DLellipse", 4, 0}, {"DLellipsep", 4},
    {"DLellipsefill", 4, 0}, {"DLellipsefillp", 4}, {"DLarc", 6, 0}, {"DLarcp", 6},
    {"DLarcfill", 6, 0}, {"DLarcfillp", 6}, {"DLpoly", 2, 0}, {"DLpolyp", 2},
    {"DLpolyfill", 2, 0}, {"DLpolyfillp", 2}, {"DLflood", 3, 1}, {"DLfloodp", 3},
    {"DLgetimage", 0}, {"DLputimage", 0}, {"DLprint", 1}, {"DLclipwin", 4, 0}, {"DLclipwinp", 4},
    {"DLunclip", 0}, {"DLtxfont", 1}, {"DLtxcenter", 2, 0}, {"DLtxcolor", 1}, {"DLstartplot", 1},
    {"DLsetplotmap", 5, 1}};
// clang-format on

constexpr float kFarthest = 1e9f;
constexpr int kFarthestPixel = 1 << 22;

}  // namespace

const char* opcode_name(Opcode code) { return kOpcodes[code].name; }

std::uint32_t FontWord::pack() const {
  return (family & 255u) << 24 | (size & 255u) << 16 | (style & 7u) << 12 | (angle & 4095u);
}

FontWord FontWord::unpack(std::uint32_t word) {
  const auto field = [word](int shift, unsigned mask) {
    return static_cast<int>(word >> shift & mask);
  };
  return {field(24, 255), std::max(1, field(16, 255)), field(12, 7), field(0, 4095)};
}

SPoint DrawOp::point(int i) const {
  return {std::clamp(real(i), -kFarthest, kFarthest),
          std::clamp(real(i + 1), -kFarthest, kFarthest)};
}

LPoint DrawOp::pixel(int i) const {
  return {std::clamp(integer(i), -kFarthestPixel, kFarthestPixel),
          std::clamp(integer(i + 1), -kFarthestPixel, kFarthestPixel)};
}

SRect DrawOp::box() const { return {point(0).x, point(0).y, point(2).x, point(2).y}; }
LRect DrawOp::pixel_box() const { return {pixel(0).x, pixel(0).y, pixel(2).x, pixel(2).y}; }

std::string DrawOp::text() const {
  std::string text;
  for (std::uint32_t word : words)
    for (int shift = 0; shift < 32; shift += 8) {
      const char c = static_cast<char>(word >> shift);
      if (c == 0) return text;
      text += c;
    }
  return text;
}

bool DrawOp::playable() const {
  if (code >= DLlast || count() < kOpcodes[code].arguments) return false;
  for (int i = kOpcodes[code].first_real; i >= 0 && i < count(); ++i)
    if (!std::isfinite(real(i))) return false;
  return true;
}

std::optional<DrawOp> OpReader::next() {
  if (rest_.empty()) return {};
  const Opcode code = head_opcode(rest_[0]);
  const std::size_t count = head_arguments(rest_[0]);
  if (code == DLend || count >= rest_.size()) return {};
  const DrawOp op{code, rest_.subspan(1, count)};
  rest_ = rest_.subspan(1 + count);
  return op;
}

std::optional<DrawOp> OpReader::next_playable() {
  std::optional<DrawOp> op = next();
  while (op && !op->playable()) op = next();
  return op;
}

}  // namespace quorvex
