#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarvik::remote {

// The token's file as each system keeps a secret: remote/linux/, remote/windows/.

struct SecretRead {
  bool found = false;  // false and no error: there is no file
  std::string bytes;   // its first bytes, at most as many as asked for
  std::string error;   // why it could not be read, or is no secret any more
};

// Reads a short file without ever waiting: a FIFO or a folder in its place is refused, and so is
// a file others may read.
SecretRead ReadSecretFile(const std::filesystem::path& path, std::size_t most);

// Replaces the file with `content`, readable by its owner only, whole or not at all: a crash
// leaves the old content or the new. Empty when done, else why not.
std::string WriteSecretFile(const std::filesystem::path& path, std::string_view content);

}  // namespace tarvik::remote
