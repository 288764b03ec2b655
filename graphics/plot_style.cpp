#include "graphics/plot_style.h"

#include "baselib/runtime/identity.h"

namespace quorvex {

void PlotStyle::init(ColourMode mode, bool reversed_spectrum, int family, int style) {
  *this = {};
  set_font(family, style);
  set_colour_mode(mode);
  reversed = reversed_spectrum;
}

void PlotStyle::set_colour_mode(ColourMode mode) {
  colour_mode = mode;
  if (mode == ColourMode::spectrum || mode == ColourMode::grey) colours = {};
}

void PlotStyle::set_axis_style(TickStyle style) {
  if (style == TickStyle::defaults)
    reset_axes();
  else
    axes.tick_style = style;
}

void PlotStyle::set_ticks(int x_count, int x_minor, bool x_vertical, int y_count, int y_minor,
                          bool y_horizontal) {
  axes = {x_count, y_count, x_minor > 0, y_minor > 0, x_vertical, y_horizontal, axes.tick_style};
}

void PlotStyle::set_text_sizes(int label, int text) {
  label_size = label > 0 ? label : PlotStyle{}.label_size;
  text_size = text > 0 ? text : PlotStyle{}.text_size;
}

void PlotStyle::set_font(int family, int style) {
  font_family = family & 0xFF;
  font_style = style & 0xFF;
}

int PlotStyle::level_colour(int i, int n) const {
  const Palette& palette = Palette::of_version(version_major);
  const int k = colour_mode == ColourMode::spectrum ? palette.spectrum_size()
                : colour_mode == ColourMode::grey   ? Palette::kGreys
                                                    : 2;
  // With more levels than colours the colours repeat; else each takes the middle of its share.
  const int j = n == 0  ? k / 2
                : k < n ? (i - 1) % k + 1
                        : static_cast<int>(static_cast<double>(k) / n * (i - 0.5) + 0.5);
  if (j < 1 || j > k) return Palette::white;
  switch (colour_mode) {
    case ColourMode::spectrum: return palette.spectrum(reversed ? k - j + 1 : j);
    case ColourMode::grey: return palette.grey(j);
    case ColourMode::two_colours: return palette.grey(16 * j - 8);
  }
  return Palette::red;
}

}  // namespace quorvex
