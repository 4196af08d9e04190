#include "platform/write_access.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarvik {

std::string WriteProblem(const std::filesystem::path& path, bool folder) {
  // A folder's entries are reached through its search permission as well.
  if (::access(path.c_str(), folder ? W_OK | X_OK : W_OK) == 0) return {};
  return std::strerror(errno);
}

}  // namespace tarvik
