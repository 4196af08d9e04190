#pragma once

#include <filesystem>
#include <string>

namespace tarvik {

// The service's start-up line about its settings file: which one it uses, and whether what it
// writes there (the port it found, the layouts beside it) is kept. A file made by hand as root
// reads, readable by the service but not writable, shows here rather than as changes lost later.
std::string SettingsFileNote(const std::filesystem::path& path);

}  // namespace tarvik
