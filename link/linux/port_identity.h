#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

// What a port name led to when it was opened. After a hang-up the port is opened again by the
// same name, and by then the name may lead to a device nobody chose: the simulator ended and the
// number of its pseudo-terminal went to the next terminal opened on the machine. Frames must
// never go there.
struct PortIdentity {
  // A symbolic link, by the inode it has: a link made anew (udev's /dev/serial/by-id link for an
  // adapter plugged back, the simulator started again with --link) names what it points to now.
  struct Link {
    dev_t file_system = 0;
    ino_t inode = 0;
    timespec changed{};
  };

  dev_t device = 0;  // the terminal's device number
  // When the terminal's node changed last: for a pseudo-terminal, when it was allocated, as the
  // kernel makes a new node for every one and never touches its change time afterwards.
  timespec changed{};
  std::optional<Link> link;  // set when the name itself is a symbolic link
};

// From the lstat of the name and the stat of the terminal it leads to.
PortIdentity IdentityOf(const struct stat& name, const struct stat& terminal);

// Whether both are the same terminal, whatever name led to it.
bool SameTerminal(const PortIdentity& a, const PortIdentity& b);

// Empty when `path`, now leading to `now`, may be opened again for the device that was `before`;
// else why not, for the trace.
std::string WhyAnotherDevice(const PortIdentity& before, const PortIdentity& now,
                             std::string_view path);

// A Unix 98 pseudo-terminal's slave side (/dev/pts/N), and its N.
bool IsPseudoTerminal(dev_t device);
unsigned PseudoTerminalNumber(dev_t device);

}  // namespace tarvik
