#include "graphics/palette.h"

#include <algorithm>
#include <cctype>

namespace quorvex {
namespace {

constexpr std::uint32_t kOpaque = 0xFF000000;

constexpr struct {
  std::string_view name;
  std::uint32_t rgb;
} kNamedColours[] = {
    {"black", 0x000000},          {"white", 0xFFFFFF},        {"red", 0xFF0000},
    {"green", 0x00FF00},          {"blue", 0x0000FF},         {"yellow", 0xFFFF00},
    {"cyan", 0x00FFFF},           {"magenta", 0xFF00FF},      {"orange", 0xFFA500},
    {"gray40", 0x666666},         {"gray50", 0x7F7F7F},       {"gray60", 0x999999},
    {"gray75", 0xBFBFBF},         {"gray90", 0xE5E5E5},       {"red2", 0xEE0000},
    {"red3", 0xCD0000},           {"mediumblue", 0x0000CD},   {"darkgreen", 0x006400},
    {"mediumseagreen", 0x3CB371}, {"mediumorchid", 0xBA55D3}, {"lightsalmon", 0xFFA07A},
    {"lightskyblue", 0x87CEFA}};

constexpr std::uint32_t kSpectrum[] = {
    0x960000, 0x9B0000, 0xA00000, 0xA50000, 0xAA0000, 0xAF0000, 0xB40000, 0xB90000, 0xBE0000,
    0xC30000, 0xC80000, 0xCA0A00, 0xCC1400, 0xCC1E00, 0xCC2800, 0xCC3200, 0xCC3C00, 0xCC4100,
    0xCC4600, 0xCC4B00, 0xCC5000, 0xCC5500, 0xCC5A00, 0xCC5F00, 0xCC6400, 0xCC6900, 0xCC6E00,
    0xCC7300, 0xCC7800, 0xCC7E00, 0xCC8400, 0xCC8A00, 0xCC9000, 0xCC9600, 0xCC9C00, 0xCCA200,
    0xCCA800, 0xCCAE00, 0xCCB400, 0xCCB900, 0xCCBE00, 0xCCC000, 0xCCC300, 0xCCC700, 0xCCCC00,
    0xC3CC00, 0xBBCC00, 0xB2CC00, 0xAACC00, 0xA1CC00, 0x99CC00, 0x90CC00, 0x88CC00, 0x7FCC00,
    0x77CC00, 0x6ECC00, 0x66CC00, 0x5DCC00, 0x55CC00, 0x4CCC00, 0x44CC00, 0x22CC00, 0x00CC00,
    0x00CC11, 0x00CC22, 0x00CC33, 0x00CC44, 0x00CC4C, 0x00CC55, 0x00CC67, 0x00CC7A, 0x00CC83,
    0x00CC8C, 0x00CD98, 0x00CFA5, 0x00CDAD, 0x00CCB6, 0x00CCC2, 0x00CCCE, 0x00CCD2, 0x00CCD7,
    0x00CCDE, 0x00CCE6, 0x00CCF2, 0x00CCFF, 0x00C4F2, 0x00BDE6, 0x00B3E6, 0x00AAE6, 0x009DE6,
    0x0091E6, 0x0085E6, 0x007AE6, 0x0070E6, 0x0066E6, 0x005CE6, 0x0052E6, 0x0048E6, 0x003FE6,
    0x0337E6, 0x062FE6, 0x0317E6, 0x0000E6, 0x0011E6, 0x0022E6, 0x1A11E6, 0x3400E6, 0x4300E6,
    0x5200E6, 0x6100E6, 0x7100E6, 0x7800E6, 0x8000E6, 0x8700E6, 0x8F00E6, 0x9C00E6, 0xAA00E6,
    0xB200E6, 0xBB00E6, 0xC300E6, 0xCC00E6, 0xD300E6, 0xDA00E6, 0xE000E6, 0xE600E6, 0xEC00EC,
    0xF200F2};

constexpr std::uint32_t kOldSpectrum[] = {
    0xE60000, 0xE60E00, 0xE61D00, 0xE62C00, 0xE63B00, 0xE64A00, 0xE65900, 0xE66800,
    0xE67700, 0xE68600, 0xE69500, 0xE6A400, 0xE6B300, 0xE6C200, 0xE6CF00, 0xD8CF00,
    0xC8CF00, 0xB9CF00, 0xAACF00, 0x9BCF00, 0x8CCF00, 0x7DCF00, 0x6ECF00, 0x5ECF00,
    0x4FCF00, 0x40CF06, 0x31CF17, 0x22CF27, 0x13CF38, 0x03CF49, 0x00CF59, 0x00CF6A,
    0x00CF7B, 0x00CF8B, 0x00CF9C, 0x00CFAD, 0x00CFBD, 0x00CFCE, 0x00C6DF, 0x00B6E6,
    0x00A7E6, 0x0099E6, 0x0089E6, 0x007AE6, 0x006CE6, 0x005CE6, 0x004DE6, 0x003FE6,
    0x062FE6, 0x1620E6, 0x2512E6, 0x3400E6, 0x4300E6, 0x5200E6, 0x6100E6, 0x7100E6,
    0x8000E6, 0x8F00E6, 0x9E00E6, 0xAD00E6, 0xBC00E6, 0xCB00E6, 0xDB00E6, 0xE600E6};

constexpr std::uint32_t kGreyLevels[Palette::kGreys] = {
    212, 209, 205, 201, 197, 193, 189, 185, 180, 175, 170, 165, 160, 155, 150, 145,
    139, 133, 127, 121, 115, 109, 103, 97,  91,  85,  79,  73,  67,  62,  57,  52};

std::uint32_t lookup_name(std::string_view name) {
  const auto lower = [](unsigned char c) { return std::tolower(c); };
  for (const auto& colour : kNamedColours)
    if (std::ranges::equal(name, colour.name, {}, lower, lower)) return colour.rgb;
  return 0;
}

Rgb split(std::uint32_t rgb) {
  return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
          static_cast<std::uint8_t>(rgb)};
}

}  // namespace

Rgb named_rgb(std::string_view name) { return split(lookup_name(name)); }

Palette::Palette(int version) {
  for (const char* name : {"black", "white", "red", "orange", "yellow", "green", "cyan", "blue",
                           "magenta", "gray50", "gray60", "gray75", "gray90"})
    colours_.push_back(lookup_name(name));
  colours_[yellow - 1] = 0xFFFF64;  // paler than the X11 colour
  if (version > 6)
    colours_.insert(colours_.end(), std::begin(kSpectrum), std::end(kSpectrum));
  else
    colours_.insert(colours_.end(), std::begin(kOldSpectrum), std::end(kOldSpectrum));
  for (std::uint32_t level : kGreyLevels) colours_.push_back(level * 0x010101);
}

const Palette& Palette::of_version(int version) {
  static const Palette current(7), old(6);
  return version > 6 ? current : old;
}

std::uint32_t Palette::argb(int index) const {
  return kOpaque | (index >= 1 && index <= size() ? colours_[index - 1] : 0);
}

Rgb Palette::get_rgb(int index) const { return split(argb(index)); }

}  // namespace quorvex
