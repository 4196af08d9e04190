#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tarvik {

// One rectangle of an output channel, in device pixels, in the order of the settings file and of
// the edit boxes.
struct WindowGeometry {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t hstart = 0;  // left edge, from the left edge of the picture
  std::int32_t vstart = 0;  // top edge, from the top edge of the picture

  bool operator==(const WindowGeometry&) const = default;
};

// The input window takes part of the input picture; the output window is where that part is
// shown on the screen wall.
enum class WindowSide : std::uint8_t { Input = 0, Output = 1 };

// Both windows of one output channel in one mosaic mode.
struct ChannelGeometry {
  WindowGeometry input;
  WindowGeometry output;

  constexpr WindowGeometry& window(WindowSide side) {
    return side == WindowSide::Input ? input : output;
  }
  constexpr const WindowGeometry& window(WindowSide side) const {
    return side == WindowSide::Input ? input : output;
  }
  bool operator==(const ChannelGeometry&) const = default;
};

// Channels and modes a geometry command addresses. Mosaic Setup offers channels 1 to 12, Fast
// Mosaic up to 16.
inline constexpr int kMosaicSetupChannels = 12;

// The device's output resolution: the base of every bound and of the preview's scale, the same
// for the input and the output side.
struct Resolution {
  std::int32_t width = 0;
  std::int32_t height = 0;

  bool operator==(const Resolution&) const = default;
};

// The resolutions by ResolutionIndex, with the names the operator sees.
struct NamedResolution {
  Resolution size;
  std::string_view name;
};
inline constexpr std::array<NamedResolution, 4> kResolutions{{
    {{1024, 768}, "1024X768"},
    {{1280, 1024}, "1280X1024"},
    {{1600, 1200}, "1600X1200"},
    {{1920, 1080}, "1920X1080"},
}};

// The name of a ResolutionIndex; an index outside 0 to 3 has none (the empty text).
constexpr std::string_view ResolutionName(int index) {
  return index >= 0 && index < static_cast<int>(kResolutions.size()) ? kResolutions[index].name
                                                                     : std::string_view{};
}

}  // namespace tarvik
