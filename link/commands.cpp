/*
 * Builds 13-byte request frames. CommandFrame lays out bytes 0 to 3, leaves 4 to 11 at zero and
 * seals byte 12; the other builders only choose its arguments, except the handshake, which fills
 * two more bytes and seals again.
 */
#include "link/commands.h"

namespace tarvik {

DeviceFrame CommandFrame(std::uint8_t device_id, std::uint8_t command_byte,
                         std::uint8_t parameter) {
  DeviceFrame frame{};
  frame[0] = kFrameStart;
  frame[1] = device_id;
  frame[2] = command_byte;
  frame[3] = parameter;
  return WithCheck(frame);
}

DeviceFrame HandshakeCommand(std::uint8_t device_id) {
  DeviceFrame frame = CommandFrame(device_id, command::kHandshake, command::kHandshakeParameter);
  // Two equal bytes cancel out in the XOR, so the check byte stays what CommandFrame computed;
  // sealing again covers values that differ.
  frame[4] = command::kHandshakeParameter;
  frame[5] = command::kHandshakeParameter;
  return WithCheck(frame);
}

DeviceFrame IdentityQuery(std::uint8_t device_id) {
  return CommandFrame(device_id, command::kIdentityQuery);
}

DeviceFrame StatusQuery(std::uint8_t device_id) {
  return CommandFrame(device_id, command::kStatusQuery);
}

DeviceFrame SelectSource(std::uint8_t device_id, SourceCode source) {
  // HDMI, code 6, gives 11 + 12 = 23.
  return CommandFrame(device_id, SelectSourceByte(source));
}

DeviceFrame SetDisplayMode(std::uint8_t device_id, DisplayMode mode) {
  return CommandFrame(device_id, command::kSetDisplayMode, static_cast<std::uint8_t>(mode));
}

DeviceFrame SetBrightness(std::uint8_t device_id, int level) {
  // Level 16 goes out as 32.
  return CommandFrame(device_id, command::kSetBrightness, static_cast<std::uint8_t>(level * 2));
}

DeviceFrame SetMosaicMode(std::uint8_t device_id, int mode) {
  return CommandFrame(device_id, SetMosaicModeByte(mode));
}

DeviceFrame SetDeviceId(std::uint8_t new_id) {
  return CommandFrame(0, command::kSetDeviceId, new_id);
}

}  // namespace tarvik
