/*
 * Seals, checks and prints the line's frames and finds them in raw bytes. WithCheck, HasValidCheck
 * and WholeFramesIn all rest on FrameCheck, so a frame sealed here passes the test applied to
 * received bytes.
 */
#include "link/device_frame.h"

#include <algorithm>

namespace tarvik {

std::uint8_t FrameCheck(const DeviceFrame& frame) {
  std::uint8_t check = 0;
  for (std::size_t i = 0; i < kCheckByte; ++i)
    check ^= frame[i];
  return check;
}

bool HasValidCheck(const DeviceFrame& frame) {
  return frame[kCheckByte] == FrameCheck(frame);
}

DeviceFrame WithCheck(DeviceFrame frame) {
  // FrameCheck stops before byte 12, so whatever the check byte held before has no effect.
  frame[kCheckByte] = FrameCheck(frame);
  return frame;
}

bool IsBusyReply(const DeviceFrame& reply) {
  constexpr std::size_t kFirstData = 3;
  constexpr std::uint8_t kBusy = 0xFF;
  for (std::size_t i = kFirstData; i < kCheckByte; ++i) {
    if (reply[i] != kBusy) return false;
  }
  return true;
}

std::vector<DeviceFrame> WholeFramesIn(std::span<const std::uint8_t> bytes) {
  std::vector<DeviceFrame> frames;
  std::size_t at = 0;
  while (at + kFrameSize <= bytes.size()) {
    DeviceFrame frame{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), kFrameSize, frame.begin());
    if (frame[0] == kFrameStart && HasValidCheck(frame)) {
      frames.push_back(frame);
      at += kFrameSize;
    } else {
      // One byte on, not thirteen: with a stray 0x7A at offset 0 and a frame at offset 1, a longer
      // step would lose the frame.
      ++at;
    }
  }
  return frames;
}

std::string HexBytes(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 3);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text.push_back(' ');
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return text;
}

}  // namespace tarvik
