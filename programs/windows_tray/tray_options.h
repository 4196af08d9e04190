#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace tarvik::tray {

// The Windows program's own option beside those of the service.
struct TrayOptions {
  // --console: the trace and the log on a console (the one it was started from, else a new one)
  // instead of the log file.
  bool console = false;
  std::vector<std::string_view> service_arguments;  // the rest, in their order
};
// "--console" is taken wherever it stands before a "--", which ends the options.
TrayOptions ParseTrayOptions(const std::vector<std::string_view>& arguments);

// The log file: beside the settings file, where an operator who looks for the one finds the other.
std::filesystem::path LogFileBeside(const std::filesystem::path& settings_file);

}  // namespace tarvik::tray
