// Replies that arrive in any pieces at any times, with bytes waiting before the request and a
// line that may hang up: Transact must hand back exactly the first 13 bytes that came after its
// request, check byte as it came, or nothing at all.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "link/commands.h"
#include "link/transact.h"

namespace {

using tarvik::DeviceFrame;
using tarvik::kFrameSize;

void Require(bool condition) {
  if (!condition) std::abort();
}

// Time that passes only in sleeps.
class FuzzClock final : public tarvik::Clock {
 public:
  tarvik::LocalDateTime Now() const override { return {}; }
  std::int64_t NowMilliseconds() const override { return now_ms; }
  bool SleepFor(std::int64_t ms, std::stop_token stop) override {
    if (stop.stop_requested()) return false;
    now_ms += std::max<std::int64_t>(ms, 0);
    return true;
  }
  std::int64_t now_ms = 0;
};

struct Piece {
  std::int64_t at_ms;  // arrival; the request is written at 0, so what comes before it waits
  std::vector<std::uint8_t> bytes;
};

// A port whose bytes arrive piece by piece; it may hang up at a time.
class FuzzPort final : public tarvik::FramePort {
 public:
  FuzzPort(const FuzzClock& clock, std::vector<Piece> pieces, std::int64_t hangup_at_ms)
      : clock_(clock), pieces_(std::move(pieces)), hangup_at_ms_(hangup_at_ms) {}

  int WriteFrame(const DeviceFrame&) override {
    ++writes;
    return HungUp() ? 0 : static_cast<int>(kFrameSize);
  }
  int ReadAvailable(DeviceFrame& buffer) override {
    Require(writes == 1);  // nothing is read before the request is out
    if (HungUp()) return 0;
    Arrive();
    const std::size_t n = std::min(queue_.size() - read_, kFrameSize);
    std::copy_n(queue_.begin() + static_cast<std::ptrdiff_t>(read_), n, buffer.begin());
    read_ += n;
    return static_cast<int>(n);
  }
  std::vector<std::uint8_t> DiscardInput() override {
    Require(writes == 0);
    Arrive();
    std::vector<std::uint8_t> stale(queue_.begin() + static_cast<std::ptrdiff_t>(read_),
                                    queue_.end());
    read_ = queue_.size();
    return stale;
  }
  void Note(std::string_view) override {}
  // Only a stop request gives an exchange up, and no exchange here is stopped.
  void AbandonReply(std::size_t) override { Require(false); }
  bool HungUp() const override { return clock_.NowMilliseconds() >= hangup_at_ms_; }

  // The bytes that arrived after the request went out, in order: those a reply may be made of;
  // or those that waited before it.
  std::vector<std::uint8_t> Arrived(bool after_the_request) const {
    std::vector<std::uint8_t> arrived;
    for (const Piece& piece : pieces_) {
      if ((piece.at_ms > 0) == after_the_request) {
        arrived.insert(arrived.end(), piece.bytes.begin(), piece.bytes.end());
      }
    }
    return arrived;
  }

  int writes = 0;

 private:
  void Arrive() {
    while (next_ < pieces_.size() && pieces_[next_].at_ms <= clock_.NowMilliseconds()) {
      queue_.insert(queue_.end(), pieces_[next_].bytes.begin(), pieces_[next_].bytes.end());
      ++next_;
    }
  }

  const FuzzClock& clock_;
  std::vector<Piece> pieces_;  // by arrival
  std::int64_t hangup_at_ms_;
  std::vector<std::uint8_t> queue_;
  std::size_t next_ = 0;
  std::size_t read_ = 0;
};

}  // namespace

// Byte 0: the time-out in polls (0 to 31) and whether the line hangs up; byte 1: when, and the
// odd milliseconds of the time-out. Then pieces: a time byte (below 16: waiting before the
// request; else in 20 ms steps after it), a length byte (0 to 31) and that many bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int polls = data[0] & 0x1F;
  const bool hangs_up = (data[0] & 0x20) != 0;
  const std::int64_t hangup_at_ms =
      hangs_up ? data[1] * 20 + 1 : std::numeric_limits<std::int64_t>::max();
  std::vector<Piece> pieces;
  std::size_t at = 2;
  while (at + 2 <= size) {
    const std::int64_t when = data[at] < 16 ? -1 - data[at] : (data[at] - 16) * 20 + 1;
    const std::size_t length = std::min<std::size_t>(data[at + 1] & 0x1F, size - at - 2);
    pieces.push_back({when, {data + at + 2, data + at + 2 + length}});
    at += 2 + length;
  }
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const Piece& a, const Piece& b) { return a.at_ms < b.at_ms; });
  FuzzClock clock;
  FuzzPort port(clock, pieces, hangup_at_ms);
  std::atomic<std::uint8_t> device_id{1};
  DeviceFrame reply{};
  reply.fill(0xAB);
  const std::int32_t timeout_ms = polls * 200 + (data[1] % 200);
  const tarvik::TransactResult result = tarvik::Transact(tarvik::Link{port, clock, device_id},
                                                         tarvik::StatusQuery(1), reply, timeout_ms);

  Require(port.writes == 1);
  Require(clock.now_ms <= 300 + 200 * polls);
  const std::vector<std::uint8_t> fresh = port.Arrived(true);
  // The id the last '#' reply said: one of the whole frames that waited, then the reply itself.
  std::uint8_t followed = 1;
  for (const DeviceFrame& frame : tarvik::WholeFramesIn(port.Arrived(false))) {
    if (frame[2] == tarvik::command::kSetDeviceId) followed = frame[3];
  }
  if (result == tarvik::TransactResult::Replied) {
    Require(fresh.size() >= kFrameSize && fresh[0] == tarvik::kFrameStart);
    Require(std::equal(reply.begin(), reply.end(), fresh.begin()));
    if (reply[2] == tarvik::command::kSetDeviceId) followed = reply[3];
    Require(device_id == followed);
  } else {
    Require(std::all_of(reply.begin(), reply.end(), [](std::uint8_t b) { return b == 0xAB; }));
    Require(device_id == followed);
    // A whole reply that was there for the first poll, on a line still up, is never missed.
    const auto first =
        std::find_if(pieces.begin(), pieces.end(), [](const Piece& p) { return p.at_ms > 0; });
    const bool whole_first = first != pieces.end() && first->bytes.size() == kFrameSize &&
                             first->bytes[0] == tarvik::kFrameStart && first->at_ms <= 300;
    Require(!(whole_first && polls > 0 && hangup_at_ms > 300));
  }
  return 0;
}
