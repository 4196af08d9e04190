#pragma once

#include <sys/types.h>

#include <vector>

namespace tarvik {

// Who has a terminal open, read from /proc. A program that ends without closing the port (a
// crash, kill -9) takes its lock with it, but the terminal's exclusive mode stays for as long as
// the other end of a pseudo-terminal is open, and every open but root's is refused: the mode is
// stale when nobody uses the terminal any more.
struct TerminalUsers {
  struct Descriptor {
    pid_t pid;
    int fd;
  };

  // A process that is not the terminal's device side has it open.
  bool in_use = false;
  // The descriptors on the terminal that its device side keeps: a process holding the
  // pseudo-terminal's master (the simulator, a serial-over-network bridge) may keep its own end
  // open too. Through one of them a stale exclusive mode can be cleared when no open can.
  std::vector<Descriptor> device_side;
};

// Every process's descriptors on the character device `terminal` but `own_fd` of this process
// (-1: none). The descriptors of another user's processes cannot be seen and are passed over:
// only root could have opened a pseudo-terminal this user owns. A process of this user whose
// descriptors cannot be seen counts as using it.
TerminalUsers FindTerminalUsers(dev_t terminal, int own_fd);

// Clears the exclusive mode of `terminal` through one of `descriptors`, copied with pidfd_getfd
// (which the kernel allows on a process of the same user); true when that worked.
bool ClearExclusiveModeThrough(const std::vector<TerminalUsers::Descriptor>& descriptors,
                               dev_t terminal);

}  // namespace tarvik
