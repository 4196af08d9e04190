#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"

namespace tarvik::testing {

// A process table as /proc shows it, in a folder: each process with its user, its command name
// and its descriptors (links to the files they are on), and the system's table of locks.
class FakeProc {
 public:
  const std::filesystem::path& path() const { return folder_.path(); }

  // A process; `visible` false: its descriptors cannot be looked into.
  void Process(pid_t pid, uid_t uid, const std::string& program, bool visible = true);
  void Descriptor(pid_t pid, int fd, const std::string& file);
  // The master of the pseudo-terminal numbered `index`.
  void Master(pid_t pid, int fd, unsigned index);
  void Lock(pid_t pid, const struct stat& node);
  // Another command name for the process, as after an exec.
  void Rename(pid_t pid, const std::string& program);
  // Mounted as the service's sandbox mounts it: other users' processes hidden from this one.
  void HideOtherUsers();

 private:
  std::filesystem::path Base(pid_t pid) const;

  TempFolder folder_;
};

}  // namespace tarvik::testing
