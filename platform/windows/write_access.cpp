/*
 * Asks _waccess for write access and puts the errno of a refusal into words.
 */
#include "platform/write_access.h"

#include <io.h>

#include <cerrno>
#include <cstring>

namespace tarvik {

std::string WriteProblem(const std::filesystem::path& path, bool) {
  constexpr int kWrite = 2;
  if (::_waccess(path.c_str(), kWrite) == 0) return {};
  return std::strerror(errno);
}

}  // namespace tarvik
