#include "platform/profile_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

namespace tarvik {
namespace {

FileText Failed(ProfileFault fault) {
  return {ReadStatus::kFailed, fault, {}};
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t count = ::write(fd, data.data(), data.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

// umask() can only be read by setting it, which races with threads creating files,
// so the kernel's own report comes first.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Umask:")) {
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// A writer creates its temporary file empty and locks it at once: until it has, the file must
// be left alone even though nobody holds it.
constexpr std::time_t kFreshSeconds = 10;

// Temporary files of a killed program: ".<name>.XXXXXX" with mkstemp's six letters or digits,
// regular, owned by this user, and not locked, as a writer at work holds its own.
void RemoveLeftovers(const std::filesystem::path& folder, const std::string& name) {
  const std::string prefix = "." + name + ".";
  constexpr std::size_t kRandomChars = 6;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string file = entry.path().filename().string();
    if (file.size() != prefix.size() + kRandomChars || !file.starts_with(prefix) ||
        !std::all_of(file.begin() + static_cast<std::ptrdiff_t>(prefix.size()), file.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; })) {
      continue;
    }
    struct stat info;
    if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::geteuid()) {
      continue;
    }
    if (info.st_size == 0 && std::time(nullptr) - info.st_mtime < kFreshSeconds) continue;
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(entry.path().c_str());
    ::close(fd);
  }
}

// A new file beside `target`, named as RemoveLeftovers knows a killed writer's: its descriptor
// and name, or -1.
int NewFileBeside(const std::filesystem::path& target, std::string& name) {
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  name = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  return ::mkstemp(name.data());
}

}  // namespace

FileText ReadWholeFile(const std::filesystem::path& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    return errno == ENOENT ? FileText{} : Failed(ProfileFault::kUnreadable);
  }
  if (!S_ISREG(info.st_mode)) return Failed(ProfileFault::kNotRegularFile);
  if (static_cast<std::uintmax_t>(info.st_size) > kMaxProfileBytes) {
    return Failed(ProfileFault::kTooLarge);
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? FileText{} : Failed(ProfileFault::kUnreadable);
  // The name may have gone to something else between the two looks.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return Failed(ProfileFault::kNotRegularFile);
  }
  FileText file{ReadStatus::kRead, ProfileFault::kNone, {}};
  file.bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  // One byte beyond the limit tells a file that grew past it since stat.
  while (file.bytes.size() <= kMaxProfileBytes) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count > 0) {
      file.bytes.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0) {
      break;
    } else if (errno != EINTR) {
      file = Failed(ProfileFault::kUnreadable);
      break;
    }
  }
  ::close(fd);
  if (file.bytes.size() > kMaxProfileBytes) return Failed(ProfileFault::kTooLarge);
  return file;
}

// The rename needs only the folder's permission; the operator's "read-only" is the file's. A
// file without any write bit is read-only even to root, as the attribute is on Windows.
bool Writable(const std::filesystem::path& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return true;
  return (info.st_mode & 0222) != 0 && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool ReplaceFileContent(const std::filesystem::path& target, std::string_view content) {
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  RemoveLeftovers(folder, target.filename().string());
  std::string temp_name;
  const int fd = NewFileBeside(target, temp_name);
  if (fd < 0) return false;
  // Held until the rename, so that another program's clean-up leaves this file alone; on a
  // descriptor of its own, so that closing the written one before the rename keeps it.
  const int lock_fd = ::open(temp_name.c_str(), O_RDONLY | O_CLOEXEC);
  if (lock_fd >= 0) ::flock(lock_fd, LOCK_EX | LOCK_NB);

  struct stat old_file;
  const mode_t mode = ::stat(target.c_str(), &old_file) == 0 ? (old_file.st_mode & 07777)
                                                             : (0666 & ~CurrentUmask());
  bool written = ::fchmod(fd, mode) == 0 && WriteAll(fd, content) && ::fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  const bool replaced = written && ::rename(temp_name.c_str(), target.c_str()) == 0;
  if (!replaced) ::unlink(temp_name.c_str());
  if (lock_fd >= 0) ::close(lock_fd);
  if (!replaced) return false;
  // The new file is in place whatever this reports (some file systems refuse to sync a
  // folder), so its result does not turn the change into a failure.
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
  return true;
}

bool AppendToFile(const std::filesystem::path& path, std::string_view text) {
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) return false;
  struct stat info;
  const bool written =
      ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && WriteAll(fd, text) && ::fsync(fd) == 0;
  return ::close(fd) == 0 && written;
}

bool FolderTakesFile(const std::filesystem::path& target, std::size_t bytes) {
  std::string temp_name;
  const int fd = NewFileBeside(target, temp_name);
  if (fd < 0) return false;
  bool written = WriteAll(fd, std::string(bytes, ' ')) && ::fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  ::unlink(temp_name.c_str());
  return written;
}

}  // namespace tarvik
