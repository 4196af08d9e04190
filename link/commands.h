#pragma once

#include <cstdint>
#include <optional>

#include "link/device_frame.h"

namespace tarvik {

// An input of the processor, as the device numbers it.
enum class SourceCode : std::uint8_t {
  V1 = 0,
  V2 = 1,
  DP = 2,
  None = 3,
  VGA = 4,
  DVI = 5,
  HDMI = 6,
  SDI = 7,
};

// How the output picture is composed.
enum class DisplayMode : std::uint8_t { Cut = 0, Fade = 1, PIP = 2, POP = 3, Text = 4 };

// Command bytes (byte 2 of a request).
namespace command {
inline constexpr std::uint8_t kStatusQuery = 0x00;
inline constexpr std::uint8_t kIdentityQuery = 0x01;
inline constexpr std::uint8_t kSelectSourceBase = 11;      // + 2 x SourceCode
inline constexpr std::uint8_t kSetDeviceId = 0x23;         // '#', also the reply kind
inline constexpr std::uint8_t kSetMosaicMode0 = 37;        // Mode1 39, Mode2 41
inline constexpr std::uint8_t kHandshake = 0x3E;           // '>'
inline constexpr std::uint8_t kHandshakeParameter = 0x56;  // 'V', in bytes 3, 4 and 5
inline constexpr std::uint8_t kSetDisplayMode = 47;
inline constexpr std::uint8_t kSetBrightness = 65;

// Window geometry of one output channel in one mosaic mode.
inline constexpr std::uint8_t kSetInputHStart = 113;
inline constexpr std::uint8_t kSetInputVStart = 115;
inline constexpr std::uint8_t kSetInputWidth = 117;
inline constexpr std::uint8_t kSetInputHeight = 119;
inline constexpr std::uint8_t kSetOutputHStart = 121;  // value + 32 on the line
inline constexpr std::uint8_t kSetOutputVStart = 123;  // value + 8 on the line
inline constexpr std::uint8_t kSetOutputWidth = 125;
inline constexpr std::uint8_t kSetOutputHeight = 127;
inline constexpr std::uint8_t kReadInputWindowBase = 158;   // + channel
inline constexpr std::uint8_t kReadOutputWindowBase = 222;  // + channel
inline constexpr int kMaxChannel = 16;
}  // namespace command

// Time-outs handed to Transact, in milliseconds.
namespace timeout {
inline constexpr std::int32_t kPoll = 1000;  // status poller, the status after a command
inline constexpr std::int32_t kMosaicCommand = 1000;
inline constexpr std::int32_t kMosaicRead = 3000;
inline constexpr std::int32_t kHandshake = 4000;
inline constexpr std::int32_t kConnectStatus = 6000;
inline constexpr std::int32_t kCommand = 6000;  // every command of the command sender
inline constexpr std::int32_t kConnectIdentity = 10000;
inline constexpr std::int32_t kScheduler = 10000;
inline constexpr std::int32_t kFastMosaic = 10000;
}  // namespace timeout

inline constexpr int kBrightnessLevels = 17;  // levels 0 to 16
inline constexpr int kMosaicModes = 3;

constexpr std::uint8_t SelectSourceByte(SourceCode source) {
  return static_cast<std::uint8_t>(command::kSelectSourceBase + 2 * static_cast<int>(source));
}
constexpr std::uint8_t SetMosaicModeByte(int mode) {
  return static_cast<std::uint8_t>(command::kSetMosaicMode0 + 2 * mode);
}
// The source a command byte selects; none when it is no SelectSource.
constexpr std::optional<SourceCode> SourceOfByte(std::uint8_t command_byte) {
  for (int code = 0; code <= static_cast<int>(SourceCode::SDI); ++code) {
    const auto source = static_cast<SourceCode>(code);
    if (source != SourceCode::None && SelectSourceByte(source) == command_byte) return source;
  }
  return std::nullopt;
}
// The mosaic mode a command byte sets; none when it is no SetMosaicMode.
constexpr std::optional<int> MosaicModeOfByte(std::uint8_t command_byte) {
  for (int mode = 0; mode < kMosaicModes; ++mode) {
    if (SetMosaicModeByte(mode) == command_byte) return mode;
  }
  return std::nullopt;
}

// A request with the given command byte and parameter; the other data bytes
// are 0. Byte 12 holds the check byte (Transact recomputes it anyway).
DeviceFrame CommandFrame(std::uint8_t device_id, std::uint8_t command_byte,
                         std::uint8_t parameter = 0);

DeviceFrame HandshakeCommand(std::uint8_t device_id);
DeviceFrame IdentityQuery(std::uint8_t device_id);
DeviceFrame StatusQuery(std::uint8_t device_id);
DeviceFrame SelectSource(std::uint8_t device_id, SourceCode source);
DeviceFrame SetDisplayMode(std::uint8_t device_id, DisplayMode mode);
// level 0 to 16, sent doubled.
DeviceFrame SetBrightness(std::uint8_t device_id, int level);
// mode 0 to 2.
DeviceFrame SetMosaicMode(std::uint8_t device_id, int mode);
// Goes to device id 0 and carries the new id; the device answers '#' and the new id.
DeviceFrame SetDeviceId(std::uint8_t new_id);

}  // namespace tarvik
