#pragma once

#include <filesystem>
#include <string>

namespace tarvik {

// Why this user may not write the file `path` (or, for a folder, make entries in it), in the
// system's words; empty when it may.
std::string WriteProblem(const std::filesystem::path& path, bool folder);

}  // namespace tarvik
