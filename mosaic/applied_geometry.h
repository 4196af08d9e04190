#pragma once

#include <cstdint>

#include "mosaic/geometry_field.h"
#include "mosaic/window_geometry.h"

namespace tarvik {

// The channel geometry the device is known to hold for the channel and mode being worked on: the
// windows last read from it, or the values it last accepted one field at a time. It supplies the
// second value of every sum bound and the preview's rectangles. Loading a channel from the
// settings file does not change it: the file is not the device.
class AppliedGeometry {
 public:
  // Until the device has been read: both windows 1024 x 768 at (0, 0).
  AppliedGeometry() = default;

  const ChannelGeometry& windows() const { return windows_; }
  const WindowGeometry& window(WindowSide side) const { return windows_.window(side); }
  std::int32_t value(GeometryField field) const { return ValueOf(windows_, field); }

  // A successful read replaces its window whole.
  void ReplaceWindow(WindowSide side, const WindowGeometry& window) {
    windows_.window(side) = window;
  }
  // A value the device accepted (or the demonstration took) replaces that one field.
  void Accept(GeometryField field, std::int32_t value) { SetValue(windows_, field, value); }

 private:
  ChannelGeometry windows_{{1024, 768, 0, 0}, {1024, 768, 0, 0}};
};

}  // namespace tarvik
