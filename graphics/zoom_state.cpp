#include "graphics/zoom_state.h"

#include <algorithm>

namespace quorvex {

void ZoomState::zoom_in(float x, float y) {
  *this = {factor * 2, size / 2, x - size / 4, y - size / 4, x, y};
}

void ZoomState::zoom_out(float x, float y) {
  if (factor <= 1) return;
  const float half = size;
  const auto origin = [half](float c) {
    return std::min(std::max(c - half, 0.0f) + 2 * half, 1.0f) - 2 * half;
  };
  *this = {factor / 2, 2 * half, origin(x), origin(y), origin(x) + half, origin(y) + half};
}

void ZoomState::pan(float& origin, float& centre, bool forward) {
  const float half = centre - origin, step = 0.1f * half;
  const float shift = forward ? std::min(step, 1 - (centre + half)) : -std::min(step, origin);
  origin += shift;
  centre += shift;
}

}  // namespace quorvex
