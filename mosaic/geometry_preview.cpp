#include "mosaic/geometry_preview.h"

namespace tarvik {
namespace {

int Scaled(double scale, std::int32_t value) {
  return static_cast<int>(scale * value);  // cuts toward zero
}

}  // namespace

PixelRect PreviewRect(const PixelRect& frame, Resolution resolution, const WindowGeometry& window) {
  // A resolution of 0 cannot reach here (the dialog always has one), but must not divide by 0.
  const double sx =
      resolution.width > 0 ? static_cast<double>(frame.width) / resolution.width : 0.0;
  const double sy =
      resolution.height > 0 ? static_cast<double>(frame.height) / resolution.height : 0.0;
  return {frame.x + Scaled(sx, window.hstart), frame.y + Scaled(sy, window.vstart),
          Scaled(sx, window.width), Scaled(sy, window.height)};
}

WindowGeometry ClippedToResolution(const WindowGeometry& window, Resolution resolution) {
  WindowGeometry clipped = window;
  if (window.hstart + window.width > resolution.width) {
    clipped.width = resolution.width - window.hstart;
  }
  if (window.vstart + window.height > resolution.height) {
    clipped.height = resolution.height - window.vstart;
  }
  return clipped;
}

}  // namespace tarvik
