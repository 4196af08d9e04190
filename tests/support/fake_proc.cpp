/*
 * Lays out a process table as a tree of folders, links and text files under path(). Process makes
 * the folder for one process, and Descriptor and Master then add entries inside it, so they need a
 * visible process made first. Lock appends to one table shared by the whole tree, and Rename
 * replaces a single file.
 */
#include "tests/support/fake_proc.h"

#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>

namespace tarvik::testing {

namespace fs = std::filesystem;

void FakeProc::Process(pid_t pid, uid_t uid, const std::string& program, bool visible) {
  const fs::path base = Base(pid);
  fs::create_directories(base);
  // The four equal numbers are the real, effective, saved and file-system user.
  std::ofstream(base / "status") << "Name:\t" << program << "\nUid:\t" << uid << '\t' << uid << '\t'
                                 << uid << '\t' << uid << "\nGroups:\t\n";
  Rename(pid, program);
  // A file where the folder should be fails to open as a folder hidden from this user does.
  if (visible) {
    fs::create_directories(base / "fd");
    fs::create_directories(base / "fdinfo");
  } else {
    std::ofstream(base / "fd") << "";
  }
}

void FakeProc::Descriptor(pid_t pid, int fd, const std::string& file) {
  // The target need not exist, as a link only stores its text. A descriptor number already linked
  // makes this throw.
  fs::create_symlink(file, Base(pid) / "fd" / std::to_string(fd));
}

void FakeProc::Master(pid_t pid, int fd, unsigned index) {
  Descriptor(pid, fd, "/dev/ptmx");
  std::ofstream(Base(pid) / "fdinfo" / std::to_string(fd))
      << "pos:\t0\nflags:\t02\nmnt_id:\t28\nino:\t85\ntty-index:\t" << index << '\n';
}

void FakeProc::Lock(pid_t pid, const struct stat& node) {
  char line[128];
  // Device numbers are in hex, the inode in decimal: major 8, minor 1, inode 85 give 08:01:85.
  std::snprintf(line, sizeof line, "1: FLOCK  ADVISORY  WRITE %d %02x:%02x:%lu 0 EOF\n", pid,
                major(node.st_dev), minor(node.st_dev), static_cast<unsigned long>(node.st_ino));
  std::ofstream(path() / "locks", std::ios::app) << line;
}

void FakeProc::Rename(pid_t pid, const std::string& program) {
  // Opening without append empties the file, so the earlier name is gone.
  std::ofstream(Base(pid) / "comm") << program << '\n';
}

void FakeProc::HideOtherUsers() {
  fs::create_directories(path() / "self");
  std::ofstream(path() / "self" / "mountinfo")
      << "22 1 0:20 / /sys rw,nosuid - sysfs sysfs rw\n"
      << "23 1 0:21 / " << path().string()
      << " rw,nosuid,nodev,noexec - proc proc rw,hidepid=invisible,subset=pid\n";
}

fs::path FakeProc::Base(pid_t pid) const {
  return path() / std::to_string(pid);
}

}  // namespace tarvik::testing
