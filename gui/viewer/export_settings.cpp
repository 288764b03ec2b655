#include "gui/viewer/export_settings.h"

#include <algorithm>
#include <cmath>

#include "baselib/runtime/bstring.h"

namespace quorvex {

const char* ExportSettings::format_name() const {
  switch (format) {
    case PictureFormat::eps: return "EPS";
    case PictureFormat::jpeg: return "JPEG";
    case PictureFormat::tiff: return "TIFF";
    default: return "PNG";
  }
}

const char* ExportSettings::extension() const {
  switch (format) {
    case PictureFormat::eps: return ".eps";
    case PictureFormat::jpeg: return ".jpg";
    case PictureFormat::tiff: return ".tiff";
    default: return ".png";
  }
}

void ExportSettings::set_steps(int steps, double aspect) {
  width = std::clamp(steps, 0, kMostSteps) * kWidthStep;
  height = static_cast<int>(std::ceil(width / aspect));
}

ExportSettings& export_settings() {
  static ExportSettings settings;
  return settings;
}

}  // namespace quorvex
