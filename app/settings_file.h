#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

// Where the settings file came from.
enum class SettingsFileSource {
  kGiven,           // --settings FILE
  kCurrentFolder,   // the current folder has a Planinfo.ini: an operator's existing file
  kConfigFolder,    // the user's configuration folder
  kNoConfigFolder,  // no home folder is known: the current folder after all
};

struct SettingsFileChoice {
  std::filesystem::path path;
  SettingsFileSource source;
};

// What the choice depends on besides the current folder: the process's environment in the
// program, given in tests.
struct UserFolders {
  // $XDG_CONFIG_HOME (Windows: %APPDATA%); ignored unless an absolute path.
  std::string config_home;
  // $HOME, else the password database's home folder (Windows: %USERPROFILE%); may be empty.
  std::string home;
};
UserFolders UserFoldersOfThisProcess();

// `given` when there is one; else ./Planinfo.ini when the current folder has one (of any kind:
// a link to a file elsewhere counts); else Planinfo.ini in the folder tarvik-control (Windows:
// Tarvik Control) of the user's configuration folder ($XDG_CONFIG_HOME, or ~/.config; Windows:
// %APPDATA%), which the first write creates.
SettingsFileChoice ChooseSettingsFile(const std::optional<std::string>& given,
                                      const UserFolders& folders);

// Why the choice was made, for --help: "the current folder has one".
std::string_view ReasonFor(SettingsFileSource source);

// Why changes to the file at `path` could not be kept (the system's reason, naming the folder
// when it is the folder's), or empty when they can: the file, or the nearest folder that exists
// on its way when it is not there yet, can be written.
std::string SettingsFileProblem(const std::filesystem::path& path);

}  // namespace tarvik
