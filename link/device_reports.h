#pragma once

#include <cstdint>
#include <optional>

#include "link/device_frame.h"

namespace tarvik {

// What an identity reply tells of the processor. Any byte values are taken as they come.
struct IdentityReport {
  std::uint8_t resolution_code = 0;
  std::uint8_t brightness_level = 0;  // byte 4 halved
  std::uint8_t mosaic_mode = 0;
  std::uint8_t model_code = 0;
  std::uint8_t version = 0;  // firmware version x 100
};

// What a status reply tells of the picture. The flags are the bytes as they come: the device
// means 1 by "set", and the panel tests some of them for 0 and some for 1.
struct StatusReport {
  std::uint8_t display_mode = 0;   // DisplayMode, or any other code
  std::uint8_t main_source = 0;    // SourceCode, or any other code
  std::uint8_t second_source = 0;  // the PIP window, the right picture, the text source
  std::uint8_t pip_open = 0;       // 1: the PIP window has no source
  std::uint8_t text_open = 0;      // 1: the text has no source
  std::uint8_t main_signal = 0;    // 1: signal present
  // 1: signal present; in Cut and Fade also a VGA main picture's flag.
  std::uint8_t second_signal = 0;
};

IdentityReport ParseIdentityReply(const DeviceFrame& reply);
StatusReport ParseStatusReply(const DeviceFrame& reply);

// An output resolution the identity reply names by its code.
struct CodedResolution {
  std::uint8_t index;  // 0 = 1024X768, 1 = 1280X1024, 2 = 1600X1200, 3 = 1920X1080
  std::int32_t width;
  std::int32_t height;
};
// Codes 0 to 6; higher codes name no size.
std::optional<CodedResolution> ResolutionOfCode(std::uint8_t code);

}  // namespace tarvik
