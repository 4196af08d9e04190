#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "fastmosaic/splice_calculation.h"
#include "link/device_frame.h"
#include "link/transact.h"

namespace tarvik {

// Output windows of the four models (model codes 1 to 4), in the order of the dialog's
// output-window buttons.
inline constexpr std::array<std::uint8_t, 4> kModelOutputs{4, 8, 12, 16};

// What an identity reply to Detect tells the dialog.
struct DetectedDevice {
  std::optional<Resolution> resolution;  // none for an unknown resolution code
  int resolution_index = 0;              // the resolution list's row; 0 for an unknown code
  std::uint8_t mosaic_mode = 0;          // as sent; only 0 to 2 have a button
  std::optional<int> model_row;          // row of kModelOutputs; none for an unknown model
};

// The reply to Detect's IdentityQuery, or none when there was no reply, it is not an identity
// reply (byte 2 other than 1) or its check byte is wrong.
std::optional<DetectedDevice> ReadDetectReply(TransactResult result, const DeviceFrame& reply);

// What the dialog knows of the device during one opening.
struct SpliceDevice {
  // Until Detect names a model, grids are limited to what the smallest model drives, the
  // four screens the presets offer to every device.
  static constexpr std::uint8_t kOutputsBeforeDetect = kModelOutputs[0];

  Resolution resolution{1024, 768};
  std::uint8_t max_outputs = kOutputsBeforeDetect;
  std::uint8_t mosaic_mode = 0;
  bool detected = false;

  // Takes what a Detect reply says; an unknown resolution or model leaves the one before.
  void Apply(const DetectedDevice& reply);
};

}  // namespace tarvik
