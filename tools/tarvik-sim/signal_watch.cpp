/*
 * Blocks three signals and reads them from a signalfd instead, one for each call of Take.
 */
#include "tools/tarvik-sim/signal_watch.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarvik::sim {

std::unique_ptr<SignalWatch> SignalWatch::Open(std::string& error) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGUSR1);
  // Blocked before the descriptor is made: an unblocked signal would take its default action and
  // end the process.
  if (sigprocmask(SIG_BLOCK, &signals, nullptr) != 0) {
    error = std::string("sigprocmask: ") + std::strerror(errno);
    return nullptr;
  }
  const int fd = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd < 0) {
    error = std::string("signalfd: ") + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<SignalWatch>(new SignalWatch(fd));
}

SignalWatch::~SignalWatch() {
  close(fd_);
}

std::optional<int> SignalWatch::Take() {
  signalfd_siginfo info{};
  // With nothing pending the read fails at once. A signal raised twice before it is read counts
  // once.
  if (read(fd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return std::nullopt;
  return static_cast<int>(info.ssi_signo);
}

}  // namespace tarvik::sim
