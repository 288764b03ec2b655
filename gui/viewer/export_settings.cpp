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

std::string written_name(const std::string& name, PictureFormat format) {
  const char* extension = ".png";
  switch (format) {
    case PictureFormat::eps: return name + ".eps";
    case PictureFormat::bmp: extension = ".bmp"; break;
    case PictureFormat::jpeg: extension = ".jpeg"; break;
    case PictureFormat::tiff: extension = ".tiff"; break;
    default: break;
  }
  return lower_case(name).find(extension) == std::string::npos ? name + extension : name;
}

}  // namespace quorvex
