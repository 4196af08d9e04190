#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace tarvik {

// A process that has a terminal open, as far as the system tells.
struct TerminalUser {
  pid_t pid = 0;
  uid_t uid = 0;
  std::string program;  // its command name
};

// Who has a terminal open, read from /proc. A program that ends without closing the port (a
// crash, kill -9) takes its lock with it, but the terminal's exclusive mode stays for as long as
// the other end of a pseudo-terminal is open, and every open but root's is refused.
struct TerminalUsers {
  // Processes with a descriptor on the terminal or its lock, but not its device side.
  std::vector<TerminalUser> users;
  // The processes that hold a pseudo-terminal's master (the simulator, socat, a
  // serial-over-network bridge), which may keep their own end of the slave open too.
  std::vector<TerminalUser> device_side;
  // Processes whose users may open the terminal by its permissions, but whose descriptors this
  // user cannot see: any of them may be using it.
  std::vector<TerminalUser> unseen;
  // The system shows this user its own processes alone (/proc mounted with hidepid, as the
  // service's sandbox has it): any other may be using the terminal.
  bool others_hidden = false;
};

// Every process's descriptors on the terminal whose node `node` is (for a pseudo-terminal, in the
// same instance of /dev/pts: each container's has a /dev/pts/0), but `own_fd` of this process
// (-1: none), and every lock on the node. `proc` is where the system's process table is mounted.
// Root's processes, which only root can look into, are passed over when they cannot be seen.
TerminalUsers FindTerminalUsers(const struct stat& node, int own_fd,
                                const std::string& proc = "/proc");

// Whether an exclusive mode found on the terminal was left by a program that ended: a
// pseudo-terminal that nobody but its device side has open, as far as this user can see. A
// serial port's mode ends with the last descriptor on it, so one found set has a live holder.
bool LeftByAProgramThatEnded(const TerminalUsers& users, bool pseudo_terminal);

// For the trace after an open of `path` was refused as busy: who holds it, or, when its mode was
// left by a program that ended, what keeps it and how to free it.
std::string WhyBusy(const std::string& path, const TerminalUsers& users, bool pseudo_terminal);

}  // namespace tarvik
