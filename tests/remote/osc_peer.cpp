/*
 * Plays one end of an OSC conversation over UDP for a test. The constructor binds a port, Send
 * passes a ready datagram to a port on loopback, and Next waits for a datagram and decodes it
 * through Take, after which Body reads an answer's JSON. They share one socket, which the
 * destructor closes.
 */
#include "tests/remote/osc_peer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvik::remote::testing {

Peer::Peer(const char* address) {
  socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, address, &local.sin_addr);
  socklen_t size = sizeof local;
  // The address still has port 0, so the kernel picks a free one; getsockname reads it back for
  // port_.
  bound_ = socket_ >= 0 && ::bind(socket_, reinterpret_cast<sockaddr*>(&local), size) == 0 &&
           ::getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &size) == 0;
  port_ = ntohs(local.sin_port);
}

Peer::~Peer() {
  if (socket_ >= 0) ::close(socket_);
}

void Peer::Send(const OscDatagram& datagram, int port) const {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, kLoopback, &to.sin_addr);
  ::sendto(socket_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
           sizeof to);
}

std::optional<OscMessage> Peer::Next() const {
  pollfd waiting{socket_, POLLIN, 0};
  if (::poll(&waiting, 1, 2000) != 1) return std::nullopt;
  return Take(0);
}

bool Peer::Quiet() const {
  // A longer datagram is cut to 16 bytes yet still counts as received, and it is consumed, so Next
  // will not see it.
  OscDatagram ignored(16);
  return ::recv(socket_, ignored.data(), ignored.size(), MSG_DONTWAIT) < 0;
}

std::optional<OscMessage> Peer::Take(int flags) const {
  OscDatagram datagram(kOscMaxDatagram);
  const ssize_t size = ::recv(socket_, datagram.data(), datagram.size(), flags);
  if (size < 0) return std::nullopt;
  datagram.resize(static_cast<std::size_t>(size));
  OscDecoded decoded = DecodeOscDatagram(datagram);
  if (!std::holds_alternative<OscMessage>(decoded)) return std::nullopt;
  return std::get<OscMessage>(std::move(decoded));
}

json Body(const std::optional<OscMessage>& answer) {
  if (!answer || answer->arguments.size() != 1) return nullptr;
  const auto* text = std::get_if<std::string>(&answer->arguments[0]);
  return text ? json::parse(*text) : json(nullptr);
}

}  // namespace tarvik::remote::testing
