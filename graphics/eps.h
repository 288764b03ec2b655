#pragma once

#include <string>

#include "graphics/page_list.h"

namespace quorvex {

/// Writes the display chains of a page to name + ".eps", one point for each pixel of the given
/// size. A file that cannot be written raises an error that names it.
void exporteps(const std::string& name, PageList& page, int width, int height, int pen_width);

}  // namespace quorvex
