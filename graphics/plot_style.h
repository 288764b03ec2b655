#pragma once

#include "graphics/palette.h"

namespace quorvex {

enum class ColourMode : int { spectrum = 0, grey = 1, two_colours = 2 };

/// How the ticks of a frame are drawn.
enum class TickStyle : int {
  inside = 0,
  inside_both = 1,  ///< On the opposite edge too.
  outside = 2,
  outside_both = 3,
  grid_inside = 4,  ///< Major ticks are lines across the frame.
  grid_outside = 5,
  defaults = 6,  ///< For set_axis_style only.
};

/// The appearance of one plot.
struct PlotStyle {
  struct Axes {
    int x_intervals = 5, y_intervals = 5;
    bool x_minor_ticks = true, y_minor_ticks = true;
    bool x_labels_vertical = false, y_labels_horizontal = true;
    TickStyle tick_style = TickStyle::outside_both;
  } axes;

  /// Palette positions.
  struct Colours {
    int curve = Palette::black, second = Palette::gray50, frame = Palette::gray50;
    int text = Palette::black, background = Palette::white;
  } colours;

  /// Rows of text per frame height: of axis names and titles, and of tick labels and legends.
  int label_size = 40, text_size = 45;
  int font_family = 0, font_style = 0;
  ColourMode colour_mode = ColourMode::spectrum;
  bool reversed = false;  ///< The spectrum ends with red instead of starting with it.

  void init(ColourMode mode, bool reversed_spectrum, int family, int style);
  void set_colour_mode(ColourMode mode);
  void set_axis_style(TickStyle style);
  void reset_axes() { axes = {}; }
  void set_ticks(int x_count, int x_minor, bool x_vertical, int y_count, int y_minor,
                 bool y_horizontal);
  /// A size that is not positive becomes its default.
  void set_text_sizes(int label, int text);
  void set_font(int family, int style);

  /// The palette position for level or band i of n.
  int level_colour(int i, int n) const;
};

}  // namespace quorvex
