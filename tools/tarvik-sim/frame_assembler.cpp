/*
 * Keeps a partial frame between calls, so a frame may arrive in pieces and one call may complete
 * several.
 */
#include "tools/tarvik-sim/frame_assembler.h"

namespace tarvik::sim {

std::vector<DeviceFrame> FrameAssembler::Feed(std::span<const std::uint8_t> bytes,
                                              std::int64_t now_ms) {
  // The age counts from the start byte, not from the latest byte.
  if (count_ > 0 && now_ms - started_ms_ > kPartialFrameLifetimeMs) count_ = 0;
  std::vector<DeviceFrame> frames;
  for (const std::uint8_t byte : bytes) {
    if (count_ == 0) {
      if (byte != kFrameStart) continue;
      started_ms_ = now_ms;
    }
    partial_[count_++] = byte;
    if (count_ == kFrameSize) {
      frames.push_back(partial_);
      count_ = 0;
    }
  }
  return frames;
}

}  // namespace tarvik::sim
