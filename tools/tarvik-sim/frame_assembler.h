#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "link/device_frame.h"

namespace tarvik::sim {

// Cuts the byte stream from the client into 13-byte frames the way the
// device's receiver does: bytes before a 0x7A are skipped, and a frame that
// stays incomplete for too long is dropped so that the next 0x7A starts over.
class FrameAssembler {
 public:
  static constexpr std::int64_t kPartialFrameLifetimeMs = 100;

  // Takes bytes that arrived at now_ms; returns the frames they complete, in order.
  std::vector<DeviceFrame> Feed(std::span<const std::uint8_t> bytes, std::int64_t now_ms);

 private:
  DeviceFrame partial_{};
  std::size_t count_ = 0;
  std::int64_t started_ms_ = 0;
};

}  // namespace tarvik::sim
