#pragma once

#include <cstdint>

#include "mosaic/window_geometry.h"

namespace tarvik {

// A rectangle in the dialog's client pixels.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool operator==(const PixelRect&) const = default;
};

// Where a window is drawn over its preview frame: the frame stands for the whole resolution, and
// each value is scaled by frame size / resolution and cut toward zero. The result is not clipped
// to the frame: a negative output start lies left of or above it, a window wider than the
// resolution reaches past it.
PixelRect PreviewRect(const PixelRect& frame, Resolution resolution, const WindowGeometry& window);

// The demonstration's output window cut at the resolution's right and bottom edges, as it is
// drawn when its vertical start is applied there.
WindowGeometry ClippedToResolution(const WindowGeometry& window, Resolution resolution);

}  // namespace tarvik
