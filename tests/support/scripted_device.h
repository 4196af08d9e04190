#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "tests/support/scripted_port.h"

namespace tarvik::testing {

using Bytes = std::vector<std::uint8_t>;

// The identity reply of a Tarvik-B at 1280 x 1024, brightness 8, Mode0, firmware 1.23.
Bytes IdentityBytes(std::uint8_t id = 0);
// A status reply with the given bytes 3 to 11.
Bytes StatusBytes(std::uint8_t id, Bytes data);
// Cut, HDMI with signal.
Bytes StatusBytes(std::uint8_t id = 0);
Bytes WithBadCheck(Bytes frame);

// A processor on a ScriptedPort: it answers the identity query, the status query and every
// other request with the replies set here, each arriving right after the request; an empty
// reply is silence.
class ScriptedDevice {
 public:
  // Runs on the thread of the exchange, inside WriteFrame, before the reply is scheduled.
  using RequestHook = std::function<void(const DeviceFrame& request)>;

  explicit ScriptedDevice(ScriptedPort& port);

  void AnswerIdentity(std::optional<Bytes> reply);
  void AnswerStatus(std::optional<Bytes> reply);
  // Any other request; by default the request itself comes back.
  void AnswerCommands(std::optional<Bytes> reply);
  void EchoCommands();
  void Silence();
  void OnRequest(RequestHook hook);

 private:
  void Respond(ScriptedPort& port, const DeviceFrame& request);

  std::mutex mutex_;
  std::optional<Bytes> identity_ = IdentityBytes();
  std::optional<Bytes> status_ = StatusBytes();
  std::optional<Bytes> command_;
  bool echo_commands_ = true;
  RequestHook hook_;
};

}  // namespace tarvik::testing
