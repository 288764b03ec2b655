// How pictures are exported: one set of choices for the whole program, kept between exports.
#pragma once

#include "graphics/pane.h"

namespace quorvex {

struct ExportSettings {
  PictureFormat format = PictureFormat::png;
  int width = 2048;  ///< A multiple of 64, up to 7680.
  int height = 1536;
  int pen = 0;  ///< 0 is the thinnest pen; k gives k/1024 of the picture's larger side.

  static constexpr int kWidthStep = 64;
  static constexpr int kMostSteps = 120;

  /// From the slider's position, for a picture of this width over height.
  void set_steps(int steps, double aspect);
};

/// The process's settings; main thread only.
ExportSettings& export_settings();

}  // namespace quorvex
