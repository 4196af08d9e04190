/*
 * Binds a loopback socket without naming a port, so that the system picks an unused one, then
 * reads the number back and closes the socket.
 */
#include "tests/support/free_port.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvik::testing {

int FreePort(PortKind kind) {
  const int fd = ::socket(AF_INET, kind == PortKind::Tcp ? SOCK_STREAM : SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The port is still zero here, which asks for any free one; getsockname overwrites it with the
  // choice. A failed socket call makes bind fail too, which gives 0.
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
  ::close(fd);
  return bound ? ntohs(address.sin_port) : 0;
}

}  // namespace tarvik::testing
