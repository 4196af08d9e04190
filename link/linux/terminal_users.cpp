#include "link/linux/terminal_users.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "link/linux/port_identity.h"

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

// The numbers after `key` on its line of the process's status file ("Uid:", "Groups:").
std::vector<unsigned> StatusNumbers(const std::string& base, std::string_view key) {
  std::ifstream in(base + "/status");
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with(key)) continue;
    std::istringstream numbers(line.substr(key.size()));
    std::vector<unsigned> found;
    for (unsigned number = 0; numbers >> number;)
      found.push_back(number);
    return found;
  }
  return {};
}

// The effective user of the process, as its status file tells.
std::optional<uid_t> EffectiveUser(const std::string& base) {
  const std::vector<unsigned> ids = StatusNumbers(base, "Uid:");
  if (ids.size() < 2) return std::nullopt;
  return static_cast<uid_t>(ids[1]);
}

// Whether the process may have opened `node` for reading and writing, by the node's permissions.
// Root may open anything, but this user never sees root's descriptors, and root's processes
// would make every terminal seem used.
bool MayOpen(const std::string& base, const struct stat& node) {
  const std::optional<uid_t> user = EffectiveUser(base);
  if (!user || *user == 0) return false;
  constexpr mode_t kOwner = S_IRUSR | S_IWUSR;
  constexpr mode_t kGroup = S_IRGRP | S_IWGRP;
  constexpr mode_t kOthers = S_IROTH | S_IWOTH;
  if (*user == node.st_uid) return (node.st_mode & kOwner) == kOwner;
  const std::vector<unsigned> groups = StatusNumbers(base, "Groups:");
  if (std::find(groups.begin(), groups.end(), node.st_gid) != groups.end()) {
    return (node.st_mode & kGroup) == kGroup;
  }
  return (node.st_mode & kOthers) == kOthers;
}

TerminalUser UserOf(const std::string& proc, pid_t pid) {
  const std::string base = proc + "/" + std::to_string(pid);
  TerminalUser user{
      .pid = pid, .uid = EffectiveUser(base).value_or(static_cast<uid_t>(-1)), .program = {}};
  std::ifstream(base + "/comm") >> user.program;
  return user;
}

void Add(std::vector<TerminalUser>& users, TerminalUser user) {
  const bool known = std::any_of(users.begin(), users.end(),
                                 [&](const TerminalUser& u) { return u.pid == user.pid; });
  if (!known) users.push_back(std::move(user));
}

// The processes holding a lock on the node, from the system's table of locks: "1: FLOCK
// ADVISORY WRITE 2718 00:19:5 0 EOF", the file system's device in hex and the inode. It names
// the holder whoever's it is, where the descriptors of another user's process stay hidden.
std::vector<pid_t> LockHolders(const std::string& locks, const struct stat& node) {
  std::vector<pid_t> holders;
  std::ifstream in(locks);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string number, kind, advice, access, file;
    long pid = 0;
    if (!(fields >> number >> kind) || kind == "->") continue;  // a waiter, not a holder
    if (!(fields >> advice >> access >> pid >> file) || pid <= 0) continue;
    unsigned major_number = 0;
    unsigned minor_number = 0;
    unsigned long inode = 0;
    if (std::sscanf(file.c_str(), "%x:%x:%lu", &major_number, &minor_number, &inode) != 3) continue;
    if (makedev(major_number, minor_number) == node.st_dev && inode == node.st_ino) {
      holders.push_back(static_cast<pid_t>(pid));
    }
  }
  return holders;
}

// Whether `file` is the terminal of `node`. A serial port's device number is the device wherever
// its node is; a pseudo-terminal's number is only unique within its instance of /dev/pts.
bool IsTerminalOf(const struct stat& file, const struct stat& node) {
  return S_ISCHR(file.st_mode) && file.st_rdev == node.st_rdev &&
         (!IsPseudoTerminal(node.st_rdev) || file.st_dev == node.st_dev);
}

std::string UserName(uid_t uid) {
  std::array<char, 1024> buffer{};
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
    return found->pw_name;
  }
  return std::to_string(uid);
}

// "minicom (pid 4242, user alice) and socat (pid 77, user bob)".
std::string Listed(const std::vector<TerminalUser>& users) {
  std::string text;
  for (std::size_t i = 0; i < users.size(); ++i) {
    if (i > 0) text += i + 1 == users.size() ? " and " : ", ";
    const TerminalUser& user = users[i];
    text += (user.program.empty() ? std::string("a program") : user.program) + " (pid " +
            std::to_string(user.pid) + ", user " + UserName(user.uid) + ")";
  }
  return text;
}

// Whether `proc` is mounted so that it hides other users' processes from this one, as the
// mount table of this process tells: "... /proc rw,nosuid - proc proc rw,hidepid=invisible".
bool HidesOtherUsers(const std::string& proc) {
  if (::geteuid() == 0) return false;
  std::ifstream in(proc + "/self/mountinfo");
  for (std::string line; std::getline(in, line);) {
    const std::size_t separator = line.find(" - ");
    if (separator == std::string::npos) continue;
    std::istringstream before(line.substr(0, separator));
    std::istringstream after(line.substr(separator + 3));
    std::string id, parent, device, root, mount_point, type, source, options;
    if (!(before >> id >> parent >> device >> root >> mount_point) || mount_point != proc) continue;
    if (!(after >> type >> source >> options) || type != "proc") continue;
    const std::size_t hidepid = options.find("hidepid=");
    if (hidepid == std::string::npos) return false;
    const std::string value = options.substr(hidepid + 8, options.find(',', hidepid) - hidepid - 8);
    return value != "0" && value != "off";
  }
  return false;
}

}  // namespace

TerminalUsers FindTerminalUsers(const struct stat& node, int own_fd, const std::string& proc) {
  const bool pseudo_terminal = IsPseudoTerminal(node.st_rdev);
  const pid_t self = ::getpid();
  TerminalUsers users;
  users.others_hidden = HidesOtherUsers(proc);
  for (const pid_t pid : LockHolders(proc + "/locks", node)) {
    // Whoever holds the lock has the terminal open; this port's own lock is no other user's.
    if (pid != self || own_fd < 0) Add(users.users, UserOf(proc, pid));
  }
  const Folder processes = OpenFolder(proc);
  if (!processes) return users;
  while (const dirent* process = ::readdir(processes.get())) {
    const auto pid = NumberNamed(process->d_name);
    if (!pid) continue;
    const std::string base = proc + "/" + process->d_name;
    const Folder descriptors = OpenFolder(base + "/fd");
    if (!descriptors) {
      // A process of another user, or of this one that is not dumpable (it changed its
      // credentials, or asked not to be looked into), hides its descriptors; one that ended
      // meanwhile has none.
      if (errno != ENOENT && MayOpen(base, node)) Add(users.unseen, UserOf(proc, *pid));
      continue;
    }
    bool on_terminal = false;
    bool holds_master = false;
    while (const dirent* descriptor = ::readdir(descriptors.get())) {
      const auto fd = NumberNamed(descriptor->d_name);
      if (!fd || (*pid == self && *fd == own_fd)) continue;
      const std::string link = base + "/fd/" + descriptor->d_name;
      struct stat file {};
      if (!IsDevice(link) || ::stat(link.c_str(), &file) != 0) continue;
      if (IsTerminalOf(file, node)) {
        on_terminal = true;
      } else if (pseudo_terminal && S_ISCHR(file.st_mode) && file.st_rdev == kMasters &&
                 MasterOf(base + "/fdinfo/" + descriptor->d_name) ==
                     PseudoTerminalNumber(node.st_rdev)) {
        // /dev/ptmx does not tell which instance of /dev/pts its master is in: the number must do.
        holds_master = true;
      }
    }
    if (holds_master) {
      Add(users.device_side, UserOf(proc, *pid));
    } else if (on_terminal) {
      Add(users.users, UserOf(proc, *pid));
    }
  }
  return users;
}

bool LeftByAProgramThatEnded(const TerminalUsers& users, bool pseudo_terminal) {
  return pseudo_terminal && users.users.empty() && users.unseen.empty() && !users.others_hidden;
}

std::string WhyBusy(const std::string& path, const TerminalUsers& users, bool pseudo_terminal) {
  const std::string busy = std::strerror(EBUSY);
  if (!users.users.empty()) return busy + ": " + path + " is held by " + Listed(users.users);
  if (!LeftByAProgramThatEnded(users, pseudo_terminal)) {
    std::string text = busy + ": " + path + " is held by a program this user cannot look into";
    // What is left to say where no process can be told from another.
    if (users.others_hidden && pseudo_terminal) {
      return text +
             ", or was left in exclusive mode by a program that ended: then restarting the program "
             "at its other end frees it";
    }
    if (users.unseen.empty()) return text;
    // Enough to go on; a dialout port may be open to many users' processes.
    constexpr std::size_t kNamed = 3;
    const std::size_t named = std::min(users.unseen.size(), kNamed);
    text += ", perhaps " + Listed({users.unseen.begin(), users.unseen.begin() + named});
    if (users.unseen.size() > named) {
      text += " or one of " + std::to_string(users.unseen.size() - named) + " more";
    }
    return text;
  }
  std::string text = busy + ": a program that ended left its exclusive mode on " + path +
                     ", which only root can clear; ";
  if (users.device_side.empty()) return text + "restarting the program at its other end frees it";
  return text + Listed(users.device_side) + " keeps its other end: restarting it frees it";
}

}  // namespace tarvik
