#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <stop_token>

#include "link/device_frame.h"
#include "link/frame_port.h"
#include "platform/clock.h"

namespace tarvik {

// Outcome of one exchange.
enum class TransactResult : std::uint8_t {
  NoReply = 0,   // no 13-byte reply starting with 0x7A within the attempts
  Replied = 13,  // reply copied out; its check byte is the caller's to test
  NotWritten = 255,
};

class LineRecovery;

// What an exchange works on: the port, the clock that paces it, and the
// device id of whoever owns the link, which a '#' reply changes.
struct Link {
  FramePort& port;
  Clock& clock;
  std::atomic<std::uint8_t>& device_id;
  // For whoever holds the line for a while: who brings it back after a hang-up. None for a
  // worker's turn, as the workers bring it back themselves.
  LineRecovery* recovery = nullptr;
};

// The link is lost at the eighth exchange in a row that brought no reply, not the seventh; any
// reply starts the count again. The workers count their polls and commands; whoever holds the
// line for a while (a wall-layout job) counts its own exchanges by the same rule.
inline constexpr std::uint8_t kLinkLostAfter = 8;

// Pause after every write and after every poll, in milliseconds.
inline constexpr std::int64_t kSettleAfterWriteMs = 300;
inline constexpr std::int64_t kPollIntervalMs = 200;

// One request/reply exchange. Byte 12 of `request` is recomputed. `reply`
// is written only on Replied. The caller holds the link for the whole call.
// Whatever waits on the line before the request is written is discarded; a whole '#' reply among
// it still moves the link to its id. A
// stop request cuts the pauses short and ends the exchange at once: NoReply,
// or NotWritten when nothing was written; so does a line that hangs up. An
// exchange a stop ended tells the port what is still to come of its reply.
// `read` is given the reply the moment it is whole, before the pause that follows it: what the
// reply shows is known then, while the caller still holds the line through that pause. The
// pause counts from the reply, so the time `read` takes (up to the pause) moves nothing on the
// wire.
using ReplyRead = std::function<void(const DeviceFrame& reply)>;
TransactResult Transact(const Link& link, const DeviceFrame& request, DeviceFrame& reply,
                        std::int32_t timeout_ms, std::stop_token stop = {},
                        const ReplyRead& read = {});

// Replied with a correct check byte.
inline bool IsValidReply(TransactResult result, const DeviceFrame& reply) {
  return result == TransactResult::Replied && HasValidCheck(reply);
}

}  // namespace tarvik
