/*
 * Separates the tray's own option from the service's arguments, and names the log file.
 */
#include "programs/windows_tray/tray_options.h"

namespace tarvik::tray {

TrayOptions ParseTrayOptions(const std::vector<std::string_view>& arguments) {
  TrayOptions options;
  bool ended = false;
  for (const std::string_view argument : arguments) {
    if (!ended && argument == "--console") {
      options.console = true;
      continue;
    }
    // The "--" is passed on as well: for "-- --console" the service gets both words and `console`
    // stays false.
    if (argument == "--") ended = true;
    options.service_arguments.push_back(argument);
  }
  return options;
}

std::filesystem::path LogFileBeside(const std::filesystem::path& settings_file) {
  return settings_file.parent_path() / "tarvik-control.log";
}

}  // namespace tarvik::tray
