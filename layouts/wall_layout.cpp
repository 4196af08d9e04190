/*
 * Answers questions about a wall's grid of optional windows: which places are filled, which
 * channels appear or are incomplete, and where two layouts differ. The scans count modes from 0
 * and channels from 1, as WallPlace does, and leave the shift to an array index to At.
 */
#include "layouts/wall_layout.h"

#include "app/panel_state.h"

namespace tarvik {

int WallChannels(int model_code) {
  return ModelChannels(model_code);
}

std::vector<WallPlace> WallLayout::Places() const {
  std::vector<WallPlace> places;
  for (int mode = 0; mode < kLayoutModes; ++mode) {
    for (int channel = 1; channel <= kMosaicSetupChannels; ++channel) {
      if (At({mode, channel})) places.push_back({mode, channel});
    }
  }
  return places;
}

std::vector<int> WallLayout::Channels() const {
  std::vector<int> channels;
  // With the channels in the outer loop, a channel held in several modes is entered once and the
  // result comes out ascending.
  for (int channel = 1; channel <= kMosaicSetupChannels; ++channel) {
    for (int mode = 0; mode < kLayoutModes; ++mode) {
      if (At({mode, channel})) {
        channels.push_back(channel);
        break;
      }
    }
  }
  return channels;
}

std::vector<int> WallLayout::MissingChannels() const {
  std::vector<int> missing;
  // The model sets the bound, so the channels a four-channel device has not got do not count as
  // missing. One empty mode is enough to list a channel.
  for (int channel = 1; channel <= WallChannels(model_code); ++channel) {
    for (int mode = 0; mode < kLayoutModes; ++mode) {
      if (!At({mode, channel})) {
        missing.push_back(channel);
        break;
      }
    }
  }
  return missing;
}

LayoutComparison CompareLayouts(const WallLayout& first, const WallLayout& second) {
  LayoutComparison comparison;
  for (int mode = 0; mode < kLayoutModes; ++mode) {
    for (int channel = 1; channel <= kMosaicSetupChannels; ++channel) {
      const WallPlace place{mode, channel};
      const std::optional<ChannelGeometry>& a = first.At(place);
      const std::optional<ChannelGeometry>& b = second.At(place);
      if (a && !b) comparison.only_in_first.push_back(place);
      if (b && !a) comparison.only_in_second.push_back(place);
      // A place that one side lacks is recorded as a whole above; its values have no counterpart
      // to compare.
      if (!a || !b) continue;
      for (const GeometryFieldTraits& traits : kGeometryFieldTraits) {
        const std::int32_t in_first = ValueOf(*a, traits.field);
        const std::int32_t in_second = ValueOf(*b, traits.field);
        if (in_first != in_second) {
          comparison.differences.push_back({place, traits.field, in_first, in_second});
        }
      }
    }
  }
  return comparison;
}

}  // namespace tarvik
