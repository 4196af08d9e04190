#pragma once

#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "remote/osc_codec.h"

namespace tarvik::remote::testing {

using nlohmann::json;

constexpr const char* kLoopback = "127.0.0.1";

// A UDP socket of the test, bound to a local address: a control surface, or the host that
// feedback goes to.
class Peer {
 public:
  explicit Peer(const char* address = kLoopback);
  ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  bool bound() const { return bound_; }
  int port() const { return port_; }

  void Send(const OscDatagram& datagram, int port) const;
  // The next message that comes, within two seconds; none when nothing came or it was no OSC.
  std::optional<OscMessage> Next() const;
  // True when nothing has come that was not read yet.
  bool Quiet() const;

 private:
  std::optional<OscMessage> Take(int flags) const;

  int socket_ = -1;
  bool bound_ = false;
  int port_ = 0;
};

// The JSON an answer carries, or null when it is none.
json Body(const std::optional<OscMessage>& answer);

}  // namespace tarvik::remote::testing
