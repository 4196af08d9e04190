#include "tools/tarvik-sim/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace tarvik::sim {
namespace {

// Reads errno, so it has to come straight after the call that failed.
std::string Failure(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

}  // namespace

std::unique_ptr<PseudoTerminal> PseudoTerminal::Open(const std::string& link_path,
                                                     std::string& error) {
  std::unique_ptr<PseudoTerminal> terminal(new PseudoTerminal());
  // Watched from before anyone else can know the slave's name.
  if (!terminal->OpenMaster(error) || !terminal->OpenRawSlave(error) ||
      !terminal->WatchSlave(error)) {
    return nullptr;
  }
  if (!link_path.empty() && !terminal->MakeLink(link_path, error)) return nullptr;
  return terminal;
}

PseudoTerminal::~PseudoTerminal() {
  if (!link_path_.empty()) {
    std::array<char, 4096> target{};
    const ssize_t length = readlink(link_path_.c_str(), target.data(), target.size() - 1);
    // Someone may have put their own link there meanwhile; leave that alone.
    if (length >= 0 && slave_path_ == std::string(target.data(), length)) {
      unlink(link_path_.c_str());
    }
  }
  if (watch_ >= 0) close(watch_);
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
}

int PseudoTerminal::UnreadByClient() const {
  int count = 0;
  // Asked of the slave, whose input queue holds what the master has written.
  return ioctl(slave_, FIONREAD, &count) == 0 ? count : -1;
}

bool PseudoTerminal::TakeOpensAndCloses() {
  int exclusive = 0;
  if (!TakeEvents() || ioctl(slave_, TIOCGEXCL, &exclusive) != 0 || exclusive == 0) return false;
  // Whether a client is left shows only when this end's own descriptor closes: the master hears a
  // hang-up once nobody has the slave open (the events cannot tell, as the kernel merges two
  // opens or two closes in a row into one). The mode is given up first, or this end could not
  // open the slave again, and set again at once when a client still has the slave.
  ioctl(slave_, TIOCNXCL);
  close(slave_);
  pollfd master{master_, POLLIN, 0};
  const bool last = poll(&master, 1, 0) == 1 && (master.revents & POLLHUP) != 0;
  slave_ = open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (!last && slave_ >= 0) ioctl(slave_, TIOCEXCL);
  TakeEvents();  // this end's own close and open
  return last && slave_ >= 0;
}

bool PseudoTerminal::TakeEvents() {
  alignas(inotify_event) std::array<char, 4096> events{};
  bool closed = false;
  while (true) {
    const ssize_t length = read(watch_, events.data(), events.size());
    if (length <= 0) return closed;
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events.data() + at);
      // Events lost: one of them may have been a close.
      if (event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_Q_OVERFLOW)) closed = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

bool PseudoTerminal::OpenMaster(std::string& error) {
  // O_NOCTTY keeps the line from becoming the process's controlling terminal.
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0) {
    error = Failure("posix_openpt");
    return false;
  }
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
    error = Failure("grantpt/unlockpt");
    return false;
  }
  std::array<char, 256> name{};
  if (ptsname_r(master_, name.data(), name.size()) != 0) {
    error = Failure("ptsname_r");
    return false;
  }
  slave_path_ = name.data();
  // A client that stops reading must never stall the device.
  const int flags = fcntl(master_, F_GETFL);
  // With O_NONBLOCK a write to a full line fails instead of waiting; the other flags are kept.
  if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) {
    error = Failure("fcntl");
    return false;
  }
  return true;
}

bool PseudoTerminal::OpenRawSlave(std::string& error) {
  slave_ = open(slave_path_.c_str(), O_RDWR | O_NOCTTY);
  if (slave_ < 0) {
    error = Failure("open " + slave_path_);
    return false;
  }
  termios settings{};
  if (tcgetattr(slave_, &settings) != 0) {
    error = Failure("tcgetattr");
    return false;
  }
  cfmakeraw(&settings);
  // 0x11 and 0x13 are ordinary data bytes on this line.
  settings.c_iflag &= ~(IXON | IXOFF);
  if (tcsetattr(slave_, TCSANOW, &settings) != 0) {
    error = Failure("tcsetattr");
    return false;
  }
  return true;
}

bool PseudoTerminal::WatchSlave(std::string& error) {
  watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch_ < 0 || inotify_add_watch(watch_, slave_path_.c_str(), IN_OPEN | IN_CLOSE) < 0) {
    error = Failure("inotify " + slave_path_);
    return false;
  }
  return true;
}

bool PseudoTerminal::MakeLink(const std::string& link_path, std::string& error) {
  struct stat existing {};
  // lstat sees the link itself, so one left dangling by an earlier run is found and replaced. stat
  // would miss it, and symlink would then fail.
  if (lstat(link_path.c_str(), &existing) == 0) {
    if (!S_ISLNK(existing.st_mode)) {
      error = link_path + " exists and is not a symbolic link";
      return false;
    }
    if (unlink(link_path.c_str()) != 0) {
      error = Failure("unlink " + link_path);
      return false;
    }
  }
  if (symlink(slave_path_.c_str(), link_path.c_str()) != 0) {
    error = Failure("symlink " + link_path);
    return false;
  }
  // Set only on success, so after a failure the destructor has no link to remove.
  link_path_ = link_path;
  return true;
}

}  // namespace tarvik::sim
