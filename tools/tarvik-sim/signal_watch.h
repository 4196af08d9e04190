#pragma once

#include <memory>
#include <optional>
#include <string>

namespace tarvik::sim {

// SIGINT, SIGTERM and SIGUSR1 as readable events of a descriptor, so the
// serving loop handles them between two frames instead of inside a handler.
class SignalWatch {
 public:
  // Blocks the three signals for the process; nullptr with a reason in error.
  static std::unique_ptr<SignalWatch> Open(std::string& error);

  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  int fd() const { return fd_; }
  // The next signal that has arrived, if any; never waits.
  std::optional<int> Take();

 private:
  explicit SignalWatch(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace tarvik::sim
