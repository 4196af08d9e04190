#include "link/terminal_users.h"

#include <dirent.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "link/port_identity.h"

namespace tarvik {
namespace {

// /dev/ptmx and /dev/pts/ptmx: every pseudo-terminal master is a descriptor on one of them.
const dev_t kMasters = makedev(5, 2);

struct CloseFolder {
  void operator()(DIR* folder) const { ::closedir(folder); }
};
using Folder = std::unique_ptr<DIR, CloseFolder>;

Folder OpenFolder(const std::string& path) {
  return Folder(::opendir(path.c_str()));
}

std::optional<int> NumberNamed(std::string_view name) {
  int number = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  if (error != std::errc{} || end != name.data() + name.size()) return std::nullopt;
  return number;
}

// Whether the descriptor behind /proc's `link` is a file under /dev. Only those are looked at:
// the stat of a file on a network or FUSE file system that does not answer would hang.
bool IsDevice(const std::string& link) {
  std::array<char, 16> target{};
  const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
  return length > 0 &&
         std::string_view(target.data(), static_cast<std::size_t>(length)).starts_with("/dev/");
}

// The pseudo-terminal whose master `fdinfo` describes: its "tty-index" line.
std::optional<unsigned> MasterOf(const std::string& fdinfo) {
  std::ifstream in(fdinfo);
  constexpr std::string_view kKey = "tty-index:";
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with(kKey)) continue;
    std::string_view value = std::string_view(line).substr(kKey.size());
    while (value.starts_with(' ') || value.starts_with('\t'))
      value.remove_prefix(1);
    if (const auto number = NumberNamed(value)) return static_cast<unsigned>(*number);
  }
  return std::nullopt;
}

// Whether the process whose /proc folder is `base` runs with `user` as its effective user.
bool RunsAs(const std::string& base, uid_t user) {
  std::ifstream in(base + "/status");
  constexpr std::string_view kKey = "Uid:";
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with(kKey)) continue;
    unsigned real = 0;
    unsigned effective = 0;
    return std::sscanf(line.c_str() + kKey.size(), "%u %u", &real, &effective) == 2 &&
           effective == user;
  }
  return false;
}

}  // namespace

TerminalUsers FindTerminalUsers(dev_t terminal, int own_fd) {
  const bool pseudo_terminal = IsPseudoTerminal(terminal);
  const pid_t self = ::getpid();
  TerminalUsers users;
  const Folder processes = OpenFolder("/proc");
  if (!processes) return users;
  while (const dirent* process = ::readdir(processes.get())) {
    const auto pid = NumberNamed(process->d_name);
    if (!pid) continue;
    const std::string base = std::string("/proc/") + process->d_name;
    const Folder descriptors = OpenFolder(base + "/fd");
    if (!descriptors) {
      // A process of this user that is not dumpable (it changed its credentials, or asked not
      // to be looked into) hides its descriptors from it too: it may be using the terminal.
      if (errno == EACCES && RunsAs(base, ::geteuid())) users.in_use = true;
      continue;
    }
    std::vector<int> on_terminal;
    bool holds_master = false;
    while (const dirent* descriptor = ::readdir(descriptors.get())) {
      const auto fd = NumberNamed(descriptor->d_name);
      if (!fd || (*pid == self && *fd == own_fd)) continue;
      const std::string link = base + "/fd/" + descriptor->d_name;
      struct stat file {};
      if (!IsDevice(link) || ::stat(link.c_str(), &file) != 0 || !S_ISCHR(file.st_mode)) continue;
      if (file.st_rdev == terminal) {
        on_terminal.push_back(*fd);
      } else if (pseudo_terminal && file.st_rdev == kMasters &&
                 MasterOf(base + "/fdinfo/" + descriptor->d_name) ==
                     PseudoTerminalNumber(terminal)) {
        holds_master = true;
      }
    }
    if (on_terminal.empty()) continue;
    if (!holds_master) {
      users.in_use = true;
      continue;
    }
    for (const int fd : on_terminal)
      users.device_side.push_back({*pid, fd});
  }
  return users;
}

bool ClearExclusiveModeThrough(const std::vector<TerminalUsers::Descriptor>& descriptors,
                               dev_t terminal) {
  for (const auto& [pid, fd] : descriptors) {
    // By number: Debian 12's <sys/pidfd.h> declares its wrappers without C linkage for C++.
    const int process = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (process < 0) continue;
    const int copy = static_cast<int>(::syscall(SYS_pidfd_getfd, process, fd, 0));
    ::close(process);
    if (copy < 0) continue;
    // The process may have ended and its number gone to another since the search.
    struct stat file {};
    const bool cleared =
        ::fstat(copy, &file) == 0 && file.st_rdev == terminal && ::ioctl(copy, TIOCNXCL) == 0;
    ::close(copy);
    if (cleared) return true;
  }
  return false;
}

}  // namespace tarvik
