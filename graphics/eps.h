#pragma once

#include <string>

#include "graphics/page_list.h"

namespace quorvex {

/// The file an EPS picture of that name goes to: the name itself when it already ends in ".eps"
/// (in any case), else the name with ".eps" appended.
std::string eps_file_name(const std::string& name);

/// Writes the display chains of a page to `eps_file_name(name)`, one point for each pixel of the
/// given size. A file that cannot be written raises an error that names it.
void exporteps(const std::string& name, PageList& page, int width, int height, int pen_width);

}  // namespace quorvex
