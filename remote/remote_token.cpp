#include "remote/remote_token.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

namespace tarvik::remote {

namespace {

constexpr std::size_t kTokenBytes = 16;  // 128 bits
constexpr std::size_t kTokenDigits = 2 * kTokenBytes;
constexpr std::string_view kBearer = "Bearer ";

bool IsToken(std::string_view text) {
  return text.size() == kTokenDigits &&
         text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string Failure(std::string_view what, const std::filesystem::path& path) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

// Written to a new file of mode 0600 beside it, then renamed over it: the token is never
// readable by others, not even for a moment, and a crash leaves the old token or the new.
std::string WriteToken(const std::filesystem::path& path, const std::string& token) {
  std::filesystem::path temporary = path;
  temporary += ".new";
  ::unlink(temporary.c_str());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return Failure("cannot make", temporary);
  const std::string line = token + "\n";
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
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

struct FileRead {
  TokenRead read;
  bool junk = false;  // a file that holds no token
};

FileRead ReadTokenFile(const std::filesystem::path& path) {
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer, and is then refused.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    return {{std::nullopt, Failure("cannot read", path)}};
  }
  struct stat info {};
  std::array<char, 128> buffer{};
  ssize_t size = -1;
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (regular) size = ::read(fd, buffer.data(), buffer.size());
  ::close(fd);
  if (!regular) return {{std::nullopt, path.string() + " is not a regular file"}};
  if (size < 0) return {{std::nullopt, "cannot read " + path.string()}};
  // A file others may read holds a token that is no secret any more.
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    return {{std::nullopt, path.string() + " may be read by others: renew the token"}};
  }
  std::string_view text(buffer.data(), static_cast<std::size_t>(size));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.remove_suffix(1);
  if (!IsToken(text)) return {{}, true};
  return {{std::string(text), {}}};
}

}  // namespace

std::filesystem::path TokenPathBeside(const std::filesystem::path& settings_file) {
  return settings_file.parent_path() / "remote-token";
}

std::string NewToken() {
  std::array<unsigned char, kTokenBytes> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got > 0) {
      filled += static_cast<std::size_t>(got);
    } else if (errno != EINTR) {
      return {};  // no random source: no secret can be made
    }
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string token;
  for (unsigned char byte : bytes) {
    token += kDigits[byte >> 4];
    token += kDigits[byte & 0x0f];
  }
  return token;
}

TokenRead EnsureToken(const std::filesystem::path& path) {
  FileRead file = ReadTokenFile(path);
  if (file.read.token || !file.read.error.empty()) return file.read;
  TokenRead made = RenewToken(path);
  if (file.junk && made.token) {
    made.notice = path.string() +
                  " held no token (32 hex digits in small letters): a new token replaces it, and "
                  "clients must be given the new one";
  }
  return made;
}

TokenRead RenewToken(const std::filesystem::path& path) {
  std::string token = NewToken();
  if (token.empty())
    return {std::nullopt, std::string("no random source: ") + std::strerror(errno)};
  if (std::string error = WriteToken(path, token); !error.empty()) return {std::nullopt, error};
  return {std::move(token), {}};
}

bool TokenMatches(std::string_view expected, std::string_view given) {
  // Every byte of the longer is looked at whatever matched before it.
  const std::size_t length = std::max(expected.size(), given.size());
  unsigned char difference = expected.size() == given.size() ? 0 : 1;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char a = i < expected.size() ? static_cast<unsigned char>(expected[i]) : 0;
    const unsigned char b = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
    difference |= static_cast<unsigned char>(a ^ b);
  }
  return !expected.empty() && difference == 0;
}

std::optional<std::string_view> BearerToken(std::string_view authorization) {
  if (authorization.size() <= kBearer.size()) return std::nullopt;
  for (std::size_t i = 0; i < kBearer.size(); ++i) {
    const char c = authorization[i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    const char wanted = kBearer[i] >= 'A' && kBearer[i] <= 'Z'
                            ? static_cast<char>(kBearer[i] - 'A' + 'a')
                            : kBearer[i];
    if (lower != wanted) return std::nullopt;
  }
  std::string_view token = authorization.substr(kBearer.size());
  while (!token.empty() && token.front() == ' ')
    token.remove_prefix(1);
  while (!token.empty() && token.back() == ' ')
    token.remove_suffix(1);
  if (token.empty()) return std::nullopt;
  return token;
}

}  // namespace tarvik::remote
