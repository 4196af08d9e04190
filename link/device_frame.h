#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarvik {

// Every request and every reply on the line is one 13-byte frame:
// 0x7A, device id, command (reply kind), nine parameter bytes, check byte.
inline constexpr std::size_t kFrameSize = 13;
inline constexpr std::uint8_t kFrameStart = 0x7A;  // 'z'
inline constexpr std::size_t kCheckByte = 12;

using DeviceFrame = std::array<std::uint8_t, kFrameSize>;

// XOR of bytes 0 to 11.
std::uint8_t FrameCheck(const DeviceFrame& frame);
// True when byte 12 holds the FrameCheck of bytes 0 to 11.
bool HasValidCheck(const DeviceFrame& frame);
// The frame with byte 12 recomputed.
DeviceFrame WithCheck(DeviceFrame frame);
// The device's answer while it cannot take a request: bytes 3 to 11 all 0xFF. It reports
// nothing and carried nothing out.
bool IsBusyReply(const DeviceFrame& reply);

// The whole frames among bytes whose frame boundaries nobody knows (what was thrown away before a
// request): 13 bytes from a 0x7A whose check byte is right, in order, none overlapping another.
std::vector<DeviceFrame> WholeFramesIn(std::span<const std::uint8_t> bytes);

// Lowercase two-digit hex separated by single spaces ("7a 01 00"); empty for no bytes.
std::string HexBytes(std::span<const std::uint8_t> bytes);

}  // namespace tarvik
