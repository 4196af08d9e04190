#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "link/frame_port.h"
#include "tests/support/virtual_clock.h"

namespace tarvik::testing {

// A port whose incoming bytes arrive at chosen virtual times. Every written
// frame is recorded with the virtual time of the write; a responder may
// schedule the answer to each request.
class ScriptedPort final : public FramePort {
 public:
  struct Written {
    DeviceFrame frame;
    std::int64_t at_ms;
  };
  // Called for every successful write; schedules replies with Deliver/DeliverIn.
  using Responder = std::function<void(ScriptedPort&, const DeviceFrame& request)>;

  explicit ScriptedPort(VirtualClock& clock) : clock_(clock) {}

  int WriteFrame(const DeviceFrame& frame) override;
  int ReadAvailable(DeviceFrame& buffer) override;
  // Drops the bytes that have arrived by now; bytes still on their way stay.
  std::vector<std::uint8_t> DiscardInput() override;
  void AbandonReply(std::size_t missing) override;
  bool HungUp() const override;
  void Note(std::string_view text) override;

  // Bytes that become readable at the absolute virtual time `at_ms`.
  void Deliver(std::int64_t at_ms, std::vector<std::uint8_t> bytes);
  // Bytes that become readable `delay_ms` after the current virtual time.
  void DeliverIn(std::int64_t delay_ms, std::vector<std::uint8_t> bytes);
  void SetResponder(Responder responder);
  // A closed port refuses writes and reads, as an unopened serial port does.
  void SetOpen(bool open);
  // The adapter is pulled out: the port refuses writes and reads and says it hung up, until it
  // is opened or closed.
  void HangUp();

  std::vector<Written> Writes() const;
  // Number of ReadAvailable calls, and of those that returned bytes.
  int ReadCalls() const;
  int Reads() const;
  // Bytes dropped by DiscardInput so far.
  int Discarded() const;
  // What AbandonReply was told, call by call.
  std::vector<std::size_t> Abandoned() const;
  std::vector<std::string> Notes() const;

 private:
  struct Pending {
    std::int64_t at_ms;
    std::uint8_t byte;
  };
  VirtualClock& clock_;
  mutable std::mutex mutex_;
  std::deque<Pending> incoming_;  // ordered by time of arrival
  std::vector<Written> writes_;
  Responder responder_;
  bool open_ = true;
  bool hung_up_ = false;
  int read_calls_ = 0;
  int reads_ = 0;
  int discarded_ = 0;
  std::vector<std::size_t> abandoned_;
  std::vector<std::string> notes_;
};

// A reply as the device frames it: 0x7A, id, kind, data bytes 3.., check byte.
std::vector<std::uint8_t> ReplyBytes(std::uint8_t id, std::uint8_t kind,
                                     std::vector<std::uint8_t> data = {});

}  // namespace tarvik::testing
