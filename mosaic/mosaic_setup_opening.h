#pragma once

#include <optional>

#include "app/panel_state.h"
#include "mosaic/window_geometry.h"

namespace tarvik {

// What Mosaic Setup opens with. `link_usable` off is the demonstration: values are accepted
// without being sent, and the channel and mode radios start disabled.
struct MosaicSetupOpening {
  Resolution resolution{1024, 768};
  int resolution_index = 0;
  int mosaic_mode = 0;
  int model_code = 0;  // 1 (Tarvik-A) offers Out1 to Out4 only
  bool link_usable = false;

  bool operator==(const MosaicSetupOpening&) const = default;
};

// The demonstration: 1024 x 768, index 0, Mode0, no model.
inline constexpr MosaicSetupOpening kDemonstrationOpening{};

// The device's state as the main window knows it, or nothing while no identity reply has given
// a resolution.
std::optional<MosaicSetupOpening> OpeningFromPanel(const DeviceSummary& device);

// The output channels Mosaic Setup offers the device: Out1 to Out4 on a Tarvik-A (model 1),
// Out1 to Out12 on the others.
static_assert(kMostModelChannels == kMosaicSetupChannels);
constexpr int ChannelsOffered(const MosaicSetupOpening& opening) {
  return ModelChannels(opening.model_code);
}

}  // namespace tarvik
