#pragma once

namespace quorvex {

/// The part of a display list's window that is shown, in fractions of that window.
struct ZoomState {
  float factor = 1;
  float size = 1;  ///< 1 / factor
  float origin_x = 0, origin_y = 0;
  float centre_x = 0.5f, centre_y = 0.5f;

  /// Doubles the factor about a point. The view may then reach beyond the window.
  void zoom_in(float x, float y);
  /// Halves the factor, keeping the view inside the window.
  void zoom_out(float x, float y);
  void zoom_out_centre() { zoom_out(centre_x, centre_y); }
  // Each moves the view by a twentieth of its size, up to the window's edge.
  void pan_left() { pan(origin_x, centre_x, false); }
  void pan_right() { pan(origin_x, centre_x, true); }
  void pan_down() { pan(origin_y, centre_y, false); }
  void pan_up() { pan(origin_y, centre_y, true); }

 private:
  static void pan(float& origin, float& centre, bool forward);
};

}  // namespace quorvex
