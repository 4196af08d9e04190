#include "link/transact.h"

#include <algorithm>
#include <cstdio>

#include "link/commands.h"

namespace tarvik {
namespace {

// A device that took a new id answers '#' with that id; the link follows it at once.
bool FollowDeviceId(const Link& link, const DeviceFrame& reply) {
  if (reply[2] != command::kSetDeviceId) return false;
  link.device_id.store(reply[3]);
  return true;
}

// Bytes waiting before a request are no reply to it, but a '#' reply among them, come too late
// for its own exchange, still tells the id the device answers to now.
void DiscardStaleInput(const Link& link) {
  for (const DeviceFrame& frame : WholeFramesIn(link.port.DiscardInput())) {
    if (!FollowDeviceId(link, frame)) continue;
    char note[80];
    std::snprintf(note, sizeof note, "device id %d, from a '#' reply among the discarded bytes",
                  frame[3]);
    link.port.Note(note);
  }
}

}  // namespace

TransactResult Transact(const Link& link, const DeviceFrame& request, DeviceFrame& reply,
                        std::int32_t timeout_ms, std::stop_token stop, const ReplyRead& read) {
  if (stop.stop_requested()) return TransactResult::NotWritten;
  const DeviceFrame frame = WithCheck(request);
  // A late or doubled reply to an earlier request would be taken for this one's.
  DiscardStaleInput(link);
  const int written = link.port.WriteFrame(frame);
  // The device needs the pause after every request, also one that failed.
  const bool settled = link.clock.SleepFor(kSettleAfterWriteMs, stop);
  if (written < 1) return TransactResult::NotWritten;
  if (!settled) {
    link.port.AbandonReply(kFrameSize);
    return TransactResult::NoReply;
  }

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
    if (link.port.HungUp()) return TransactResult::NoReply;
    if (count == kFrameSize && received[0] == kFrameStart) {
      reply = received;
      FollowDeviceId(link, reply);
      // The pause counts from the reply: whatever `read` takes of it does not move the next
      // frame on the wire.
      const std::int64_t read_at = link.clock.NowMilliseconds();
      if (read) read(reply);
      const std::int64_t taken = link.clock.NowMilliseconds() - read_at;
      link.clock.SleepFor(std::max<std::int64_t>(0, kPollIntervalMs - taken), stop);
      return TransactResult::Replied;
    }
    if (!link.clock.SleepFor(kPollIntervalMs, stop)) {
      link.port.AbandonReply(count < kFrameSize ? kFrameSize - count : 0);
      return TransactResult::NoReply;
    }
  }
  return TransactResult::NoReply;
}

}  // namespace tarvik
