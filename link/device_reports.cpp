/*
 * Copies the fields of identity and status replies from fixed byte positions into plain structs,
 * and looks up the output size behind a resolution code. The parsers validate nothing: check byte,
 * reply kind and odd codes are left to the caller. link/reply_decoders.cpp holds its own copy of
 * these positions and of the size table, so a change to the reply layout concerns both.
 */
#include "link/device_reports.h"

#include <array>

namespace tarvik {

namespace {

// Identity reply bytes.
constexpr std::size_t kResolutionByte = 3;
constexpr std::size_t kBrightnessByte = 4;  // level x 2
constexpr std::size_t kMosaicByte = 5;
constexpr std::size_t kModelByte = 6;
constexpr std::size_t kVersionByte = 9;

// Status reply bytes.
constexpr std::size_t kModeByte = 3;
constexpr std::size_t kMainSourceByte = 4;
constexpr std::size_t kSecondSourceByte = 5;
constexpr std::size_t kPipOpenByte = 6;
constexpr std::size_t kTextOpenByte = 7;
constexpr std::size_t kMainSignalByte = 9;
constexpr std::size_t kSecondSignalByte = 10;

// Indexed by the resolution code.
constexpr std::array<CodedResolution, 7> kResolutions{{
    {0, 1024, 768},
    {0, 1024, 768},
    {1, 1280, 1024},
    {1, 1280, 1024},
    {2, 1600, 1200},
    {3, 1920, 1080},
    {3, 1920, 1080},
}};

}  // namespace

IdentityReport ParseIdentityReply(const DeviceFrame& reply) {
  // The level travels doubled: a byte of 32 becomes level 16, and an odd 33 gives 16 too.
  return {.resolution_code = reply[kResolutionByte],
          .brightness_level = static_cast<std::uint8_t>(reply[kBrightnessByte] >> 1),
          .mosaic_mode = reply[kMosaicByte],
          .model_code = reply[kModelByte],
          .version = reply[kVersionByte]};
}

StatusReport ParseStatusReply(const DeviceFrame& reply) {
  return {.display_mode = reply[kModeByte],
          .main_source = reply[kMainSourceByte],
          .second_source = reply[kSecondSourceByte],
          .pip_open = reply[kPipOpenByte],
          .text_open = reply[kTextOpenByte],
          .main_signal = reply[kMainSignalByte],
          .second_signal = reply[kSecondSignalByte]};
}

std::optional<CodedResolution> ResolutionOfCode(std::uint8_t code) {
  // Code 6 is the last entry; 7 and above would index past the table.
  if (code >= kResolutions.size()) return std::nullopt;
  return kResolutions[code];
}

}  // namespace tarvik
