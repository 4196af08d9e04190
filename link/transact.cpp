#include "link/transact.h"

#include <algorithm>

#include "link/commands.h"

namespace tarvik {

TransactResult Transact(const Link& link, const DeviceFrame& request, DeviceFrame& reply,
                        std::int32_t timeout_ms) {
  const DeviceFrame frame = WithCheck(request);
  const int written = link.port.WriteFrame(frame);
  // The device needs the pause after every request, also one that failed.
  link.clock.SleepFor(kSettleAfterWriteMs);
  if (written < 1) return TransactResult::NotWritten;

  const std::int32_t attempts = timeout_ms / static_cast<std::int32_t>(kPollIntervalMs);
  DeviceFrame received{};
  std::size_t count = 0;  // may pass 13: then this exchange can only fail
  for (std::int32_t attempt = 0; attempt < attempts; ++attempt) {
    DeviceFrame chunk{};
    const int n = link.port.ReadAvailable(chunk);
    if (n > 0) {
      const auto size = static_cast<std::size_t>(n);
      if (count < kFrameSize) {
        const std::size_t kept = std::min(size, kFrameSize - count);
        std::copy_n(chunk.begin(), kept, received.begin() + static_cast<std::ptrdiff_t>(count));
      }
      count += size;
    }
    if (count == kFrameSize && received[0] == kFrameStart) {
      reply = received;
      // A device that took a new id answers '#' with that id; follow it at once.
      if (reply[2] == command::kSetDeviceId) link.device_id.store(reply[3]);
      link.clock.SleepFor(kPollIntervalMs);
      return TransactResult::Replied;
    }
    link.clock.SleepFor(kPollIntervalMs);
  }
  return TransactResult::NoReply;
}

}  // namespace tarvik
