#pragma once

#include <cstdint>

#include "mosaic/geometry_field.h"
#include "mosaic/window_geometry.h"

namespace tarvik {

// The geometry of the channel and mode the dialog shows: the windows it last read from the
// device for them or loaded from the settings file, and each value accepted since, one field at
// a time. It supplies the second value of every sum bound and the preview's rectangles: a value
// is judged beside the windows of the channel it is sent to, as the dialog read or loaded them.
class AppliedGeometry {
 public:
  // Until the device has been read: both windows 1024 x 768 at (0, 0).
  AppliedGeometry() = default;

  const ChannelGeometry& windows() const { return windows_; }
  const WindowGeometry& window(WindowSide side) const { return windows_.window(side); }
  std::int32_t value(GeometryField field) const { return ValueOf(windows_, field); }

  // A successful read, or a load from the file, replaces its window whole.
  void ReplaceWindow(WindowSide side, const WindowGeometry& window) {
    windows_.window(side) = window;
  }
  // A value the device accepted (or the demonstration took) replaces that one field.
  void Accept(GeometryField field, std::int32_t value) { SetValue(windows_, field, value); }

 private:
  ChannelGeometry windows_{{1024, 768, 0, 0}, {1024, 768, 0, 0}};
};

}  // namespace tarvik
