/*
 * Plays the incoming side of a port from a queue of bytes stamped with virtual arrival times, and
 * records what is written to it. WriteFrame hands each accepted frame to the responder, which may
 * queue an answer through Deliver or DeliverIn; ReadAvailable and DiscardInput take bytes from the
 * front once the clock has reached them. One mutex guards the state, and the records are returned
 * as copies, so a test can look at them while other threads go on.
 */
#include "tests/support/scripted_port.h"

#include <algorithm>

namespace tarvik::testing {

int ScriptedPort::WriteFrame(const DeviceFrame& frame) {
  Responder responder;
  {
    std::lock_guard lock(mutex_);
    if (!open_) return 0;
    writes_.push_back({frame, clock_.NowMilliseconds()});
    // Copied so that it can be called after the lock is released: a responder calls Deliver, which
    // takes the same mutex and would deadlock. The copy also survives a SetResponder made in the
    // meantime.
    responder = responder_;
  }
  if (responder) responder(*this, frame);
  return static_cast<int>(kFrameSize);
}

int ScriptedPort::ReadAvailable(DeviceFrame& buffer) {
  std::lock_guard lock(mutex_);
  // Counted before the open check, so polls of a closed port show up as well.
  ++read_calls_;
  if (!open_) return 0;
  const std::int64_t now = clock_.NowMilliseconds();
  int count = 0;
  // Takes at most one frame's worth and leaves the rest for the next call. The queue is sorted, so
  // the first byte still on its way ends the search.
  while (count < static_cast<int>(kFrameSize) && !incoming_.empty() &&
         incoming_.front().at_ms <= now) {
    buffer[static_cast<std::size_t>(count++)] = incoming_.front().byte;
    incoming_.pop_front();
  }
  if (count > 0) ++reads_;
  return count;
}

std::vector<std::uint8_t> ScriptedPort::DiscardInput() {
  std::lock_guard lock(mutex_);
  std::vector<std::uint8_t> dropped;
  if (!open_) return dropped;
  const std::int64_t now = clock_.NowMilliseconds();
  while (!incoming_.empty() && incoming_.front().at_ms <= now) {
    dropped.push_back(incoming_.front().byte);
    incoming_.pop_front();
  }
  discarded_ += static_cast<int>(dropped.size());
  return dropped;
}

void ScriptedPort::AbandonReply(std::size_t missing) {
  std::lock_guard lock(mutex_);
  abandoned_.push_back(missing);
}

void ScriptedPort::Deliver(std::int64_t at_ms, std::vector<std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  // Keep arrival order: later bytes never overtake earlier ones.
  auto position =
      std::upper_bound(incoming_.begin(), incoming_.end(), at_ms,
                       [](std::int64_t t, const Pending& pending) { return t < pending.at_ms; });
  // New bytes go behind those already due at the same time: with 10 and 20 queued, a delivery at
  // 10 lands between them. The lock is held throughout, so the position stays valid until the
  // insert.
  std::vector<Pending> added;
  added.reserve(bytes.size());
  for (std::uint8_t byte : bytes)
    added.push_back({at_ms, byte});
  incoming_.insert(position, added.begin(), added.end());
}

void ScriptedPort::DeliverIn(std::int64_t delay_ms, std::vector<std::uint8_t> bytes) {
  Deliver(clock_.NowMilliseconds() + delay_ms, std::move(bytes));
}

void ScriptedPort::SetResponder(Responder responder) {
  std::lock_guard lock(mutex_);
  responder_ = std::move(responder);
}

void ScriptedPort::SetOpen(bool open) {
  std::lock_guard lock(mutex_);
  // The queue is left alone, so bytes delivered before a close can still be read after the next
  // open.
  open_ = open;
  hung_up_ = false;
}

void ScriptedPort::HangUp() {
  std::lock_guard lock(mutex_);
  open_ = false;
  hung_up_ = true;
}

bool ScriptedPort::HungUp() const {
  std::lock_guard lock(mutex_);
  return hung_up_;
}

void ScriptedPort::Note(std::string_view text) {
  std::lock_guard lock(mutex_);
  notes_.emplace_back(text);
}

std::vector<std::string> ScriptedPort::Notes() const {
  std::lock_guard lock(mutex_);
  return notes_;
}

std::vector<ScriptedPort::Written> ScriptedPort::Writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

int ScriptedPort::ReadCalls() const {
  std::lock_guard lock(mutex_);
  return read_calls_;
}

int ScriptedPort::Reads() const {
  std::lock_guard lock(mutex_);
  return reads_;
}

int ScriptedPort::Discarded() const {
  std::lock_guard lock(mutex_);
  return discarded_;
}

std::vector<std::size_t> ScriptedPort::Abandoned() const {
  std::lock_guard lock(mutex_);
  return abandoned_;
}

std::vector<std::uint8_t> ReplyBytes(std::uint8_t id, std::uint8_t kind,
                                     std::vector<std::uint8_t> data) {
  DeviceFrame frame{};
  frame[0] = kFrameStart;
  frame[1] = id;
  frame[2] = kind;
  // Data beyond the room before the check byte is dropped; places not given stay zero.
  for (std::size_t i = 0; i < data.size() && i + 3 < kCheckByte; ++i)
    frame[i + 3] = data[i];
  frame = WithCheck(frame);
  return {frame.begin(), frame.end()};
}

}  // namespace tarvik::testing
