#include "gui/viewer/export_settings.h"

#include <algorithm>
#include <cmath>

namespace quorvex {

void ExportSettings::set_steps(int steps, double aspect) {
  width = std::clamp(steps, 0, kMostSteps) * kWidthStep;
  height = static_cast<int>(std::ceil(width / aspect));
}

ExportSettings& export_settings() {
  static ExportSettings settings;
  return settings;
}

}  // namespace quorvex
