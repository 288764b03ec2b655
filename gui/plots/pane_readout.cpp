#include "gui/plots/pane_readout.h"

#include <cmath>

namespace quorvex::gui {

bool zoom_in(ZoomState& zoom, float x, float y) {
  if (zoom.factor >= kMaxZoom) return false;
  zoom.zoom_in(x, y);
  return true;
}

std::optional<SPoint> PaintedFrame::to_list(LPoint pixel) const {
  if (mapping.width == 0 || mapping.height == 0) return {};
  return SPoint{
      static_cast<float>(pixel.x - mapping.x_origin) / static_cast<float>(mapping.width),
      static_cast<float>(mapping.y_origin - pixel.y) / static_cast<float>(mapping.height)};
}

std::optional<SPoint> PaintedFrame::data_at(LPoint pixel) const {
  if (!plot_map.valid) return {};
  const std::optional<SPoint> f = to_list(pixel);
  if (!f || f->x < 0 || f->x > 1 || f->y < 0 || f->y > 1) return {};
  SPoint data{plot_map.x_origin + f->x * plot_map.x_span,
              plot_map.y_origin + f->y * plot_map.y_span};
  if (plot_map.log.x) data.x = std::exp(data.x);
  if (plot_map.log.y) data.y = std::exp(data.y);
  return data;
}

}  // namespace quorvex::gui
