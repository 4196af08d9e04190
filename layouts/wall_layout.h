#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mosaic/geometry_field.h"
#include "mosaic/window_geometry.h"

namespace tarvik {

// A wall has the channels Mosaic Setup offers in each of the device's mosaic modes.
inline constexpr int kLayoutModes = 3;

// Mosaic Setup's twelve output channels; four on a Tarvik-A (model code 1).
int WallChannels(int model_code);

// One output channel in one mosaic mode.
struct WallPlace {
  int mode = 0;     // 0 to 2
  int channel = 1;  // 1 to 12

  auto operator<=>(const WallPlace&) const = default;
};

// The input and output window of every output channel in every mosaic mode, with what the
// device was when they were read. A place may be empty: a channel that did not answer, or a file
// without its entries.
struct WallLayout {
  int model_code = 0;         // 0: not known
  int resolution_index = -1;  // ResolutionIndex 0 to 3; -1: not known
  std::string read_at;        // local time, "2024-05-31 18:04:09"; empty: not known

  std::array<std::array<std::optional<ChannelGeometry>, kMosaicSetupChannels>, kLayoutModes>
      windows;

  std::optional<ChannelGeometry>& At(WallPlace place) {
    return windows[static_cast<std::size_t>(place.mode)]
                  [static_cast<std::size_t>(place.channel - 1)];
  }
  const std::optional<ChannelGeometry>& At(WallPlace place) const {
    return windows[static_cast<std::size_t>(place.mode)]
                  [static_cast<std::size_t>(place.channel - 1)];
  }
  // The places that hold windows, mode by mode and channel by channel.
  std::vector<WallPlace> Places() const;
  // The channels that hold windows in at least one mode, in order.
  std::vector<int> Channels() const;
  // The channels of the layout's model (all twelve while it is not known) that lack their
  // windows in some mode, in order: a channel that did not answer when the wall was read. A
  // layout without any is complete.
  std::vector<int> MissingChannels() const;

  bool operator==(const WallLayout&) const = default;
};

// One value that two layouts (or a layout and the device) do not share.
struct ValueDifference {
  WallPlace place;
  GeometryField field;
  std::int32_t first;
  std::int32_t second;

  bool operator==(const ValueDifference&) const = default;
};

struct LayoutComparison {
  std::vector<ValueDifference> differences;  // by place, then in the order of GeometryField
  std::vector<WallPlace> only_in_first;      // places the second one has not got
  std::vector<WallPlace> only_in_second;

  bool Same() const {
    return differences.empty() && only_in_first.empty() && only_in_second.empty();
  }
};

// Every value of the places both hold, and the places only one holds. The model, resolution and
// time are not compared: a layout put back on another device is still the same layout.
LayoutComparison CompareLayouts(const WallLayout& first, const WallLayout& second);

}  // namespace tarvik
