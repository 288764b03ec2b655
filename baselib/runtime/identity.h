#pragma once

#include <cstdint>

#include "baselib/runtime/bstring.h"

namespace quorvex {

/// The current generation of the product and of its plot files.
inline constexpr std::uint16_t version_major = 7;

inline constexpr char product_name[] = "Quorvex";
inline constexpr char version_number[] = "7.14/L64";
inline constexpr char name_version[] = "Quorvex 7.14";
inline constexpr char product_description[] = "Scripted finite-element PDE solver";

inline constexpr char script_extension[] = ".pde";
inline constexpr char drawing_extension[] = ".dxf";
inline constexpr char plot_extension[] = ".pg7";

/// Called once by each program's start-up, before it has other threads.
void set_identity(TextRef build_time, TextRef build_date);
/// Name, version, build time and build date: the head of logs and exports.
const BString& title_line();
/// Platform, build time and build date.
const BString& build_line();

}  // namespace quorvex
