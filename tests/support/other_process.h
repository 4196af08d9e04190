#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>

namespace tarvik::testing {

// Makes this process the unprivileged user nobody; false where it cannot (it is not root, or the
// system has no such user).
bool BecomeNobody();

// Runs `work` in a child process as the unprivileged user nobody and gives its exit status, or
// nothing where this process cannot make one.
std::optional<int> RunAsNobody(const std::function<int()>& work);

// A child process that runs `hold` and keeps what it opened until the object ends: another
// program that holds a port.
class HoldingProcess {
 public:
  // `hold` returns false when it could not take what it should hold.
  explicit HoldingProcess(const std::function<bool()>& hold);
  ~HoldingProcess();
  HoldingProcess(const HoldingProcess&) = delete;
  HoldingProcess& operator=(const HoldingProcess&) = delete;

  // True once the child holds it.
  bool holding() const { return holding_; }
  pid_t pid() const { return pid_; }
  // Ends the child with SIGKILL, as a program that crashed while it held the port.
  void Kill();

 private:
  pid_t pid_ = -1;
  int release_ = -1;  // closing it tells the child to end
  bool holding_ = false;
};

}  // namespace tarvik::testing
