/*
 * Fills a whole buffer from the kernel's random source, returning an empty string on success or
 * the system's error text.
 */
#include "platform/random_bytes.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace tarvik {

std::string FillRandomBytes(std::span<unsigned char> bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // A call may deliver fewer bytes than asked, so the next continues behind them.
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got > 0) {
      filled += static_cast<std::size_t>(got);
    } else if (errno != EINTR) {
      return std::strerror(errno);
    }
  }
  return {};
}

}  // namespace tarvik
