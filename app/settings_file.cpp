/*
 * Decides where the settings file lives and tells whether it could be written there. The user's
 * folders are read from the process first and passed to the choice, which returns a path with the
 * rule that picked it. ReasonFor words that rule, and SettingsFileProblem returns an empty string
 * when it finds no obstacle.
 */
#include "app/settings_file.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/private_profile.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFolderName = "tarvik-control";

// An unset variable and an empty one look the same to the callers.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string SystemReason(int error) {
  return std::strerror(error);
}

// Writing replaces the file through a new one beside it: the folder must take new entries.
std::string FolderProblem(const fs::path& folder) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) return folder.string() + ": " + SystemReason(ENOTDIR);
  // Creating an entry in a folder takes both write and search permission.
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return folder.string() + ": " + SystemReason(errno);
  return {};
}

}  // namespace

UserFolders UserFoldersOfThisProcess() {
  UserFolders folders{Environment("XDG_CONFIG_HOME"), Environment("HOME")};
  // Without HOME the user database is asked. Its record is copied at once, since later calls may
  // overwrite it.
  if (folders.home.empty()) {
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) {
      folders.home = user->pw_dir;
    }
  }
  return folders;
}

SettingsFileChoice ChooseSettingsFile(const std::optional<std::string>& given,
                                      const UserFolders& folders) {
  // A given path is taken unchecked and ahead of all other rules.
  if (given) return {*given, SettingsFileSource::kGiven};
  const fs::path here(kSettingsFilePath);
  std::error_code error;
  // The link itself is examined, so even a link whose target is gone counts as a file here.
  if (fs::exists(fs::symlink_status(here, error)))
    return {here, SettingsFileSource::kCurrentFolder};
  // A relative XDG_CONFIG_HOME is invalid and to be ignored, as the base directory rules say.
  fs::path config(folders.config_home);
  // An unset variable is an empty path, which is not absolute either, so it also leads to .config
  // in the home folder.
  if (!config.is_absolute()) {
    if (folders.home.empty()) return {here, SettingsFileSource::kNoConfigFolder};
    config = fs::path(folders.home) / ".config";
  }
  return {config / kFolderName / here.filename(), SettingsFileSource::kConfigFolder};
}

std::string_view ReasonFor(SettingsFileSource source) {
  switch (source) {
    case SettingsFileSource::kGiven:
      return "given with --settings";
    case SettingsFileSource::kCurrentFolder:
      return "the current folder has one";
    case SettingsFileSource::kConfigFolder:
      return "the current folder has no Planinfo.ini";
    case SettingsFileSource::kNoConfigFolder:
      return "no home folder is known";
  }
  return {};
}

std::string SettingsFileProblem(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (fs::exists(status)) {
    if (fs::is_directory(status)) return SystemReason(EISDIR);
    if (::access(path.c_str(), W_OK) != 0) return SystemReason(errno);
    // A link is written through to the file it names, beside that file.
    return FolderProblem(fs::canonical(path, error).parent_path());
  }
  fs::path folder = fs::absolute(path, error).parent_path();
  // Climbs to the nearest ancestor that exists: with /home/u/.config missing, a file below it is
  // judged by /home/u. The root has no relative part, which ends the loop. A dangling link stops
  // the climb and is reported as not a directory.
  while (folder.has_relative_path() && !fs::exists(fs::symlink_status(folder, error))) {
    folder = folder.parent_path();
  }
  return FolderProblem(folder);
}

}  // namespace tarvik
