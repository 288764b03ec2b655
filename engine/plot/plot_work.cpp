#include "engine/plot/plot_work.h"

namespace quorvex {

PlotWork::PlotWork(PDEData& of, Plot& plot) : problem(of), request(plot) {
  const PlotLook& look = plot.style;
  // Thermal colours run the spectrum backwards, so that the highest values are red.
  drawing.style.init(look.colour_mode, look.thermal_colors, look.font_family, look.font_style);
  drawing.style.set_text_sizes(look.textsize, look.textsize2);
  if (look.axis_style != 0) drawing.style.set_axis_style(static_cast<TickStyle>(look.axis_style));
}

}  // namespace quorvex
