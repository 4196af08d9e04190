/*
 * Picks the path of the settings file and tells beforehand what would keep a write there from
 * succeeding. ChooseSettingsFile tries the sources in order of precedence and creates nothing.
 * SettingsFileProblem checks the file, if it exists, and then the folder that would take its
 * replacement; for a file not there yet it checks the nearest existing folder above it.
 */
#include "app/settings_file.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/private_profile.h"
#include "platform/user_folders.h"
#include "platform/write_access.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

std::string SystemReason(int error) {
  return std::strerror(error);
}

// Writing replaces the file through a new one beside it: the folder must take new entries.
std::string FolderProblem(const fs::path& folder) {
  std::error_code error;
  // A folder that is missing or cannot be examined is also reported as not a directory.
  if (!fs::is_directory(folder, error)) return folder.string() + ": " + SystemReason(ENOTDIR);
  if (const std::string why = WriteProblem(folder, true); !why.empty())
    return folder.string() + ": " + why;
  return {};
}

}  // namespace

UserFolders UserFoldersOfThisProcess() {
  return {ConfigHomeOfThisProcess(), HomeOfThisProcess()};
}

SettingsFileChoice ChooseSettingsFile(const std::optional<std::string>& given,
                                      const UserFolders& folders) {
  if (given) return {*given, SettingsFileSource::kGiven};
  const fs::path here(kSettingsFilePath);
  std::error_code error;
  // The link itself is examined, so one whose target is missing still counts.
  if (fs::exists(fs::symlink_status(here, error)))
    return {here, SettingsFileSource::kCurrentFolder};
  // A relative XDG_CONFIG_HOME is invalid and to be ignored, as the base directory rules say.
  fs::path config(folders.config_home);
  // An empty config_home is not absolute either and leads to the home folder.
  if (!config.is_absolute()) {
    if (folders.home.empty()) return {here, SettingsFileSource::kNoConfigFolder};
    config = fs::path(folders.home) / ".config";
  }
  return {config / ProgramConfigFolderName() / here.filename(), SettingsFileSource::kConfigFolder};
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
    if (std::string why = WriteProblem(path, false); !why.empty()) return why;
    // A link is written through to the file it names, beside that file.
    return FolderProblem(fs::canonical(path, error).parent_path());
  }
  fs::path folder = fs::absolute(path, error).parent_path();
  // With only /home/u present, the walk for /home/u/.config/tarvik-control/Planinfo.ini ends at
  // /home/u. The root has no relative path and stops it at the latest. A dangling link stops it
  // too, and FolderProblem then reports it as not a directory.
  while (folder.has_relative_path() && !fs::exists(fs::symlink_status(folder, error))) {
    folder = folder.parent_path();
  }
  return FolderProblem(folder);
}

}  // namespace tarvik
