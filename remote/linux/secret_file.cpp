#include "remote/secret_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tarvik::remote {

namespace {

std::string Failure(std::string_view what, const std::filesystem::path& path) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

}  // namespace

// Written to a new file of mode 0600 beside it, then renamed over it: the secret is never
// readable by others, not even for a moment.
std::string WriteSecretFile(const std::filesystem::path& path, std::string_view content) {
  std::filesystem::path temporary = path;
  temporary += ".new";
  ::unlink(temporary.c_str());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return Failure("cannot make", temporary);
  const bool written =
      ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()) &&
      ::fsync(fd) == 0;
  const int saved = errno;
  ::close(fd);
  errno = saved;
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    std::string error = Failure("cannot write", path);
    ::unlink(temporary.c_str());
    return error;
  }
  return {};
}

SecretRead ReadSecretFile(const std::filesystem::path& path, std::size_t most) {
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer, and is then refused.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    return {true, {}, Failure("cannot read", path)};
  }
  struct stat info {};
  std::vector<char> buffer(most);
  ssize_t size = -1;
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (regular) size = ::read(fd, buffer.data(), buffer.size());
  ::close(fd);
  if (!regular) return {true, {}, path.string() + " is not a regular file"};
  if (size < 0) return {true, {}, "cannot read " + path.string()};
  // A file others may read holds a secret that is no secret any more.
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    return {true, {}, path.string() + " may be read by others: renew the token"};
  }
  return {true, std::string(buffer.data(), static_cast<std::size_t>(size)), {}};
}

}  // namespace tarvik::remote
