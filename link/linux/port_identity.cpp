/*
 * Decides whether a port name still leads to the terminal it was opened on. IdentityOf condenses
 * two stat results into a PortIdentity; WhyAnotherDevice compares an earlier one with a fresh one,
 * first by the link, then through SameTerminal. Pseudo-terminal numbers are reused, so for those
 * the change time counts too.
 */
#include "link/linux/port_identity.h"

#include <sys/sysmacros.h>

namespace tarvik {
namespace {

// The kernel's UNIX98_PTY_SLAVE_MAJOR and the majors reserved after it.
constexpr unsigned kFirstPseudoTerminalMajor = 136;
constexpr unsigned kPseudoTerminalMajors = 8;

bool operator==(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool operator==(const PortIdentity::Link& a, const PortIdentity::Link& b) {
  return a.file_system == b.file_system && a.inode == b.inode && a.changed == b.changed;
}

std::string DeviceNumber(dev_t device) {
  return std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

}  // namespace

PortIdentity IdentityOf(const struct stat& name, const struct stat& terminal) {
  PortIdentity identity{.device = terminal.st_rdev, .changed = terminal.st_ctim, .link = {}};
  if (S_ISLNK(name.st_mode)) identity.link = {name.st_dev, name.st_ino, name.st_ctim};
  return identity;
}

bool SameTerminal(const PortIdentity& a, const PortIdentity& b) {
  // A serial adapter's node is made anew whenever it is plugged in; only its number tells.
  return a.device == b.device && (!IsPseudoTerminal(a.device) || a.changed == b.changed);
}

std::string WhyAnotherDevice(const PortIdentity& before, const PortIdentity& now,
                             std::string_view path) {
  // A link that is new or made anew is accepted wherever it points; an unchanged link or a plain
  // name must still reach the same terminal.
  if (now.link && !(before.link && *before.link == *now.link)) return {};
  if (SameTerminal(before, now)) return {};
  const std::string name(path);
  // With equal numbers, SameTerminal fails only on a pseudo-terminal's change time.
  if (now.device == before.device) {
    return name + " is another pseudo-terminal now: the one opened before has ended";
  }
  return name + " leads to another device now (" + DeviceNumber(now.device) + ", not " +
         DeviceNumber(before.device) + " as when it was opened)";
}

bool IsPseudoTerminal(dev_t device) {
  return major(device) >= kFirstPseudoTerminalMajor &&
         major(device) < kFirstPseudoTerminalMajor + kPseudoTerminalMajors;
}

unsigned PseudoTerminalNumber(dev_t device) {
  // Each major spans 256 minors: major 137, minor 4 gives 260. Needs a device that passes
  // IsPseudoTerminal, as a lower major would wrap.
  return (major(device) - kFirstPseudoTerminalMajor) * 256 + minor(device);
}

}  // namespace tarvik
